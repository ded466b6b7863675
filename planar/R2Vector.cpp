/*
 * Reflects a vector using only the line's normal, and leaves transforming to the transformation's
 * own Apply functions.
 */
#include "planar/R2Vector.h"

#include "planar/R2Line.h"
#include "planar/R2Transformation.h"

void R2Vector::Mirror(const R2Line& line) {
  // Relies on a unit normal: (3, 4) with normal (0, 1) becomes (3, -4).
  const R2Vector& n = line.Normal();
  *this -= n * (2.0 * Dot(n));
}

void R2Vector::Transform(const R2Transformation& transformation) { transformation.Apply(*this); }

void R2Vector::InverseTransform(const R2Transformation& transformation) {
  transformation.ApplyInverse(*this);
}
