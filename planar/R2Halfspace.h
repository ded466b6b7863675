// The closed side of a line its normal points to: the points p with
// normal . p + c >= -RN_EPSILON. Used as a relation argument.
#ifndef SIGMESH_PLANAR_R2HALFSPACE_H
#define SIGMESH_PLANAR_R2HALFSPACE_H

#include "foundation/RNBasics.h"
#include "planar/R2Line.h"
#include "planar/R2Point.h"
#include "planar/R2Vector.h"

class R2Transformation;

class R2Halfspace {
 public:
  // Leaves the boundary undefined.
  R2Halfspace() = default;
  constexpr explicit R2Halfspace(const R2Line& boundary) : line(boundary) {}
  // The boundary from coefficients (normal (a, b), offset c), not normalized.
  constexpr R2Halfspace(double a, double b, double c) : line(a, b, c) {}
  constexpr explicit R2Halfspace(const double abc[3]) : line(abc) {}
  // The side to the right of the way from p to q.
  R2Halfspace(const R2Point& p, const R2Point& q) : line(p, q) {}
  // The side the normal points to, bounded by the line through p; the normal is
  // normalized.
  R2Halfspace(const R2Point& p, const R2Vector& normal)
      : line(p, R2Vector(-normal.Y(), normal.X())) {}

  constexpr const R2Line& Line() const { return line; }
  const R2Vector& Normal() const { return line.Normal(); }
  const R2Vector& Direction() const { return line.Direction(); }
  double C() const { return line.C(); }

  void Mirror(const R2Line& mirror) { line.Mirror(mirror); }
  void Transform(const R2Transformation& transformation) { line.Transform(transformation); }
  void InverseTransform(const R2Transformation& transformation) {
    line.InverseTransform(transformation);
  }

 private:
  R2Line line;
};

inline constexpr R2Halfspace R2null_halfspace(0.0, 0.0, 0.0);
inline constexpr R2Halfspace R2posx_halfspace(1.0, 0.0, 0.0);
inline constexpr R2Halfspace R2posy_halfspace(0.0, 1.0, 0.0);
inline constexpr R2Halfspace R2negx_halfspace(-1.0, 0.0, 0.0);
inline constexpr R2Halfspace R2negy_halfspace(0.0, -1.0, 0.0);

#endif
