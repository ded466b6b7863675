// A 4x4 homogeneous matrix of doubles, stored by rows; points and vectors are
// columns (p' = M p). Every modifier multiplies on the right (M becomes M E), so
// the last modifier called is the first to act on a point.
#ifndef SIGMESH_GEOMETRY_R4MATRIX_H
#define SIGMESH_GEOMETRY_R4MATRIX_H

#include <cstring>

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"
#include "geometry/R3Vector.h"

class R4Matrix {
 public:
  // Leaves the entries undefined.
  R4Matrix() = default;
  constexpr R4Matrix(double a00, double a01, double a02, double a03, double a10, double a11,
                     double a12, double a13, double a20, double a21, double a22, double a23,
                     double a30, double a31, double a32, double a33)
      : m{{a00, a01, a02, a03}, {a10, a11, a12, a13}, {a20, a21, a22, a23}, {a30, a31, a32, a33}} {}
  // Sixteen entries in row order.
  explicit R4Matrix(const double* a) { std::memcpy(m, a, sizeof(m)); }

  // Row i; entry (i, j) is M[i][j].
  const double* operator[](int i) const { return m[i]; }
  double* operator[](int i) { return m[i]; }

  // Byte-for-byte comparisons with the null and identity matrices (-0.0 differs from 0.0).
  bool IsZero() const;
  bool IsIdentity() const;
  // Tests with the RN_EPSILON tolerance on the upper-left 3x3 block and the translation column.
  bool HasTranslation() const;
  bool HasRotation() const;
  bool HasScale() const;
  bool HasMirror() const;
  bool IsIsotropic() const;

  // Cofactor expansion along row 0.
  double Determinant() const;
  R4Matrix Transpose() const;
  // Inverse by the adjugate; a singular matrix (|det| <= 1e-8) is reported and kept as is.
  R4Matrix Inverse() const;

  bool operator==(const R4Matrix& a) const;
  bool operator!=(const R4Matrix& a) const { return !(*this == a); }

  // Transposes in place.
  void Flip();
  void Invert();
  void Add(const R4Matrix& a);
  void Subtract(const R4Matrix& a);
  R4Matrix& operator*=(double a);
  R4Matrix& operator/=(double a);
  R4Matrix& operator*=(const R4Matrix& a);

  void XTranslate(double t);
  void YTranslate(double t);
  void ZTranslate(double t);
  // Axis 0, 1 or 2; any other axis is reported and changes nothing.
  void Translate(int axis, double t);
  void Translate(const R3Vector& v);
  void Translate(double t);
  void XScale(double s);
  void YScale(double s);
  void ZScale(double s);
  void Scale(int axis, double s);
  void Scale(const R3Vector& v);
  void Scale(double s);
  // Right-handed rotations by a radians.
  void XRotate(double a);
  void YRotate(double a);
  void ZRotate(double a);
  void Rotate(int axis, double a);
  // The axis is used as given (a unit axis is expected).
  void Rotate(const R3Vector& axis, double a);
  // The rotation that turns from onto to; opposite vectors turn half way about
  // an axis perpendicular to from.
  void Rotate(const R3Vector& from, const R3Vector& to);
  // XRotate by angles.x, then YRotate by angles.y, then ZRotate by angles.z.
  void Rotate(const R3Vector& angles);

 private:
  // M becomes M E for the 3x3 block e (rows), the translation column unchanged.
  void MultiplyBlock(const double e[3][3]);

  double m[4][4];
};

inline constexpr R4Matrix R4null_matrix(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
inline constexpr R4Matrix R4identity_matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// Unit axis of the rotation by angle (their interior angle) that turns from onto
// to; for opposite vectors an axis perpendicular to from.
R3Vector R3RotationAxis(const R3Vector& from, const R3Vector& to, double angle);

inline double R4MatrixDet2(double a, double b, double c, double d) { return a * d - b * c; }

// Nine entries in row order.
inline double R4MatrixDet3(double a, double b, double c, double d, double e, double f, double g,
                           double h, double i) {
  return a * R4MatrixDet2(e, f, h, i) - b * R4MatrixDet2(d, f, g, i) + c * R4MatrixDet2(d, e, g, h);
}

// Sixteen entries in row order.
double R4MatrixDet4(double a, double b, double c, double d, double e, double f, double g, double h,
                    double i, double j, double k, double l, double m, double n, double o, double p);

inline bool R4Matrix::operator==(const R4Matrix& a) const {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (m[i][j] != a.m[i][j]) return false;
  return true;
}

inline bool R4Matrix::IsZero() const { return std::memcmp(m, R4null_matrix.m, sizeof(m)) == 0; }

inline bool R4Matrix::IsIdentity() const {
  return std::memcmp(m, R4identity_matrix.m, sizeof(m)) == 0;
}

inline R4Matrix operator+(const R4Matrix& a, const R4Matrix& b) {
  R4Matrix r(a);
  r.Add(b);
  return r;
}

inline R4Matrix operator-(const R4Matrix& a, const R4Matrix& b) {
  R4Matrix r(a);
  r.Subtract(b);
  return r;
}

inline R4Matrix operator-(const R4Matrix& a) {
  R4Matrix r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) r[i][j] = -a[i][j];
  return r;
}

inline R4Matrix operator*(const R4Matrix& a, double s) {
  R4Matrix r(a);
  r *= s;
  return r;
}

inline R4Matrix operator*(double s, const R4Matrix& a) { return a * s; }

inline R4Matrix operator/(const R4Matrix& a, double s) {
  R4Matrix r(a);
  r /= s;
  return r;
}

inline R4Matrix operator*(const R4Matrix& a, const R4Matrix& b) {
  R4Matrix r;
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j] + a[i][3] * b[3][j];
    }
  }
  return r;
}

inline R4Matrix& R4Matrix::operator*=(const R4Matrix& a) {
  *this = *this * a;
  return *this;
}

// The upper-left 3x3 block times the vector; translation does not act on vectors.
inline R3Vector operator*(const R4Matrix& a, const R3Vector& v) {
  return R3Vector(a[0][0] * v.X() + a[0][1] * v.Y() + a[0][2] * v.Z(),
                  a[1][0] * v.X() + a[1][1] * v.Y() + a[1][2] * v.Z(),
                  a[2][0] * v.X() + a[2][1] * v.Y() + a[2][2] * v.Z());
}

// Rows 0 to 2 applied to (x, y, z, 1); row 3 is ignored (no division by w).
inline R3Point operator*(const R4Matrix& a, const R3Point& p) {
  return R3Point(a[0][0] * p.X() + a[0][1] * p.Y() + a[0][2] * p.Z() + a[0][3],
                 a[1][0] * p.X() + a[1][1] * p.Y() + a[1][2] * p.Z() + a[1][3],
                 a[2][0] * p.X() + a[2][1] * p.Y() + a[2][2] * p.Z() + a[2][3]);
}

#endif
