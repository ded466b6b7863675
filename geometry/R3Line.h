// An infinite line: a point and a direction, normally of unit length.
#ifndef SIGMESH_GEOMETRY_R3LINE_H
#define SIGMESH_GEOMETRY_R3LINE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"
#include "geometry/R3Vector.h"

class R3Transformation;

class R3Line {
 public:
  // Leaves point and direction undefined.
  R3Line() = default;
  // Through a with direction b - a, normalized.
  R3Line(const R3Point& a, const R3Point& b) : point(a), vector(b - a) { vector.Normalize(); }
  R3Line(double ax, double ay, double az, double bx, double by, double bz)
      : R3Line(R3Point(ax, ay, az), R3Point(bx, by, bz)) {}
  // The direction is normalized unless normalized is nonzero (already of unit length).
  R3Line(const R3Point& p, const R3Vector& direction, int normalized = 0)
      : point(p), vector(direction) {
    if (!normalized) vector.Normalize();
  }
  // Exact values, not normalized; for named constants.
  static constexpr R3Line Raw(const R3Point& p, const R3Vector& direction) {
    return R3Line(p, direction, Exact());
  }

  const R3Point& Point() const { return point; }
  const R3Vector& Vector() const { return vector; }
  const R3Vector& Direction() const { return vector; }

  // Same direction exactly, and the other point lies exactly on this line.
  bool operator==(const R3Line& l) const {
    return vector == l.vector && ((l.point - point) % vector) == R3null_vector;
  }
  bool operator!=(const R3Line& l) const { return !(*this == l); }

  void Reposition(const R3Point& p) { point = p; }
  void Translate(const R3Vector& v) { point += v; }
  void Align(const R3Vector& direction) {
    vector = direction;
    vector.Normalize();
  }
  void Flip() { vector.Flip(); }
  // Point and direction transformed; the direction is normalized again.
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);

 private:
  struct Exact {};
  constexpr R3Line(const R3Point& p, const R3Vector& direction, Exact)
      : point(p), vector(direction) {}

  R3Point point;
  R3Vector vector;
};

inline constexpr R3Line R3null_line = R3Line::Raw(R3null_point, R3null_vector);
inline constexpr R3Line R3posx_line = R3Line::Raw(R3null_point, R3posx_vector);
inline constexpr R3Line R3posy_line = R3Line::Raw(R3null_point, R3posy_vector);
inline constexpr R3Line R3posz_line = R3Line::Raw(R3null_point, R3posz_vector);
inline constexpr R3Line R3negx_line = R3Line::Raw(R3null_point, R3negx_vector);
inline constexpr R3Line R3negy_line = R3Line::Raw(R3null_point, R3negy_vector);
inline constexpr R3Line R3negz_line = R3Line::Raw(R3null_point, R3negz_vector);

#endif
