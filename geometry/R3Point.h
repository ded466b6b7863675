// A position in space: three doubles x, y, z.
#ifndef SIGMESH_GEOMETRY_R3POINT_H
#define SIGMESH_GEOMETRY_R3POINT_H

#include <cmath>

#include "foundation/RNBasics.h"
#include "geometry/R3Vector.h"

// Declarations are enough here, because the class uses these types only by reference or as return
// types of functions defined elsewhere.
class R3Line;
class R3Plane;
class R3Box;
class R3Sphere;
class R3Transformation;

// Positions and displacements are kept apart by type: the difference of two points is an R3Vector,
// and a point plus a vector is a point again. Sums and multiples of points are also allowed, as
// steps towards a weighted mean.
class R3Point {
 public:
  // Leaves the coordinates undefined.
  R3Point() = default;
  constexpr R3Point(double x, double y, double z) : v{x, y, z} {}
  constexpr explicit R3Point(const double array[3]) : v{array[0], array[1], array[2]} {}

  constexpr double X() const { return v[0]; }
  constexpr double Y() const { return v[1]; }
  constexpr double Z() const { return v[2]; }
  constexpr double Coord(int axis) const { return v[axis]; }
  constexpr double operator[](int axis) const { return v[axis]; }
  // The axis must be 0, 1 or 2; neither this nor the other indexed accessors check it.
  double& operator[](int axis) { return v[axis]; }
  // Points into this object, so it is valid only as long as the point lives, and it shows later
  // changes.
  const double* Coords() const { return v; }
  // The vector from the origin to this point.
  R3Vector Vector() const { return R3Vector(v[0], v[1], v[2]); }

  void X(double x) { v[0] = x; }
  void Y(double y) { v[1] = y; }
  void Z(double z) { v[2] = z; }
  void SetCoord(int axis, double value) { v[axis] = value; }
  void Reset(double x, double y, double z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }

  // Both bounds are excluded, and a NaN coordinate fails its comparisons, so it also gives false.
  bool IsFinite() const {
    return v[0] > -RN_INFINITY && v[0] < RN_INFINITY && v[1] > -RN_INFINITY && v[1] < RN_INFINITY &&
           v[2] > -RN_INFINITY && v[2] < RN_INFINITY;
  }
  // True when this point, a and b lie on one line (within RN_EPSILON).
  bool Collinear(const R3Point& a, const R3Point& b) const;
  // The box with both corners here, and the sphere of radius 0 here.
  R3Box BBox() const;
  R3Sphere BSphere() const;

  // Exact comparison without tolerance: a rounding difference makes points unequal, and a point
  // with a NaN coordinate is not even equal to itself.
  bool operator==(const R3Point& p) const {
    return v[0] == p.v[0] && v[1] == p.v[1] && v[2] == p.v[2];
  }
  bool operator!=(const R3Point& p) const { return !(*this == p); }

  // Rotation about an axis through the origin (the axis is expected of unit length).
  void Rotate(const R3Vector& axis, double angle);
  // Rotation about a line.
  void Rotate(const R3Line& line, double angle);
  // Orthogonal projection onto the line or the plane; mirror image in the plane.
  void Project(const R3Line& line);
  void Project(const R3Plane& plane);
  void Mirror(const R3Plane& plane);
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);

  R3Point& operator+=(const R3Vector& w) {
    v[0] += w.X();
    v[1] += w.Y();
    v[2] += w.Z();
    return *this;
  }
  R3Point& operator-=(const R3Vector& w) {
    v[0] -= w.X();
    v[1] -= w.Y();
    v[2] -= w.Z();
    return *this;
  }
  // Coordinate sums, for centroids.
  R3Point& operator+=(const R3Point& p) {
    v[0] += p.v[0];
    v[1] += p.v[1];
    v[2] += p.v[2];
    return *this;
  }
  R3Point& operator*=(double a) {
    v[0] *= a;
    v[1] *= a;
    v[2] *= a;
    return *this;
  }
  // Divides without a check for zero, so callers such as the centroid code test the divisor first.
  R3Point& operator/=(double a) {
    v[0] /= a;
    v[1] /= a;
    v[2] /= a;
    return *this;
  }

 private:
  double v[3];
};

inline R3Point operator-(const R3Point& p) { return R3Point(-p.X(), -p.Y(), -p.Z()); }
inline R3Point operator+(const R3Point& p, const R3Vector& w) {
  return R3Point(p.X() + w.X(), p.Y() + w.Y(), p.Z() + w.Z());
}
inline R3Point operator+(const R3Vector& w, const R3Point& p) { return p + w; }
inline R3Point operator-(const R3Point& p, const R3Vector& w) {
  return R3Point(p.X() - w.X(), p.Y() - w.Y(), p.Z() - w.Z());
}
inline R3Vector operator-(const R3Point& a, const R3Point& b) {
  return R3Vector(a.X() - b.X(), a.Y() - b.Y(), a.Z() - b.Z());
}
inline R3Point operator+(const R3Point& a, const R3Point& b) {
  return R3Point(a.X() + b.X(), a.Y() + b.Y(), a.Z() + b.Z());
}
inline R3Point operator*(const R3Point& p, double s) {
  return R3Point(p.X() * s, p.Y() * s, p.Z() * s);
}
inline R3Point operator*(double s, const R3Point& p) { return p * s; }
inline R3Point operator/(const R3Point& p, double s) {
  return R3Point(p.X() / s, p.Y() / s, p.Z() / s);
}

// Defined here rather than with R3Vector because the body needs the complete R3Point.
inline R3Point R3Vector::Point() const { return R3Point(v[0], v[1], v[2]); }

// Treats the position as an offset from the origin, turns that vector and writes it back. Rotation
// about a line uses the same vector rotation on the offset from a point of the line.
inline void R3Point::Rotate(const R3Vector& axis, double angle) {
  R3Vector offset(v[0], v[1], v[2]);
  offset.Rotate(axis, angle);
  Reset(offset.X(), offset.Y(), offset.Z());
}

// Coinciding points count as collinear at once. Otherwise the cross product of two sides has twice
// the triangle's area as its length: (0,0,0), (1,0,0) and (0,1,0) give 1, so the answer is false.
// The tolerance is on this area, not on an angle, so tiny triangles pass as collinear whatever
// their shape.
inline bool R3Point::Collinear(const R3Point& a, const R3Point& b) const {
  if (*this == a || *this == b || a == b) return true;
  double area = ((a - *this) % (a - b)).Length();
  return area >= -RN_EPSILON && area <= RN_EPSILON;
}

// Euclidean distance between two points.
inline double R3Distance(const R3Point& a, const R3Point& b) { return (a - b).Length(); }

// Being inline constexpr, these constants have one definition across all including files and can
// initialize other constexpr objects.
inline constexpr R3Point R3null_point(0.0, 0.0, 0.0);
inline constexpr R3Point R3ones_point(1.0, 1.0, 1.0);
inline constexpr R3Point R3posx_point(1.0, 0.0, 0.0);
inline constexpr R3Point R3posy_point(0.0, 1.0, 0.0);
inline constexpr R3Point R3posz_point(0.0, 0.0, 1.0);
inline constexpr R3Point R3negx_point(-1.0, 0.0, 0.0);
inline constexpr R3Point R3negy_point(0.0, -1.0, 0.0);
inline constexpr R3Point R3negz_point(0.0, 0.0, -1.0);

#endif
