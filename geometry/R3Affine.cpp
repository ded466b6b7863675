#include "geometry/R3Affine.h"

#include <cmath>

#include "geometry/R3Plane.h"

// Constant-initialized: built before any other start-up code can read them.
const R3Affine R3null_affine(R4null_matrix, 0);
const R3Affine R3identity_affine(R4identity_matrix, 0);

R3Affine::~R3Affine() = default;

// The inverse of an affine mapping whatever its world unit. The matrix inverse refuses
// determinants within a fixed bound, which a valid mapping of a large world (a scale of
// 1e-3 has determinant 1e-9) falls below, and its cofactors overflow for tiny worlds. The
// rows of the linear part are scaled by a power of two that brings the determinant near 1
// and the inverse's columns are scaled back: powers of two scale every product exactly, so
// the result has the bits the plain inverse would have if it had no bound. Matrices that
// are degenerate in shape, not just in unit (or not affine at all), take the plain inverse
// and its report.
static R4Matrix AffineInverse(const R4Matrix& m) {
  if (m[3][0] != 0 || m[3][1] != 0 || m[3][2] != 0 || m[3][3] != 1) return m.Inverse();
  double det = m.Determinant();
  double hadamard = 1;
  for (int c = 0; c < 3; c++)
    hadamard *= std::sqrt(m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c]);
  if (!std::isfinite(det) || !std::isfinite(hadamard) || !(std::fabs(det) > 1e-8 * hadamard))
    return m.Inverse();
  int exponent = 0;
  std::frexp(det, &exponent);
  int e = exponent / 3;
  R4Matrix scaled(m);
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) scaled[r][c] = std::ldexp(m[r][c], -e);
  R4Matrix inverse = scaled.Inverse();
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      if (c < 3) inverse[r][c] = std::ldexp(inverse[r][c], -e);
      // Entries beyond the double range either way: nothing better than the plain inverse.
      if (!std::isfinite(inverse[r][c])) return m.Inverse();
    }
  }
  return inverse;
}

void R3Affine::ComputeInverse() const {
  inverse = AffineInverse(matrix);
  flags |= R3_AFFINE_INVERSE_VALID_FLAG;
}

bool R3Affine::IsIdentity() const { return matrix.IsIdentity() && !IsMirrored(); }

bool R3Affine::IsAffine() const { return true; }

bool R3Affine::IsIsotropic() const { return matrix.IsIsotropic(); }

void R3Affine::Apply(R3Transformation& transformation) const { transformation.Transform(*this); }

void R3Affine::Apply(R3Affine& affine) const {
  affine.matrix = affine.matrix * matrix;
  if (IsMirrored()) affine.ToggleMirrored();
  affine.Changed();
}

void R3Affine::ApplyInverse(R3Transformation& transformation) const {
  transformation.InverseTransform(*this);
}

void R3Affine::ApplyInverse(R3Affine& affine) const { affine.InverseTransform(*this); }

void R3Affine::ApplyInverseTranspose(R3Vector& v) const {
  const R4Matrix& a = InverseMatrix();
  v = R3Vector(a[0][0] * v.X() + a[1][0] * v.Y() + a[2][0] * v.Z(),
               a[0][1] * v.X() + a[1][1] * v.Y() + a[2][1] * v.Z(),
               a[0][2] * v.X() + a[1][2] * v.Y() + a[2][2] * v.Z());
}

void R3Affine::ApplyTranspose(R3Vector& v) const {
  const R4Matrix& a = matrix;
  v = R3Vector(a[0][0] * v.X() + a[1][0] * v.Y() + a[2][0] * v.Z(),
               a[0][1] * v.X() + a[1][1] * v.Y() + a[2][1] * v.Z(),
               a[0][2] * v.X() + a[1][2] * v.Y() + a[2][2] * v.Z());
}

void R3Affine::Reset(const R3Transformation& transformation) {
  matrix = R4identity_matrix;
  flags = 0;
  Transform(transformation);
}

void R3Affine::Transform(const R3Transformation& transformation) { transformation.Apply(*this); }

void R3Affine::InverseTransform(const R3Transformation& transformation) {
  transformation.ApplyInverse(*this);
}

