/*
 * Moves a line by carrying the foot of the origin and the direction through the mirroring or
 * transformation, then deriving the normal and the offset from the two results.
 */
#include "planar/R2Line.h"

#include "planar/R2Transformation.h"

R2Point R2Line::Point() const {
  double nn = normal.Dot(normal);
  if (nn == 0.0) return R2null_point;
  return (normal * (-offset / nn)).Point();
}

void R2Line::Mirror(const R2Line& line) {
  R2Point p = Point();
  p.Mirror(line);
  direction.Mirror(line);
  normal = NormalOf(direction);
  Reposition(p);
}

void R2Line::Transform(const R2Transformation& transformation) {
  R2Point p = Point();
  transformation.Apply(p);
  transformation.Apply(direction);
  Align(direction);
  // Has to come after Align, since the offset is computed from the new normal.
  Reposition(p);
}

void R2Line::InverseTransform(const R2Transformation& transformation) {
  R2Point p = Point();
  transformation.ApplyInverse(p);
  transformation.ApplyInverse(direction);
  Align(direction);
  Reposition(p);
}
