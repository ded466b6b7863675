// A half line: a start point and a direction, normally of unit length.
#ifndef SIGMESH_GEOMETRY_R3RAY_H
#define SIGMESH_GEOMETRY_R3RAY_H

#include "foundation/RNBasics.h"
#include "geometry/R3Line.h"
#include "geometry/R3Point.h"
#include "geometry/R3Vector.h"

class R3Transformation;

class R3Ray {
 public:
  // Leaves start and direction undefined.
  R3Ray() = default;
  // From a towards b, the direction normalized.
  R3Ray(const R3Point& a, const R3Point& b) : start(a), vector(b - a) { vector.Normalize(); }
  R3Ray(double ax, double ay, double az, double bx, double by, double bz)
      : R3Ray(R3Point(ax, ay, az), R3Point(bx, by, bz)) {}
  // The direction is normalized unless normalized is nonzero.
  R3Ray(const R3Point& p, const R3Vector& direction, int normalized = 0)
      : start(p), vector(direction) {
    if (!normalized) vector.Normalize();
  }
  // Exact values, not normalized; for named constants.
  static constexpr R3Ray Raw(const R3Point& p, const R3Vector& direction) {
    return R3Ray(p, direction, Exact());
  }

  const R3Point& Start() const { return start; }
  const R3Vector& Vector() const { return vector; }
  const R3Vector& Direction() const { return vector; }
  R3Line Line() const { return R3Line(start, vector, 1); }
  // start + direction t.
  R3Point Point(double t) const { return start + vector * t; }
  // Parameter of p's projection onto the ray's line; 0 for an all-zero direction.
  double T(const R3Point& p) const {
    double vv = vector.Dot(vector);
    if (vv == 0.0) return 0.0;
    return (p - start).Dot(vector) / vv;
  }

  bool operator==(const R3Ray& r) const { return start == r.start && vector == r.vector; }
  bool operator!=(const R3Ray& r) const { return !(*this == r); }

  void Reposition(const R3Point& p) { start = p; }
  void Translate(const R3Vector& v) { start += v; }
  void Align(const R3Vector& direction) {
    vector = direction;
    vector.Normalize();
  }
  // Start and direction transformed; the direction is normalized again.
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);

 private:
  struct Exact {};
  constexpr R3Ray(const R3Point& p, const R3Vector& direction, Exact)
      : start(p), vector(direction) {}

  R3Point start;
  R3Vector vector;
};

inline constexpr R3Ray R3null_ray = R3Ray::Raw(R3null_point, R3null_vector);
inline constexpr R3Ray R3posx_ray = R3Ray::Raw(R3null_point, R3posx_vector);
inline constexpr R3Ray R3posy_ray = R3Ray::Raw(R3null_point, R3posy_vector);
inline constexpr R3Ray R3posz_ray = R3Ray::Raw(R3null_point, R3posz_vector);
inline constexpr R3Ray R3negx_ray = R3Ray::Raw(R3null_point, R3negx_vector);
inline constexpr R3Ray R3negy_ray = R3Ray::Raw(R3null_point, R3negy_vector);
inline constexpr R3Ray R3negz_ray = R3Ray::Raw(R3null_point, R3negz_vector);

#endif
