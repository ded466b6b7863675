/*
 * Moves a ray in place by a transformation or its inverse, renormalizing the direction because
 * scaling can change its length.
 */
#include "geometry/R3Ray.h"

#include "geometry/R3Transformation.h"

void R3Ray::Transform(const R3Transformation& transformation) {
  transformation.Apply(start);
  transformation.Apply(vector);
  vector.Normalize();
}

void R3Ray::InverseTransform(const R3Transformation& transformation) {
  transformation.ApplyInverse(start);
  transformation.ApplyInverse(vector);
  vector.Normalize();
}
