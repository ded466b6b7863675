/*
 * Maps a point in place; mirroring steps back twice the signed distance along the line's normal,
 * which must have unit length.
 */
#include "planar/R2Point.h"

#include "planar/R2Line.h"
#include "planar/R2Transformation.h"

void R2Point::Mirror(const R2Line& line) {
  *this -= line.Normal() * (2.0 * R2SignedDistance(line, *this));
}

void R2Point::Transform(const R2Transformation& transformation) { transformation.Apply(*this); }

void R2Point::InverseTransform(const R2Transformation& transformation) {
  transformation.ApplyInverse(*this);
}
