// The plane a x + b y + c z + d = 0, kept as the normal (a, b, c) and the offset d.
// Planes built from points or vectors have a unit normal; the forms taking raw
// coefficients or a point and a normal keep what they are given.
#ifndef SIGMESH_GEOMETRY_R3PLANE_H
#define SIGMESH_GEOMETRY_R3PLANE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"
#include "geometry/R3Vector.h"

class R3Line;
class R3Transformation;

class R3Plane {
 public:
  // Leaves the coefficients undefined.
  R3Plane() = default;
  constexpr R3Plane(double a, double b, double c, double offset) : v(a, b, c), d(offset) {}
  constexpr R3Plane(const R3Vector& normal, double offset) : v(normal), d(offset) {}
  // Four coefficients a, b, c, d.
  constexpr explicit R3Plane(const double* array) : v(array[0], array[1], array[2]), d(array[3]) {}
  // Through p, the normal as given.
  R3Plane(const R3Point& p, const R3Vector& normal) : v(normal), d(-normal.Dot(p.Vector())) {}
  // Through three points, counter-clockwise seen from the side the normal points
  // to; collinear points give the zero normal and d = 0.
  R3Plane(const R3Point& p1, const R3Point& p2, const R3Point& p3);
  // Through p, spanned by u and v.
  R3Plane(const R3Point& p, const R3Vector& u, const R3Vector& w);
  // Through p and the line.
  R3Plane(const R3Point& p, const R3Line& line);
  // Through the centroid of the points; with polygon nonzero the normal is that of
  // the closed polygon, otherwise the direction of least spread of the points.
  R3Plane(const RNArray<R3Point*>& points, int polygon);

  constexpr double A() const { return v.X(); }
  constexpr double B() const { return v.Y(); }
  constexpr double C() const { return v.Z(); }
  constexpr double D() const { return d; }
  constexpr double Coeff(int i) const { return i == 3 ? d : v[i]; }
  constexpr double operator[](int i) const { return Coeff(i); }
  constexpr const R3Vector& Normal() const { return v; }
  // The point -d n (closest to the origin when n is of unit length).
  R3Point Point() const { return R3Point(-d * v.X(), -d * v.Y(), -d * v.Z()); }

  bool operator==(const R3Plane& p) const { return v == p.v && d == p.d; }
  bool operator!=(const R3Plane& p) const { return !(*this == p); }

  // Negates the normal and the offset: the same set of points, the other side up.
  void Flip() {
    v.Flip();
    d = -d;
  }
  void Reset(const R3Point& p, const R3Vector& normal) {
    v = normal;
    d = -normal.Dot(p.Vector());
  }
  // Keeps the normal, passes through p.
  void Reposition(const R3Point& p) { d = -v.Dot(p.Vector()); }
  void Translate(const R3Vector& w) { Reposition(PointOnPlane() + w); }
  // The normal maps by the inverse transpose and is normalized again.
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);
  void Mirror(const R3Plane& plane);

 private:
  // Point() lies on the plane only for a unit normal; this one always does
  // (the same point when n.n is exactly 1).
  R3Point PointOnPlane() const {
    double nn = v.Dot(v);
    if (nn == 1.0 || nn == 0.0) return Point();
    double s = -d / nn;
    return R3Point(s * v.X(), s * v.Y(), s * v.Z());
  }

  R3Vector v;
  double d;
};

// a x + b y + c z + d: positive on the side the normal points to.
inline double R3SignedDistance(const R3Plane& plane, const R3Point& p) {
  const R3Vector& n = plane.Normal();
  return n.X() * p.X() + n.Y() * p.Y() + n.Z() * p.Z() + plane.D();
}

inline constexpr R3Plane R3null_plane(0.0, 0.0, 0.0, 0.0);
inline constexpr R3Plane R3posyz_plane(1.0, 0.0, 0.0, 0.0);
inline constexpr R3Plane R3posxz_plane(0.0, 1.0, 0.0, 0.0);
inline constexpr R3Plane R3posxy_plane(0.0, 0.0, 1.0, 0.0);
inline constexpr R3Plane R3negyz_plane(-1.0, 0.0, 0.0, 0.0);
inline constexpr R3Plane R3negxz_plane(0.0, -1.0, 0.0, 0.0);
inline constexpr R3Plane R3negxy_plane(0.0, 0.0, -1.0, 0.0);

#endif
