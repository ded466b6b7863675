// A frame in space: an origin and a triad of axes.
#ifndef SIGMESH_GEOMETRY_R3COORDSYSTEM_H
#define SIGMESH_GEOMETRY_R3COORDSYSTEM_H

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"
#include "geometry/R3Triad.h"
#include "geometry/R3Vector.h"
#include "geometry/R4Matrix.h"

class R3Plane;
class R3Transformation;

class R3CoordSystem {
 public:
  // Leaves origin and axes undefined.
  R3CoordSystem() = default;
  constexpr R3CoordSystem(const R3Point& origin_point, const R3Triad& triad)
      : origin(origin_point), axes(triad) {}

  const R3Point& Origin() const { return origin; }
  const R3Triad& Axes() const { return axes; }

  bool operator==(const R3CoordSystem& c) const { return origin == c.origin && axes == c.axes; }
  bool operator!=(const R3CoordSystem& c) const { return !(*this == c); }

  void SetOrigin(const R3Point& p) { origin = p; }
  void SetAxes(const R3Triad& t) { axes = t; }
  void Translate(const R3Vector& v) { origin += v; }
  // Each turns the axes and normalizes them again.
  void Rotate(const R3Vector& axis, double angle);
  void Rotate(int axis, double angle);
  void Rotate(const R3Vector& from, const R3Vector& to);
  // The origin as a point, the axes as vectors, normalized again.
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);
  void Mirror(const R3Plane& plane);

  // Frame coordinates to world: the translation by the origin times the axes' matrix.
  R4Matrix Matrix() const;
  // World to frame coordinates (for orthonormal axes the inverse of Matrix()).
  R4Matrix InverseMatrix() const;

 private:
  R3Point origin;
  R3Triad axes;
};

inline constexpr R3CoordSystem R3xyz_coordinate_system(R3null_point, R3xyz_triad);

#endif
