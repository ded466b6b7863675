// A half line of the plane: the line through the start and the start point.
// Built from two points the direction has unit length.
#ifndef SIGMESH_PLANAR_R2RAY_H
#define SIGMESH_PLANAR_R2RAY_H

#include "foundation/RNBasics.h"
#include "planar/R2Line.h"
#include "planar/R2Point.h"
#include "planar/R2Vector.h"

class R2Transformation;

class R2Ray {
 public:
  // Leaves the ray undefined.
  R2Ray() = default;
  // From p towards q, the direction normalized.
  R2Ray(const R2Point& p, const R2Point& q) : line(p, q), start(p) {}
  R2Ray(double x1, double y1, double x2, double y2) : R2Ray(R2Point(x1, y1), R2Point(x2, y2)) {}
  // From p along the vector, normalized unless normalized is nonzero.
  R2Ray(const R2Point& p, const R2Vector& vector, int normalized = 0)
      : line(p, vector, normalized), start(p) {}
  // Start at the origin, exact direction; for named constants.
  static constexpr R2Ray Raw(const R2Vector& direction) { return R2Ray(direction, Exact()); }

  const R2Point& Start() const { return start; }
  const R2Vector& Direction() const { return line.Direction(); }
  const R2Vector& Vector() const { return line.Direction(); }
  const R2Vector& Normal() const { return line.Normal(); }
  const R2Line& Line() const { return line; }
  // start + direction t.
  R2Point Point(double t) const { return start + line.Direction() * t; }
  // Parameter of p's projection onto the ray's line, in units of the direction's
  // length; 0 when direction . direction is within RN_EPSILON of 0.
  double T(const R2Point& p) const {
    const R2Vector& d = line.Direction();
    double dd = d.Dot(d);
    if (dd >= -RN_EPSILON && dd <= RN_EPSILON) return 0.0;
    return d.Dot(p - start) / dd;
  }

  bool operator==(const R2Ray& r) const { return start == r.start && line == r.line; }
  bool operator!=(const R2Ray& r) const { return !(*this == r); }

  void Reposition(const R2Point& p) {
    start = p;
    line.Reposition(p);
  }
  void Translate(const R2Vector& v) {
    start += v;
    line.Translate(v);
  }
  // Along v, normalized unless normalized is nonzero; the start is kept.
  void Align(const R2Vector& v, int normalized = 0) {
    line.Align(v, normalized);
    line.Reposition(start);
  }
  // The line, then the start point.
  void Mirror(const R2Line& mirror);
  void Transform(const R2Transformation& transformation);
  void InverseTransform(const R2Transformation& transformation);
  // Not provided; stops the program.
  void Project(const R2Line& line);

 private:
  struct Exact {};
  constexpr R2Ray(const R2Vector& direction, Exact)
      : line(R2Line::Raw(direction)), start(R2null_point) {}

  R2Line line;
  R2Point start;
};

inline constexpr R2Ray R2null_ray = R2Ray::Raw(R2null_vector);
inline constexpr R2Ray R2posx_ray = R2Ray::Raw(R2posx_vector);
inline constexpr R2Ray R2posy_ray = R2Ray::Raw(R2posy_vector);
inline constexpr R2Ray R2negx_ray = R2Ray::Raw(R2negx_vector);
inline constexpr R2Ray R2negy_ray = R2Ray::Raw(R2negy_vector);

#endif
