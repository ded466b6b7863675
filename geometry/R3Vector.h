// A direction with length in space: three doubles x, y, z.
#ifndef SIGMESH_GEOMETRY_R3VECTOR_H
#define SIGMESH_GEOMETRY_R3VECTOR_H

#include <cmath>

#include "foundation/RNBasics.h"

class R3Point;
class R3Line;
class R3Plane;
class R3Transformation;

class R3Vector {
 public:
  // Leaves the coordinates undefined.
  R3Vector() = default;
  constexpr R3Vector(double x, double y, double z) : v{x, y, z} {}
  constexpr explicit R3Vector(const double array[3]) : v{array[0], array[1], array[2]} {}
  // The unit vector at longitude theta and elevation phi, in radians:
  // (cos theta cos phi, sin theta cos phi, sin phi).
  R3Vector(double theta, double phi)
      : v{std::cos(theta) * std::cos(phi), std::sin(theta) * std::cos(phi), std::sin(phi)} {}

  constexpr double X() const { return v[0]; }
  constexpr double Y() const { return v[1]; }
  constexpr double Z() const { return v[2]; }
  constexpr double Coord(int axis) const { return v[axis]; }
  constexpr double operator[](int axis) const { return v[axis]; }
  double& operator[](int axis) { return v[axis]; }
  const double* Coords() const { return v; }

  void X(double x) { v[0] = x; }
  void Y(double y) { v[1] = y; }
  void Z(double z) { v[2] = z; }
  void SetCoord(int axis, double value) { v[axis] = value; }
  void Reset(double x, double y, double z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
  }

