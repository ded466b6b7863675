/*
 * Applies each movement to the origin, the axes or both, and turns the frame into matrices.
 * Rotations leave the origin in place. Normalizing after each turn or transform keeps rounding and
 * scale out of the axes.
 */
#include "geometry/R3CoordSystem.h"

#include "geometry/R3Plane.h"
#include "geometry/R3Transformation.h"

void R3CoordSystem::Rotate(const R3Vector& axis, double angle) {
  axes.Rotate(axis, angle);
  axes.Normalize();
}

void R3CoordSystem::Rotate(int axis, double angle) {
  axes.Rotate(axis, angle);
  axes.Normalize();
}

void R3CoordSystem::Rotate(const R3Vector& from, const R3Vector& to) {
  axes.Rotate(from, to);
  axes.Normalize();
}

void R3CoordSystem::Transform(const R3Transformation& transformation) {
  transformation.Apply(origin);
  axes.Transform(transformation);
  axes.Normalize();
}

void R3CoordSystem::InverseTransform(const R3Transformation& transformation) {
  transformation.ApplyInverse(origin);
  axes.InverseTransform(transformation);
  axes.Normalize();
}

void R3CoordSystem::Mirror(const R3Plane& plane) {
  origin.Mirror(plane);
  // A reflection preserves lengths, so no normalizing follows.
  axes.Mirror(plane);
}

R4Matrix R3CoordSystem::Matrix() const {
  R4Matrix m = R4identity_matrix;
  m.Translate(origin.Vector());
  m *= axes.Matrix();
  return m;
}

R4Matrix R3CoordSystem::InverseMatrix() const {
  R4Matrix m = axes.InverseMatrix();
  // The reverse order of Matrix(): a world point is shifted first, then turned.
  m.Translate(-origin.Vector());
  return m;
}
