// A 3x3 matrix of doubles stored by rows, for homogeneous transformations of the
// plane: points are (x, y, 1), vectors (x, y, 0). Modifiers multiply on the right,
// as for R4Matrix.
#ifndef SIGMESH_PLANAR_R3MATRIX_H
#define SIGMESH_PLANAR_R3MATRIX_H

#include <cstring>

#include "foundation/RNBasics.h"
#include "planar/R2Point.h"
#include "planar/R2Vector.h"

class R3Matrix {
 public:
  // Leaves the entries undefined.
  R3Matrix() = default;
  constexpr R3Matrix(double a00, double a01, double a02, double a10, double a11, double a12,
                     double a20, double a21, double a22)
      : m{{a00, a01, a02}, {a10, a11, a12}, {a20, a21, a22}} {}
  // Nine entries in row order.
  explicit R3Matrix(const double* a) { std::memcpy(m, a, sizeof(m)); }

  const double* operator[](int i) const { return m[i]; }
  double* operator[](int i) { return m[i]; }

  // Byte-for-byte comparisons with the null and identity matrices.
  bool IsZero() const;
  bool IsIdentity() const;
  bool HasTranslation() const;
  bool HasRotation() const;
  bool HasScale() const;
  bool HasMirror() const;
  // Squared lengths of columns 0 and 1 exactly equal.
  bool IsIsotropic() const;

  double Determinant() const;
  R3Matrix Transpose() const;
  // Inverse by the adjugate; a singular matrix (|det| <= 1e-8) is reported and kept.
  R3Matrix Inverse() const;

  bool operator==(const R3Matrix& a) const;
  bool operator!=(const R3Matrix& a) const { return !(*this == a); }

  void Flip();
  void Invert();
  void Add(const R3Matrix& a);
  void Subtract(const R3Matrix& a);
  R3Matrix& operator*=(double a);
  R3Matrix& operator/=(double a);
  R3Matrix& operator*=(const R3Matrix& a);

  void XTranslate(double t);
  void YTranslate(double t);
  // Axis 0 or 1; any other axis is reported and changes nothing.
  void Translate(int axis, double t);
  void Translate(const R2Vector& v);
  void Translate(double t);
  void XScale(double s);
  void YScale(double s);
  void Scale(int axis, double s);
  void Scale(const R2Vector& v);
  void Scale(double s);
  // Counter-clockwise by a radians about the origin.
  void Rotate(double a);

  // Drawing: Push and Draw are not provided and stop the program.
  void Load() const;
  void Draw() const;
  void Push() const;
  void Pop() const;

 private:
  double m[3][3];
};

inline constexpr R3Matrix R3null_matrix(0, 0, 0, 0, 0, 0, 0, 0, 0);
inline constexpr R3Matrix R3identity_matrix(1, 0, 0, 0, 1, 0, 0, 0, 1);

inline double R3MatrixDet2(double a, double b, double c, double d) { return a * d - b * c; }

// Nine entries in row order.
inline double R3MatrixDet3(double a, double b, double c, double d, double e, double f, double g,
                           double h, double i) {
  return a * R3MatrixDet2(e, f, h, i) - b * R3MatrixDet2(d, f, g, i) + c * R3MatrixDet2(d, e, g, h);
}

inline bool R3Matrix::operator==(const R3Matrix& a) const {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      if (m[i][j] != a.m[i][j]) return false;
  return true;
}

inline bool R3Matrix::IsZero() const { return std::memcmp(m, R3null_matrix.m, sizeof(m)) == 0; }

inline bool R3Matrix::IsIdentity() const {
  return std::memcmp(m, R3identity_matrix.m, sizeof(m)) == 0;
}

inline R3Matrix operator*(const R3Matrix& a, const R3Matrix& b) {
  R3Matrix r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  return r;
}

inline R3Matrix& R3Matrix::operator*=(const R3Matrix& a) {
  *this = *this * a;
  return *this;
}

inline R3Matrix operator+(const R3Matrix& a, const R3Matrix& b) {
  R3Matrix r(a);
  r.Add(b);
  return r;
}

inline R3Matrix operator-(const R3Matrix& a, const R3Matrix& b) {
  R3Matrix r(a);
  r.Subtract(b);
  return r;
}

inline R3Matrix operator-(const R3Matrix& a) {
  R3Matrix r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r[i][j] = -a[i][j];
  return r;
}

inline R3Matrix operator*(const R3Matrix& a, double s) {
  R3Matrix r(a);
  r *= s;
  return r;
}

inline R3Matrix operator*(double s, const R3Matrix& a) { return a * s; }

inline R3Matrix operator/(const R3Matrix& a, double s) {
  R3Matrix r(a);
  r /= s;
  return r;
}

// The 2x2 block times the vector.
inline R2Vector operator*(const R3Matrix& a, const R2Vector& v) {
  return R2Vector(a[0][0] * v.X() + a[0][1] * v.Y(), a[1][0] * v.X() + a[1][1] * v.Y());
}

// Rows 0 and 1 applied to (x, y, 1).
inline R2Point operator*(const R3Matrix& a, const R2Point& p) {
  return R2Point(a[0][0] * p.X() + a[0][1] * p.Y() + a[0][2],
                 a[1][0] * p.X() + a[1][1] * p.Y() + a[1][2]);
}

// Row vector (x, y, 1) times the matrix.
inline R2Point operator*(const R2Point& p, const R3Matrix& a) {
  return R2Point(p.X() * a[0][0] + p.Y() * a[1][0] + a[2][0],
                 p.X() * a[0][1] + p.Y() * a[1][1] + a[2][1]);
}

inline R2Point& R2Point::operator*=(const R3Matrix& a) {
  *this = *this * a;
  return *this;
}

// Row vector (x, y, 0) times the matrix.
inline R2Vector operator*(const R2Vector& v, const R3Matrix& a) {
  return R2Vector(v.X() * a[0][0] + v.Y() * a[1][0], v.X() * a[0][1] + v.Y() * a[1][1]);
}

#endif
