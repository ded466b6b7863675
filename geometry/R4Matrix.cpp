/*
 * Implements the tests, the inversion and the right-multiplying modifiers of the 4x4 matrix.
 * Single-axis translations and scalings go through the vector forms, and every rotation ends in
 * MultiplyBlock, which recombines the first three columns. Translate and Scale leave row 3 alone,
 * counting on (0, 0, 0, 1) there, while the determinant, the inverse and the entrywise operations
 * use all sixteen entries. A bad axis number or a singular matrix causes a warning and leaves the
 * matrix as it was.
 */
#include "geometry/R4Matrix.h"

#include <cmath>

static bool IsNearZero(double a) { return a >= -RN_EPSILON && a <= RN_EPSILON; }

// Expands along the first row with signs + - + -; each minor takes the remaining three columns of
// the lower rows.
double R4MatrixDet4(double a, double b, double c, double d, double e, double f, double g, double h,
                    double i, double j, double k, double l, double m, double n, double o,
                    double p) {
  return a * R4MatrixDet3(f, g, h, j, k, l, n, o, p) - b * R4MatrixDet3(e, g, h, i, k, l, m, o, p) +
         c * R4MatrixDet3(e, f, h, i, j, l, m, n, p) - d * R4MatrixDet3(e, f, g, i, j, k, m, n, o);
}

double R4Matrix::Determinant() const {
  return R4MatrixDet4(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3],
                      m[2][0], m[2][1], m[2][2], m[2][3], m[3][0], m[3][1], m[3][2], m[3][3]);
}

bool R4Matrix::HasTranslation() const {
  return !IsNearZero(m[0][3]) || !IsNearZero(m[1][3]) || !IsNearZero(m[2][3]);
}

// Looks only at the off-diagonal entries of the 3x3 block, so a shear counts as well.
bool R4Matrix::HasRotation() const {
  return !IsNearZero(m[0][1]) || !IsNearZero(m[0][2]) || !IsNearZero(m[1][0]) ||
         !IsNearZero(m[1][2]) || !IsNearZero(m[2][0]) || !IsNearZero(m[2][1]);
}

// Column j is the image of unit axis j, so its length is the scale along that axis. Leaving it
// squared saves the root: a scale of 2 gives 4.
static double SquaredColumnLength(const R4Matrix& a, int j) {
  return a[0][j] * a[0][j] + a[1][j] * a[1][j] + a[2][j] * a[2][j];
}

bool R4Matrix::HasScale() const {
  for (int j = 0; j < 3; j++)
    if (!IsNearZero(SquaredColumnLength(*this, j) - 1.0)) return true;
  return false;
}

// Compares the columns with each other, not with 1, so a uniform scale of any size passes.
bool R4Matrix::IsIsotropic() const {
  double l0 = SquaredColumnLength(*this, 0);
  return IsNearZero(SquaredColumnLength(*this, 1) - l0) &&
         IsNearZero(SquaredColumnLength(*this, 2) - l0);
}

// The triple product is the determinant of the 3x3 block; a negative one means handedness is
// reversed. For the diagonal (-1, 1, 1) it is -1.
bool R4Matrix::HasMirror() const {
  R3Vector c0(m[0][0], m[1][0], m[2][0]);
  R3Vector c1(m[0][1], m[1][1], m[2][1]);
  R3Vector c2(m[0][2], m[1][2], m[2][2]);
  return c2.Dot(c0 % c1) < -RN_EPSILON;
}

R4Matrix R4Matrix::Transpose() const {
  R4Matrix r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) r.m[i][j] = m[j][i];
  return r;
}

// Transpose fills a separate matrix, so no entry is overwritten before its partner has been read.
void R4Matrix::Flip() { *this = Transpose(); }

R4Matrix R4Matrix::Inverse() const {
  R4Matrix r(*this);
  r.Invert();
  return r;
}

// Computes all the cofactors before writing to m, because each of them reads entries that the
// final loop replaces.
void R4Matrix::Invert() {
  // Cofactor (i, j): the signed determinant of the matrix without row i and column j.
  double cof[4][4];
  for (int i = 0; i < 4; i++) {
    for (int j = 0; j < 4; j++) {
      double s[9];
      int n = 0;
      for (int r = 0; r < 4; r++) {
        if (r == i) continue;
        for (int c = 0; c < 4; c++) {
          if (c == j) continue;
          s[n++] = m[r][c];
        }
      }
      double minor = R4MatrixDet3(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8]);
      // Signs alternate like a chessboard, with + at (0, 0).
      cof[i][j] = ((i + j) & 1) ? -minor : minor;
    }
  }
  // Expanding along row 0 reuses the cofactors already found. A uniform scale of 0.01 has
  // determinant 1e-6 and passes the bound below; 0.002 gives 8e-9 and is refused.
  double det =
      m[0][0] * cof[0][0] + m[0][1] * cof[0][1] + m[0][2] * cof[0][2] + m[0][3] * cof[0][3];
  // A fixed bound: the tolerance of geometric tests would reject small but valid scalings.
  if (det >= -1e-8 && det <= 1e-8) {
    RNWarning("Unable to invert matrix with zero determinant");
    return;
  }
  // The swapped indices transpose the cofactors into the adjugate. For the diagonal (2, 2, 2, 1),
  // entry (0, 0) is 4 / 8 = 0.5.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] = cof[j][i] / det;
}

void R4Matrix::Add(const R4Matrix& a) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] += a.m[i][j];
}

