// A position in the plane: two doubles x, y.
#ifndef SIGMESH_PLANAR_R2POINT_H
#define SIGMESH_PLANAR_R2POINT_H

#include "foundation/RNBasics.h"
#include "planar/R2Vector.h"

class R2Line;
class R2Transformation;
class R3Matrix;

// The difference of two points is an R2Vector, and adding a vector moves a point. Adding points to
// each other and scaling them also work, which lets weighted sums such as centroids be accumulated
// in a point.
class R2Point {
 public:
  // Leaves the coordinates undefined.
  R2Point() = default;
  constexpr R2Point(double x, double y) : v{x, y} {}
  // Reads two values from the array; explicit, so that a pointer does not silently become a point.
  constexpr explicit R2Point(const double array[2]) : v{array[0], array[1]} {}

  constexpr double X() const { return v[0]; }
  constexpr double Y() const { return v[1]; }
  // The axis is 0 for x and 1 for y; it indexes the array unchecked, as do both operators [].
  constexpr double Coord(int axis) const { return v[axis]; }
  constexpr double operator[](int axis) const { return v[axis]; }
  double& operator[](int axis) { return v[axis]; }
  // Points into this object, so the pointer is good only while the point lives.
  const double* Coords() const { return v; }
  R2Vector Vector() const { return R2Vector(v[0], v[1]); }
  void X(double x) { v[0] = x; }
  void Y(double y) { v[1] = y; }
  void Reset(double x, double y) {
    v[0] = x;
    v[1] = y;
  }

  // The bounds themselves are excluded, and a NaN fails the comparisons, so it counts as not
  // finite.
  bool IsFinite() const {
    return v[0] > -RN_INFINITY && v[0] < RN_INFINITY && v[1] > -RN_INFINITY && v[1] < RN_INFINITY;
  }
  // Exact, without a tolerance: 0.0 equals -0.0, and a point with a NaN coordinate is unequal even
  // to itself.
  bool operator==(const R2Point& p) const { return v[0] == p.v[0] && v[1] == p.v[1]; }
  bool operator!=(const R2Point& p) const { return !(*this == p); }

  // Not provided by the planar kernel; they stop the program.
  void Rotate(const R2Point&, double) { RNAbort("Not Implemented"); }
  void Project(const R2Line&) { RNAbort("Not Implemented"); }
  bool Collinear(const R2Point&, const R2Point&) const {
    RNAbort("Not Implemented");
    return false;
  }
  // Defined with the planar lines and transformations.
  void Mirror(const R2Line& line);
  void Transform(const R2Transformation& transformation);
  void InverseTransform(const R2Transformation& transformation);

  R2Point& operator+=(const R2Vector& w) {
    v[0] += w.X();
    v[1] += w.Y();
    return *this;
  }
  R2Point& operator-=(const R2Vector& w) {
    v[0] -= w.X();
    v[1] -= w.Y();
    return *this;
  }
  R2Point& operator+=(const R2Point& p) {
    v[0] += p.v[0];
    v[1] += p.v[1];
    return *this;
  }
  R2Point& operator*=(double a) {
    v[0] *= a;
    v[1] *= a;
    return *this;
  }
  // The divisor is not tested, so callers rule out zero first, as R2Polygon::Centroid does by
  // returning early when there are no corners.
  R2Point& operator/=(double a) {
    v[0] /= a;
    v[1] /= a;
    return *this;
  }
  // The point as the row vector (x, y, 1) times the matrix; defined with R3Matrix.
  R2Point& operator*=(const R3Matrix& matrix);

 private:
  double v[2];
};

inline R2Point operator+(const R2Point& p) { return p; }
inline R2Point operator-(const R2Point& p) { return R2Point(-p.X(), -p.Y()); }
inline R2Point operator+(const R2Point& p, const R2Vector& w) {
  return R2Point(p.X() + w.X(), p.Y() + w.Y());
}
inline R2Point operator+(const R2Vector& w, const R2Point& p) { return p + w; }
inline R2Point operator-(const R2Point& p, const R2Vector& w) {
  return R2Point(p.X() - w.X(), p.Y() - w.Y());
}
inline R2Vector operator-(const R2Point& a, const R2Point& b) {
  return R2Vector(a.X() - b.X(), a.Y() - b.Y());
}
inline R2Point operator+(const R2Point& a, const R2Point& b) {
  return R2Point(a.X() + b.X(), a.Y() + b.Y());
}
inline R2Point operator*(const R2Point& p, double s) { return R2Point(p.X() * s, p.Y() * s); }
inline R2Point operator*(double s, const R2Point& p) { return p * s; }
inline R2Point operator/(const R2Point& p, double s) { return R2Point(p.X() / s, p.Y() / s); }

// Defined here rather than in R2Vector.h because the body needs the complete R2Point.
inline R2Point R2Vector::Point() const { return R2Point(v[0], v[1]); }

// Saves the square root, which is enough where distances are only compared, as in
// R2Polygon::ClosestPoint.
inline double R2SquaredDistance(const R2Point& a, const R2Point& b) {
  R2Vector d = a - b;
  return d.Dot(d);
}

inline double R2Distance(const R2Point& a, const R2Point& b) { return (a - b).Length(); }

inline constexpr R2Point R2null_point(0.0, 0.0);
inline constexpr R2Point R2ones_point(1.0, 1.0);
inline constexpr R2Point R2posx_point(1.0, 0.0);
inline constexpr R2Point R2posy_point(0.0, 1.0);
inline constexpr R2Point R2negx_point(-1.0, 0.0);
inline constexpr R2Point R2negy_point(0.0, -1.0);
// The start-up infinity, kept when the tolerances are changed later.
inline constexpr R2Point R2infinite_point(RN_INITIAL_INFINITY, RN_INITIAL_INFINITY);

#endif