// Drawing belongs to the display code; a build without it has nothing to do.
void R3Affine::Load() const {}
void R3Affine::Draw() const {}
void R3Affine::Push() const {}
void R3Affine::Pop() const {}

double R3Affine::ScaleFactor() const {
  R3Vector v(0.57735027, 0.57735027, 0.57735027);
  Apply(v);
  return v.Length();
}

void R3Affine::Transform(const R3Affine& affine) {
  matrix = matrix * affine.matrix;
  if (affine.IsMirrored()) ToggleMirrored();
  Changed();
}

void R3Affine::InverseTransform(const R3Affine& affine) {
  // Read the other's inverse first: affine may be this very object.
  R4Matrix other = affine.InverseMatrix();
  bool mirrored = affine.IsMirrored();
  matrix = matrix * other;
  if (mirrored) ToggleMirrored();
  Changed();
}

void R3Affine::Reset(const R4Matrix& m, int mirrored) {
  matrix = m;
  flags = mirrored ? R3_AFFINE_MIRRORED_FLAG : 0;
}

void R3Affine::XTranslate(double t) {
  matrix.XTranslate(t);
  Changed();
}
void R3Affine::YTranslate(double t) {
  matrix.YTranslate(t);
  Changed();
}
void R3Affine::ZTranslate(double t) {
  matrix.ZTranslate(t);
  Changed();
}
void R3Affine::Translate(int axis, double t) {
  matrix.Translate(axis, t);
  Changed();
}
void R3Affine::Translate(const R3Vector& v) {
  matrix.Translate(v);
  Changed();
}
void R3Affine::Translate(double t) {
  matrix.Translate(t);
  Changed();
}
void R3Affine::XScale(double s) {
  matrix.XScale(s);
  Changed();
}
void R3Affine::YScale(double s) {
  matrix.YScale(s);
  Changed();
}
void R3Affine::ZScale(double s) {
  matrix.ZScale(s);
  Changed();
}
void R3Affine::Scale(int axis, double s) {
  matrix.Scale(axis, s);
  Changed();
}
void R3Affine::Scale(const R3Vector& v) {
  matrix.Scale(v);
  Changed();
}
void R3Affine::Scale(double s) {
  matrix.Scale(s);
  Changed();
}
void R3Affine::XRotate(double a) {
  matrix.XRotate(a);
  Changed();
}
void R3Affine::YRotate(double a) {
  matrix.YRotate(a);
  Changed();
}
void R3Affine::ZRotate(double a) {
  matrix.ZRotate(a);
  Changed();
}
void R3Affine::Rotate(int axis, double a) {
  matrix.Rotate(axis, a);
  Changed();
}
void R3Affine::Rotate(const R3Vector& axis, double a) {
  matrix.Rotate(axis, a);
  Changed();
}
void R3Affine::Rotate(const R3Vector& from, const R3Vector& to) {
  matrix.Rotate(from, to);
  Changed();
}
void R3Affine::Rotate(const R3Vector& angles) {
  matrix.Rotate(angles);
  Changed();
}

void R3Affine::Mirror(int axis) {
  if (axis < 0 || axis > 2) {
    // Scale reports the bad axis; the mirrored bit must not flip for a no-op.
    matrix.Scale(axis, -1.0);
    return;
  }
  matrix.Scale(axis, -1.0);
  ToggleMirrored();
  Changed();
}

void R3Affine::Mirror(const R3Plane& plane) {
  // Move the plane to the origin, turn its normal onto the coordinate axis it is
  // farthest from, flip that axis, and undo the turn and the move.
  const R3Vector& n = plane.Normal();
  R3Vector q = n * plane.D();
  int k = n.MinDimension();
  R3Vector axis(0, 0, 0);
  axis[k] = 1.0;
  R3Vector r = n % axis;
  double length = r.Length();
  if (length >= -RN_EPSILON && length <= RN_EPSILON) return;
  r /= length;
  double theta = R3InteriorAngle(n, axis);
  Translate(-q);
  Rotate(r, -theta);
  Mirror(k);
  Rotate(r, theta);
  Translate(q);
}