  double Dot(const R3Vector& w) const { return v[0] * w.v[0] + v[1] * w.v[1] + v[2] * w.v[2]; }
  double Length() const { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
  R3Point Point() const;

  // Axis of the smallest / largest absolute coordinate; ties go to the lower axis.
  int MinDimension() const;
  int MaxDimension() const;
  // Dominant axis with its sign: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z.
  int Sextant() const;
  // 4 (x >= 0) + 2 (y >= 0) + (z >= 0), matching R3Box::Corner(octant).
  int Octant() const { return 4 * (v[0] >= 0) + 2 * (v[1] >= 0) + (v[2] >= 0); }
  bool IsFinite() const;

  bool operator==(const R3Vector& w) const {
    return v[0] == w.v[0] && v[1] == w.v[1] && v[2] == w.v[2];
  }
  bool operator!=(const R3Vector& w) const { return !(*this == w); }

  // Divides by the length; the zero vector stays zero.
  void Normalize() {
    double length = Length();
    if (length != 0.0) {
      v[0] /= length;
      v[1] /= length;
      v[2] /= length;
    }
  }
  void Flip() {
    v[0] = -v[0];
    v[1] = -v[1];
    v[2] = -v[2];
  }
  // Replaces this vector by this x w.
  void Cross(const R3Vector& w) {
    double x = v[1] * w.v[2] - v[2] * w.v[1];
    double y = v[2] * w.v[0] - v[0] * w.v[2];
    double z = v[0] * w.v[1] - v[1] * w.v[0];
    Reset(x, y, z);
  }
  // Right-handed rotation about axis (expected of unit length) by angle radians.
  void Rotate(const R3Vector& axis, double angle);
  // Becomes its component along w.
  void Project(const R3Vector& w);
  // Loses its component along the plane's unit normal.
  void Project(const R3Plane& plane);
  void Mirror(const R3Plane& plane);
  void Transform(const R3Transformation& transformation);
  void InverseTransform(const R3Transformation& transformation);

  R3Vector& operator+=(const R3Vector& w) {
    v[0] += w.v[0];
    v[1] += w.v[1];
    v[2] += w.v[2];
    return *this;
  }
  R3Vector& operator-=(const R3Vector& w) {
    v[0] -= w.v[0];
    v[1] -= w.v[1];
    v[2] -= w.v[2];
    return *this;
  }
  R3Vector& operator*=(double a) {
    v[0] *= a;
    v[1] *= a;
    v[2] *= a;
    return *this;
  }
  R3Vector& operator/=(double a) {
    v[0] /= a;
    v[1] /= a;
    v[2] /= a;
    return *this;
  }
  // Coordinate by coordinate.
  R3Vector& operator*=(const R3Vector& w) {
    v[0] *= w.v[0];
    v[1] *= w.v[1];
    v[2] *= w.v[2];
    return *this;
  }
  R3Vector& operator/=(const R3Vector& w) {
    v[0] /= w.v[0];
    v[1] /= w.v[1];
    v[2] /= w.v[2];
    return *this;
  }

 private:
  double v[3];
};

inline R3Vector operator+(const R3Vector& v) { return v; }
inline R3Vector operator-(const R3Vector& v) { return R3Vector(-v.X(), -v.Y(), -v.Z()); }
inline R3Vector operator+(const R3Vector& a, const R3Vector& b) {
  return R3Vector(a.X() + b.X(), a.Y() + b.Y(), a.Z() + b.Z());
}
inline R3Vector operator-(const R3Vector& a, const R3Vector& b) {
  return R3Vector(a.X() - b.X(), a.Y() - b.Y(), a.Z() - b.Z());
}
inline R3Vector operator*(const R3Vector& a, double s) {
  return R3Vector(a.X() * s, a.Y() * s, a.Z() * s);
}
inline R3Vector operator*(double s, const R3Vector& a) { return a * s; }
inline R3Vector operator/(const R3Vector& a, double s) {
  return R3Vector(a.X() / s, a.Y() / s, a.Z() / s);
}
inline R3Vector operator*(const R3Vector& a, const R3Vector& b) {
  return R3Vector(a.X() * b.X(), a.Y() * b.Y(), a.Z() * b.Z());
}
inline R3Vector operator/(const R3Vector& a, const R3Vector& b) {
  return R3Vector(a.X() / b.X(), a.Y() / b.Y(), a.Z() / b.Z());
}
// Cross product.
inline R3Vector operator%(const R3Vector& a, const R3Vector& b) {
  return R3Vector(a.Y() * b.Z() - a.Z() * b.Y(), a.Z() * b.X() - a.X() * b.Z(),
                  a.X() * b.Y() - a.Y() * b.X());
}

inline int R3Vector::MinDimension() const {
  double ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
  if (ax <= ay && ax <= az) return 0;
  return (ay <= az) ? 1 : 2;
}

inline int R3Vector::MaxDimension() const {
  double ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
  if (ax >= ay && ax >= az) return 0;
  return (ay >= az) ? 1 : 2;
}

inline int R3Vector::Sextant() const {
  int axis = MaxDimension();
  return 2 * axis + (v[axis] >= 0 ? 1 : 0);
}

inline bool R3Vector::IsFinite() const {
  return v[0] > -RN_INFINITY && v[0] < RN_INFINITY && v[1] > -RN_INFINITY && v[1] < RN_INFINITY &&
         v[2] > -RN_INFINITY && v[2] < RN_INFINITY;
}

inline void R3Vector::Rotate(const R3Vector& axis, double angle) {
  // Rodrigues: v c + k (k.v)(1 - c) + (k x v) s, with the axis as given.
  double c = std::cos(angle);
  double s = std::sin(angle);
  R3Vector kv = axis % *this;
  *this = *this * c + axis * (axis.Dot(*this) * (1.0 - c)) + kv * s;
}

inline void R3Vector::Project(const R3Vector& w) {
  double length = w.Length();
  double t = Dot(w);
  if (length > RN_EPSILON && length != 1.0) t /= length * length;
  *this = w * t;
}

// Angle between two vectors in [0, pi]; 0 when either is of length zero within
// tolerance. Rounding past +-1 is clamped so parallel vectors give exactly 0 or pi.
inline double R3InteriorAngle(const R3Vector& a, const R3Vector& b) {
  double la = a.Length();
  if (la >= -RN_EPSILON && la <= RN_EPSILON) return 0.0;
  double lb = b.Length();
  if (lb >= -RN_EPSILON && lb <= RN_EPSILON) return 0.0;
  double c = a.Dot(b) / (la * lb);
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return RN_PI;
  return std::acos(c);
}

inline constexpr R3Vector R3null_vector(0.0, 0.0, 0.0);
inline constexpr R3Vector R3ones_vector(1.0, 1.0, 1.0);
inline constexpr R3Vector R3posx_vector(1.0, 0.0, 0.0);
inline constexpr R3Vector R3posy_vector(0.0, 1.0, 0.0);
inline constexpr R3Vector R3posz_vector(0.0, 0.0, 1.0);
inline constexpr R3Vector R3negx_vector(-1.0, 0.0, 0.0);
inline constexpr R3Vector R3negy_vector(0.0, -1.0, 0.0);
inline constexpr R3Vector R3negz_vector(0.0, 0.0, -1.0);

#endif

// R3Vector::Point() is defined with the point.
#include "geometry/R3Point.h"