void R4Matrix::Subtract(const R4Matrix& a) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] -= a.m[i][j];
}

R4Matrix& R4Matrix::operator*=(double a) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] *= a;
  return *this;
}

R4Matrix& R4Matrix::operator/=(double a) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) m[i][j] /= a;
  return *this;
}

// The offset passes through the existing 3x3 block: after a scale of 2, translating by (1, 0, 0)
// adds 2 to the x translation.
void R4Matrix::Translate(const R3Vector& v) {
  // Row 3 is taken to be (0, 0, 0, 1), so only the translation column changes.
  for (int i = 0; i < 3; i++) m[i][3] += m[i][0] * v.X() + m[i][1] * v.Y() + m[i][2] * v.Z();
}

void R4Matrix::XTranslate(double t) { Translate(R3Vector(t, 0, 0)); }
void R4Matrix::YTranslate(double t) { Translate(R3Vector(0, t, 0)); }
void R4Matrix::ZTranslate(double t) { Translate(R3Vector(0, 0, t)); }
void R4Matrix::Translate(double t) { Translate(R3Vector(t, t, t)); }

void R4Matrix::Translate(int axis, double t) {
  switch (axis) {
    case 0:
      XTranslate(t);
      break;
    case 1:
      YTranslate(t);
      break;
    case 2:
      ZTranslate(t);
      break;
    default:
      RNWarning("Matrix translate along undefined axis");
      break;
  }
}

// Scales the columns, not the rows, so the factors act before the existing matrix and its
// translation column stays put.
void R4Matrix::Scale(const R3Vector& v) {
  for (int i = 0; i < 3; i++) {
    m[i][0] *= v.X();
    m[i][1] *= v.Y();
    m[i][2] *= v.Z();
  }
}

void R4Matrix::XScale(double s) { Scale(R3Vector(s, 1, 1)); }
void R4Matrix::YScale(double s) { Scale(R3Vector(1, s, 1)); }
void R4Matrix::ZScale(double s) { Scale(R3Vector(1, 1, s)); }
void R4Matrix::Scale(double s) { Scale(R3Vector(s, s, s)); }

void R4Matrix::Scale(int axis, double s) {
  switch (axis) {
    case 0:
      XScale(s);
      break;
    case 1:
      YScale(s);
      break;
    case 2:
      ZScale(s);
      break;
    default:
      RNWarning("Matrix scale along undefined axis");
      break;
  }
}

void R4Matrix::MultiplyBlock(const double e[3][3]) {
  for (int i = 0; i < 4; i++) {
    // The old row entries are saved first, since each new entry needs all three of them.
    double r0 = m[i][0], r1 = m[i][1], r2 = m[i][2];
    for (int j = 0; j < 3; j++) m[i][j] = r0 * e[0][j] + r1 * e[1][j] + r2 * e[2][j];
  }
}

// The columns of the block are the images of the axes: a quarter turn takes y to z here, z to x in
// YRotate and x to y in ZRotate.
void R4Matrix::XRotate(double a) {
  double c = std::cos(a), s = std::sin(a);
  const double e[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  MultiplyBlock(e);
}

void R4Matrix::YRotate(double a) {
  double c = std::cos(a), s = std::sin(a);
  const double e[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
  MultiplyBlock(e);
}

void R4Matrix::ZRotate(double a) {
  double c = std::cos(a), s = std::sin(a);
  const double e[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  MultiplyBlock(e);
}

void R4Matrix::Rotate(int axis, double a) {
  switch (axis) {
    case 0:
      XRotate(a);
      break;
    case 1:
      YRotate(a);
      break;
    case 2:
      ZRotate(a);
      break;
    default:
      RNWarning("Matrix rotation around undefined axis");
      break;
  }
}

void R4Matrix::Rotate(const R3Vector& axis, double a) {
  // c I + (1 - c) k k^T + s K, with K the cross-product matrix of k.
  double c = std::cos(a), s = std::sin(a), t = 1.0 - c;
  double x = axis.X(), y = axis.Y(), z = axis.Z();
  const double e[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                          {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                          {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
  MultiplyBlock(e);
}

// Unit axis of the rotation that turns from onto to. When the two are opposite
// their cross product vanishes; any axis perpendicular to from then gives a
// proper half turn, where the zero axis would give the point reflection -I.
R3Vector R3RotationAxis(const R3Vector& from, const R3Vector& to, double angle) {
  R3Vector axis = from % to;
  axis.Normalize();
  // Parallel vectors also have a zero product, so the angle tells the two cases apart. Parallel
  // ones keep the zero axis, which does no harm at angle 0, where the rotation block is the
  // identity.
  if (axis.X() == 0.0 && axis.Y() == 0.0 && axis.Z() == 0.0 && angle > RN_PI_OVER_TWO) {
    R3Vector other(0, 0, 0);
    // The axis along which from is smallest cannot be parallel to it, so the next product is not
    // zero. From (1, 0, 0) picks y and yields the axis (0, 0, 1).
    other[from.MinDimension()] = 1.0;
    axis = from % other;
    axis.Normalize();
  }
  return axis;
}

void R4Matrix::Rotate(const R3Vector& from, const R3Vector& to) {
  double angle = R3InteriorAngle(from, to);
  Rotate(R3RotationAxis(from, to, angle), angle);
}

// As each step multiplies on the right, the z rotation is the first to act on a point.
void R4Matrix::Rotate(const R3Vector& angles) {
  XRotate(angles.X());
  YRotate(angles.Y());
  ZRotate(angles.Z());
}
