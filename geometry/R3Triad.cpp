/*
 * Builds the frame and passes each later change to the three axis vectors one at a time. The
 * axis-number and from-to rotations both reduce to the rotation about a vector. No change
 * renormalizes the axes, so after a scaling transformation Normalize must be called to get unit
 * lengths back.
 */
#include "geometry/R3Triad.h"

#include "geometry/R3Plane.h"
#include "geometry/R3Transformation.h"

R3Triad::R3Triad(const R3Vector& towards, const R3Vector& up) {
  axis[2] = -towards;
  axis[2].Normalize();
  // With up parallel to towards this product is zero, and x and y both stay zero vectors.
  axis[0] = up % axis[2];
  axis[0].Normalize();
  // Already of unit length, since z and x are perpendicular unit vectors.
  axis[1] = axis[2] % axis[0];
}

void R3Triad::Normalize() {
  for (R3Vector& a : axis) a.Normalize();
}

void R3Triad::Rotate(const R3Vector& about, double angle) {
  for (R3Vector& a : axis) a.Rotate(about, angle);
}

void R3Triad::Rotate(int about, double angle) {
  switch (about) {
    case 0:
      Rotate(R3posx_vector, angle);
      break;
    case 1:
      Rotate(R3posy_vector, angle);
      break;
    case 2:
      Rotate(R3posz_vector, angle);
      break;
    default:
      RNWarning("Triad rotation around undefined axis");
      break;
  }
}

void R3Triad::Rotate(const R3Vector& from, const R3Vector& to) {
  double angle = R3InteriorAngle(from, to);
  Rotate(R3RotationAxis(from, to, angle), angle);
}

void R3Triad::Transform(const R3Transformation& transformation) {
  for (R3Vector& a : axis) transformation.Apply(a);
}

void R3Triad::InverseTransform(const R3Transformation& transformation) {
  for (R3Vector& a : axis) transformation.ApplyInverse(a);
}

void R3Triad::Mirror(const R3Plane& plane) {
  for (R3Vector& a : axis) a.Mirror(plane);
}
