// An infinite line of the plane: a direction, the normal (direction.y,
// -direction.x) and an offset c; the points p with normal . p + c = 0 lie on it.
// Built from points the direction has unit length; built from coefficients nothing
// is normalized.
#ifndef SIGMESH_PLANAR_R2LINE_H
#define SIGMESH_PLANAR_R2LINE_H

#include "foundation/RNBasics.h"
#include "planar/R2Point.h"
#include "planar/R2Vector.h"

class R2Transformation;

class R2Line {
 public:
  // Leaves the line undefined.
  R2Line() = default;
  // Normal (a, b), direction (-b, a), offset c.
  constexpr R2Line(double a, double b, double c) : direction(-b, a), normal(a, b), offset(c) {}
  constexpr explicit R2Line(const double abc[3]) : R2Line(abc[0], abc[1], abc[2]) {}
  // Through p towards q, the direction q - p normalized.
  R2Line(const R2Point& p, const R2Point& q) : R2Line(p, q - p, 0) {}
  R2Line(double x1, double y1, double x2, double y2) : R2Line(R2Point(x1, y1), R2Point(x2, y2)) {}
  // Through p along the vector, normalized unless normalized is nonzero.
  R2Line(const R2Point& p, const R2Vector& vector, int normalized = 0) {
    Align(vector, normalized);
    Reposition(p);
  }
  // Exact direction and normal with offset 0; for named constants.
  static constexpr R2Line Raw(const R2Vector& direction) { return R2Line(direction, Exact()); }

  const R2Vector& Direction() const { return direction; }
  const R2Vector& Vector() const { return direction; }
  const R2Vector& Normal() const { return normal; }
  double A() const { return normal.X(); }
  double B() const { return normal.Y(); }
  double C() const { return offset; }
  // The foot of the origin on the line, -c normal / (normal . normal); the origin
  // for a line without a normal.
  R2Point Point() const;

  // Normals and offsets exactly equal.
  bool operator==(const R2Line& l) const { return normal == l.normal && offset == l.offset; }
  bool operator!=(const R2Line& l) const { return !(*this == l); }

  // Through p, keeping the direction.
  void Reposition(const R2Point& p) { offset = -(normal.X() * p.X() + normal.Y() * p.Y()); }
  // Along v (normalized unless normalized is nonzero); the offset is kept.
  void Align(const R2Vector& v, int normalized = 0) {
    direction = v;
    if (!normalized) direction.Normalize();
    normal = NormalOf(direction);
  }
  void Translate(const R2Vector& v) { offset -= normal.Dot(v); }
  void Flip() {
    direction.Flip();
    normal.Flip();
    offset = -offset;
  }
  // The foot of the origin and the direction are mirrored; the normal is derived
  // anew and the offset recomputed through the mirrored point.
  void Mirror(const R2Line& line);
  // Becomes a copy of line.
  void Project(const R2Line& line) { *this = line; }
  // The foot of the origin and the direction are transformed, the direction
  // normalized, the normal derived and the offset recomputed.
  void Transform(const R2Transformation& transformation);
  void InverseTransform(const R2Transformation& transformation);

 private:
  struct Exact {};
  constexpr R2Line(const R2Vector& d, Exact) : direction(d), normal(NormalOf(d)), offset(0.0) {}
  // (d.y, -d.x), written 0 - x so that a zero stays +0.
  static constexpr R2Vector NormalOf(const R2Vector& d) { return R2Vector(d.Y(), 0.0 - d.X()); }

  R2Vector direction;
  R2Vector normal;
  double offset;
};

// n . p + c: positive on the side the normal points to.
inline double R2SignedDistance(const R2Line& line, const R2Point& point) {
  return line.A() * point.X() + line.B() * point.Y() + line.C();
}

inline constexpr R2Line R2null_line = R2Line::Raw(R2null_vector);
inline constexpr R2Line R2posx_line = R2Line::Raw(R2posx_vector);
inline constexpr R2Line R2posy_line = R2Line::Raw(R2posy_vector);
inline constexpr R2Line R2negx_line = R2Line::Raw(R2negx_vector);
inline constexpr R2Line R2negy_line = R2Line::Raw(R2negy_vector);

#endif
