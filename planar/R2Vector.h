// A direction with length in the plane: two doubles x, y.
#ifndef SIGMESH_PLANAR_R2VECTOR_H
#define SIGMESH_PLANAR_R2VECTOR_H

#include <cmath>

#include "foundation/RNBasics.h"

class R2Point;
class R2Line;
class R2Transformation;

class R2Vector {
 public:
  // Leaves the coordinates undefined.
  R2Vector() = default;
  constexpr R2Vector(double x, double y) : v{x, y} {}
  constexpr explicit R2Vector(const double array[2]) : v{array[0], array[1]} {}
  // The unit vector at angle radians from +x.
  explicit R2Vector(double angle) : v{std::cos(angle), std::sin(angle)} {}

  constexpr double X() const { return v[0]; }
  constexpr double Y() const { return v[1]; }
  constexpr double Coord(int axis) const { return v[axis]; }
  constexpr double operator[](int axis) const { return v[axis]; }
  double& operator[](int axis) { return v[axis]; }
  const double* Coords() const { return v; }
  void X(double x) { v[0] = x; }
  void Y(double y) { v[1] = y; }
  void Reset(double x, double y) {
    v[0] = x;
    v[1] = y;
  }

  double Dot(const R2Vector& w) const { return v[0] * w.v[0] + v[1] * w.v[1]; }
  // The scalar x w.y - y w.x; the vector is not changed.
  double Cross(const R2Vector& w) const { return v[0] * w.v[1] - v[1] * w.v[0]; }
  double Length() const { return std::sqrt(v[0] * v[0] + v[1] * v[1]); }
  R2Point Point() const;
  // 0 when |x| >= |y|, else 1.
  int MaxDimension() const { return std::fabs(v[0]) >= std::fabs(v[1]) ? 0 : 1; }
  // 2 (x >= 0) + (y >= 0).
  int Quadrant() const { return 2 * (v[0] >= 0) + (v[1] >= 0); }
  bool IsFinite() const {
    return v[0] > -RN_INFINITY && v[0] < RN_INFINITY && v[1] > -RN_INFINITY && v[1] < RN_INFINITY;
  }
  // Angle from +x in (-pi, pi]; 0 for the zero vector, pi/2 when x is exactly 0.
  double Angle() const {
    double length = Length();
    if (length == 0.0) return 0.0;
    double x = v[0] / length;
    if (x == 0.0) return RN_PI_OVER_TWO;
    return std::atan2(v[1] / length, x);
  }

  bool operator==(const R2Vector& w) const { return v[0] == w.v[0] && v[1] == w.v[1]; }
  bool operator!=(const R2Vector& w) const { return !(*this == w); }

  // Divides by the length unless it is exactly 0.
  void Normalize() {
    double length = Length();
    if (length != 0.0) {
      v[0] /= length;
      v[1] /= length;
    }
  }
  void Flip() {
    v[0] = -v[0];
    v[1] = -v[1];
  }
  void Scale(double a) {
    v[0] *= a;
    v[1] *= a;
  }
  // Counter-clockwise by a radians.
  void Rotate(double a) {
    double c = std::cos(a), s = std::sin(a);
    double x = v[0] * c - v[1] * s;
    double y = v[1] * c + v[0] * s;
    v[0] = x;
    v[1] = y;
  }
  // Becomes its component along w.
  void Project(const R2Vector& w) {
    double length = w.Length();
    double t = Dot(w);
    if (length > RN_EPSILON && length != 1.0) t /= length * length;
    v[0] = w.v[0] * t;
    v[1] = w.v[1] * t;
  }
  // Defined with the planar lines and transformations.
  void Mirror(const R2Line& line);
  void Transform(const R2Transformation& transformation);
  void InverseTransform(const R2Transformation& transformation);

  R2Vector& operator+=(const R2Vector& w) {
    v[0] += w.v[0];
    v[1] += w.v[1];
    return *this;
  }
  R2Vector& operator-=(const R2Vector& w) {
    v[0] -= w.v[0];
    v[1] -= w.v[1];
    return *this;
  }
  R2Vector& operator*=(double a) {
    v[0] *= a;
    v[1] *= a;
    return *this;
  }
  R2Vector& operator/=(double a) {
    v[0] /= a;
    v[1] /= a;
    return *this;
  }
  R2Vector& operator*=(const R2Vector& w) {
    v[0] *= w.v[0];
    v[1] *= w.v[1];
    return *this;
  }
  R2Vector& operator/=(const R2Vector& w) {
    v[0] /= w.v[0];
    v[1] /= w.v[1];
    return *this;
  }

 private:
  double v[2];
};

inline R2Vector operator+(const R2Vector& a) { return a; }
inline R2Vector operator-(const R2Vector& a) { return R2Vector(-a.X(), -a.Y()); }
inline R2Vector operator+(const R2Vector& a, const R2Vector& b) {
  return R2Vector(a.X() + b.X(), a.Y() + b.Y());
}
inline R2Vector operator-(const R2Vector& a, const R2Vector& b) {
  return R2Vector(a.X() - b.X(), a.Y() - b.Y());
}
inline R2Vector operator*(const R2Vector& a, double s) { return R2Vector(a.X() * s, a.Y() * s); }
inline R2Vector operator*(double s, const R2Vector& a) { return a * s; }
inline R2Vector operator/(const R2Vector& a, double s) { return R2Vector(a.X() / s, a.Y() / s); }
inline R2Vector operator*(const R2Vector& a, const R2Vector& b) {
  return R2Vector(a.X() * b.X(), a.Y() * b.Y());
}
inline R2Vector operator/(const R2Vector& a, const R2Vector& b) {
  return R2Vector(a.X() / b.X(), a.Y() / b.Y());
}
// The scalar cross product.
inline double operator%(const R2Vector& a, const R2Vector& b) { return a.Cross(b); }

// Angle between two vectors in [0, pi]; 0 when either is of length zero within
// tolerance. Rounding past +-1 is clamped so parallel vectors give exactly 0 or pi.
inline double R2InteriorAngle(const R2Vector& a, const R2Vector& b) {
  double la = a.Length();
  if (la >= -RN_EPSILON && la <= RN_EPSILON) return 0.0;
  double lb = b.Length();
  if (lb >= -RN_EPSILON && lb <= RN_EPSILON) return 0.0;
  double c = a.Dot(b) / (la * lb);
  if (c >= 1.0) return 0.0;
  if (c <= -1.0) return RN_PI;
  return std::acos(c);
}

inline constexpr R2Vector R2null_vector(0.0, 0.0);
inline constexpr R2Vector R2ones_vector(1.0, 1.0);
inline constexpr R2Vector R2posx_vector(1.0, 0.0);
inline constexpr R2Vector R2posy_vector(0.0, 1.0);
inline constexpr R2Vector R2negx_vector(-1.0, 0.0);
inline constexpr R2Vector R2negy_vector(0.0, -1.0);

#endif

// R2Vector::Point() is defined with the point.
#include "planar/R2Point.h"
