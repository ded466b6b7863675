// A segment: the start and unit direction (as a ray), the end point and the length.
#ifndef SIGMESH_GEOMETRY_R3SPAN_H
#define SIGMESH_GEOMETRY_R3SPAN_H

#include "foundation/RNBasics.h"
#include "geometry/R3Line.h"
#include "geometry/R3Point.h"
#include "geometry/R3Ray.h"
#include "geometry/R3Vector.h"

class R3Box;
class R3Plane;
class R3Sphere;
class R3Transformation;

class R3Span {
 public:
  // Leaves the span undefined.
  R3Span() = default;
  // From a to b; the direction stays unnormalized when the length is zero within
  // RN_EPSILON.
  R3Span(const R3Point& a, const R3Point& b) { Set(a, b); }
  R3Span(double ax, double ay, double az, double bx, double by, double bz) {
    Set(R3Point(ax, ay, az), R3Point(bx, by, bz));
  }
  // From a to a + v.
  R3Span(const R3Point& a, const R3Vector& v) { Set(a, a + v); }
  // Exact values; for named constants.
  static constexpr R3Span Raw(const R3Point& a, const R3Vector& direction, const R3Point& b,
                              double length) {
    return R3Span(a, direction, b, length, Exact());
  }

  const R3Point& Start() const { return ray.Start(); }
  const R3Point& End() const { return end; }
  const R3Point& Point(int k) const { return k ? end : ray.Start(); }
  const R3Vector& Vector() const { return ray.Vector(); }
  const R3Vector& Direction() const { return ray.Vector(); }
  const R3Ray& Ray() const { return ray; }
  R3Line Line() const { return R3Line(ray.Start(), ray.Vector(), 1); }
  double Length() const { return length; }
  R3Point Midpoint() const { return (ray.Start() + end) * 0.5; }
  // start + direction t, t in length units.
  R3Point Point(double t) const { return ray.Start() + ray.Vector() * t; }
  // (p - start) . direction; 0 for a span of length exactly 0.
  double T(const R3Point& p) const {
    if (length == 0.0) return 0.0;
    return (p - ray.Start()).Dot(ray.Vector());
  }
  // Length exactly 0.
  bool IsPoint() const { return length == 0.0; }
  R3Box BBox() const;
  // Centred at the midpoint, radius half the length.
  R3Sphere BSphere() const;

  // Both end points equal.
  bool operator==(const R3Span& s) const { return Start() == s.Start() && end == s.end; }
  bool operator!=(const R3Span& s) const { return !(*this == s); }

  // Start a, direction b - a normalized, end b.
  void Reset(const R3Point& a, const R3Point& b);
  // Moves the end (k nonzero) or the start (k zero) to p.
  void Reposition(int k, const R3Point& p);
  // Keeps start and length, turns to the normalized v.
  void Align(const R3Vector& v);
  void Translate(const R3Vector& v);
  // Exchanges the ends and negates the direction.
  void Flip();
  // Keeps the part on the positive side of the plane; returns 0 (nothing kept,
  // both ends at the start), 1 (a single point kept) or 4 (a stretch kept).
  int Clip(const R3Plane& plane);
  // End points transformed, direction and length recomputed.
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);

 private:
  struct Exact {};
  constexpr R3Span(const R3Point& a, const R3Vector& direction, const R3Point& b,
                   double span_length, Exact)
      : ray(R3Ray::Raw(a, direction)), end(b), length(span_length) {}
  void Set(const R3Point& a, const R3Point& b) {
    R3Vector v = b - a;
    length = v.Length();
    if (length < -RN_EPSILON || length > RN_EPSILON) v /= length;
    ray = R3Ray(a, v, 1);
    end = b;
  }

  R3Ray ray;
  R3Point end;
  double length;
};

inline constexpr R3Span R3null_span = R3Span::Raw(R3null_point, R3null_vector, R3null_point, 0.0);

#endif
