/*
 * Moves a line by a transformation or its inverse, renormalizing the direction because scaling can
 * change its length.
 */
#include "geometry/R3Line.h"

#include "geometry/R3Transformation.h"

void R3Line::Transform(const R3Transformation& transformation) {
  transformation.Apply(point);
  transformation.Apply(vector);
  vector.Normalize();
}

void R3Line::InverseTransform(const R3Transformation& transformation) {
  transformation.ApplyInverse(point);
  transformation.ApplyInverse(vector);
  vector.Normalize();
}
