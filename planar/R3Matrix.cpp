/*
 * Implements a 3x3 matrix used for planar transformations, with the linear part in the upper left
 * 2x2 block and the translation in the last column. Translate, Scale and Rotate multiply on the
 * right, so the newest operation acts on a point first. The per-axis forms all reduce to the
 * vector forms.
 */
#include "planar/R3Matrix.h"

#include <cmath>

static bool IsNearZero(double a) { return a >= -RN_EPSILON && a <= RN_EPSILON; }

double R3Matrix::Determinant() const {
  return R3MatrixDet3(m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1],
                      m[2][2]);
}

bool R3Matrix::HasTranslation() const { return !IsNearZero(m[0][2]) || !IsNearZero(m[1][2]); }

// Tests the off-diagonal entries only, so a shear counts as well, while a half turn, with -1 twice
// on the diagonal, does not.
bool R3Matrix::HasRotation() const { return !IsNearZero(m[0][1]) || !IsNearZero(m[1][0]); }

// Compares the squared column lengths with 1: a first column (2, 0) gives 4 - 1 = 3 and counts as
// scale, whereas a pure rotation keeps both at 1.
bool R3Matrix::HasScale() const {
  return !IsNearZero(m[0][0] * m[0][0] + m[1][0] * m[1][0] - 1.0) ||
         !IsNearZero(m[0][1] * m[0][1] + m[1][1] * m[1][1] - 1.0);
}

// A negative determinant of the linear block means orientation is reversed.
bool R3Matrix::HasMirror() const { return m[0][0] * m[1][1] - m[1][0] * m[0][1] < -RN_EPSILON; }

// Exact comparison without tolerance, so rounding alone can make the result false.
bool R3Matrix::IsIsotropic() const {
  double l0 = m[0][0] * m[0][0] + m[1][0] * m[1][0] + m[2][0] * m[2][0];
  double l1 = m[0][1] * m[0][1] + m[1][1] * m[1][1] + m[2][1] * m[2][1];
  return l0 == l1;
}

R3Matrix R3Matrix::Transpose() const {
  R3Matrix r;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) r.m[i][j] = m[j][i];
  return r;
}

// Transpose builds a separate matrix, so no entry is overwritten before it is read.
void R3Matrix::Flip() { *this = Transpose(); }

R3Matrix R3Matrix::Inverse() const {
  R3Matrix r(*this);
  r.Invert();
  return r;
}

// Divides the transposed cofactors by the determinant. All cofactors are computed before the first
// write, because each one reads the original entries.
void R3Matrix::Invert() {
  double cof[3][3];
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      // The two rows other than i, in ascending order: i = 1 gives 0 and 2. The columns are picked
      // likewise from j.
      int r0 = (i == 0) ? 1 : 0, r1 = (i == 2) ? 1 : 2;
      int c0 = (j == 0) ? 1 : 0, c1 = (j == 2) ? 1 : 2;
      double minor = R3MatrixDet2(m[r0][c0], m[r0][c1], m[r1][c0], m[r1][c1]);
      cof[i][j] = ((i + j) & 1) ? -minor : minor;
    }
  }
  double det = m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2];
  // The matrix is left unchanged here, so Inverse() then returns a plain copy.
  if (det >= -1e-8 && det <= 1e-8) {
    RNWarning("Unable to invert matrix with zero determinant");
    return;
  }
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i][j] = cof[j][i] / det;
}

void R3Matrix::Add(const R3Matrix& a) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i][j] += a.m[i][j];
}

void R3Matrix::Subtract(const R3Matrix& a) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i][j] -= a.m[i][j];
}

R3Matrix& R3Matrix::operator*=(double a) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i][j] *= a;
  return *this;
}

R3Matrix& R3Matrix::operator/=(double a) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) m[i][j] /= a;
  return *this;
}

// Adds the shift as seen through the linear part: after a scale by 2, translating by (3, 0) moves
// the last column by 6. The bottom row is skipped, which matches a full product only if it starts
// with two zeros.
void R3Matrix::Translate(const R2Vector& v) {
  for (int i = 0; i < 2; i++) m[i][2] += m[i][0] * v.X() + m[i][1] * v.Y();
}

void R3Matrix::XTranslate(double t) { Translate(R2Vector(t, 0)); }
void R3Matrix::YTranslate(double t) { Translate(R2Vector(0, t)); }
void R3Matrix::Translate(double t) { Translate(R2Vector(t, t)); }

void R3Matrix::Translate(int axis, double t) {
  switch (axis) {
    case 0:
      XTranslate(t);
      break;
    case 1:
      YTranslate(t);
      break;
    default:
      RNWarning("Matrix translate along undefined axis");
      break;
  }
}

void R3Matrix::Scale(const R2Vector& v) {
  for (int i = 0; i < 2; i++) {
    m[i][0] *= v.X();
    m[i][1] *= v.Y();
  }
}

void R3Matrix::XScale(double s) { Scale(R2Vector(s, 1)); }
void R3Matrix::YScale(double s) { Scale(R2Vector(1, s)); }
void R3Matrix::Scale(double s) { Scale(R2Vector(s, s)); }

void R3Matrix::Scale(int axis, double s) {
  switch (axis) {
    case 0:
      XScale(s);
      break;
    case 1:
      YScale(s);
      break;
    default:
      RNWarning("Matrix scale along undefined axis");
      break;
  }
}

void R3Matrix::Rotate(double a) {
  double c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 3; i++) {
    // Both old values are saved because each new entry needs both. A quarter turn of the identity
    // gives the columns (0, 1) and (-1, 0), which is counter-clockwise.
    double r0 = m[i][0], r1 = m[i][1];
    m[i][0] = r0 * c + r1 * s;
    m[i][1] = -r0 * s + r1 * c;
  }
}

// Drawing belongs to the display code.
void R3Matrix::Load() const {}
void R3Matrix::Pop() const {}
void R3Matrix::Push() const { RNAbort("Not Implemented"); }
void R3Matrix::Draw() const { RNAbort("Not Implemented"); }
