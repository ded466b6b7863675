// A segment of the plane: the ray from the start towards the end, the end point and
// the length. The direction has unit length unless the length is within RN_EPSILON
// of 0, when it is the difference of the ends itself.
#ifndef SIGMESH_PLANAR_R2SPAN_H
#define SIGMESH_PLANAR_R2SPAN_H

#include "foundation/RNBasics.h"
#include "planar/R2Line.h"
#include "planar/R2Point.h"
#include "planar/R2Ray.h"
#include "planar/R2Vector.h"

class R2Box;
class R2Circle;
class R2Transformation;

class R2Span {
 public:
  // Leaves the span undefined.
  R2Span() = default;
  R2Span(const R2Point& a, const R2Point& b) { Reset(a, b); }
  R2Span(double x1, double y1, double x2, double y2) { Reset(R2Point(x1, y1), R2Point(x2, y2)); }
  // From a to a + v.
  R2Span(const R2Point& a, const R2Vector& v) { Reset(a, a + v); }

  const R2Point& Start() const { return ray.Start(); }
  const R2Point& End() const { return end; }
  // The start for k zero, else the end.
  const R2Point& Point(int k) const { return k ? end : ray.Start(); }
  const R2Vector& Direction() const { return ray.Direction(); }
  const R2Vector& Vector() const { return ray.Direction(); }
  const R2Vector& Normal() const { return ray.Normal(); }
  const R2Ray& Ray() const { return ray; }
  const R2Line& Line() const { return ray.Line(); }
  double Length() const { return length; }
  R2Point Midpoint() const { return (ray.Start() + end) * 0.5; }
  // start + direction t, t in length units.
  R2Point Point(double t) const { return ray.Point(t); }
  // The ray's parameter of p.
  double T(const R2Point& p) const { return ray.T(p); }
  // The length is exactly 0.
  bool IsPoint() const { return length == 0.0; }
  R2Box BBox() const;
  // Centred at the midpoint, radius half the length.
  R2Circle BCircle() const;

  // Both ends exactly equal.
  bool operator==(const R2Span& s) const { return Start() == s.Start() && end == s.end; }
  bool operator!=(const R2Span& s) const { return !(*this == s); }

  // As the two-point constructor.
  void Reset(const R2Point& a, const R2Point& b);
  // Moves the end (k nonzero) or the start (k zero) to p, keeping the other end.
  void Reposition(int k, const R2Point& p);
  // Turns to the normalized v about the start, keeping the length.
  void Align(const R2Vector& v);
  void Translate(const R2Vector& v);
  // Exchanges the ends; direction and normal are negated.
  void Flip();
  // The ray, then the end point.
  void Mirror(const R2Line& line);
  // The ends are transformed and the span rebuilt from them.
  void Transform(const R2Transformation& transformation);
  void InverseTransform(const R2Transformation& transformation);
  // Keeps the part on the non-negative side of the line: 0 when nothing is left
  // (both ends at the start), 1 when a single point on the line is left, 4 when a
  // stretch is left.
  int Clip(const R2Line& line);
  // Not provided; stops the program.
  void Project(const R2Line& line);

 private:
  R2Ray ray;
  R2Point end;
  double length;
};

#endif
