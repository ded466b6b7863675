/*
 * Holds the operations that need the full plane and transformation types; Mirror subtracts twice
 * the normal component that Project subtracts once, which relies on a unit normal.
 */
#include "geometry/R3Vector.h"

#include "geometry/R3Plane.h"
#include "geometry/R3Transformation.h"

void R3Vector::Project(const R3Plane& plane) {
  const R3Vector& n = plane.Normal();
  *this -= n * Dot(n);
}

void R3Vector::Mirror(const R3Plane& plane) {
  const R3Vector& n = plane.Normal();
  *this -= n * (2.0 * Dot(n));
}

void R3Vector::Transform(const R3Transformation& transformation) { transformation.Apply(*this); }

void R3Vector::InverseTransform(const R3Transformation& transformation) {
  transformation.ApplyInverse(*this);
}
