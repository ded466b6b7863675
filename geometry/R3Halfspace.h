// The closed side of a plane its normal points to: the points whose signed
// distance from the plane is at least -RN_EPSILON. Used as a relation argument.
#ifndef SIGMESH_GEOMETRY_R3HALFSPACE_H
#define SIGMESH_GEOMETRY_R3HALFSPACE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Plane.h"

class R3Halfspace {
 public:
  // Leaves the boundary undefined.
  R3Halfspace() = default;
  constexpr explicit R3Halfspace(const R3Plane& boundary) : plane(boundary) {}
  constexpr R3Halfspace(double a, double b, double c, double d) : plane(a, b, c, d) {}
  constexpr R3Halfspace(const R3Vector& normal, double d) : plane(normal, d) {}
  R3Halfspace(const R3Point& p, const R3Vector& normal) : plane(p, normal) {}

  constexpr const R3Plane& Plane() const { return plane; }
  constexpr const R3Vector& Normal() const { return plane.Normal(); }
  constexpr double D() const { return plane.D(); }

 private:
  R3Plane plane;
};

#endif
