#include "planar/R2Affine.h"

#include <cmath>

// Constant-initialized: built before any other start-up code can read them.
const R2Affine R2null_affine(R3null_matrix, 0);
const R2Affine R2identity_affine(R3identity_matrix, 0);

R2Affine::~R2Affine() = default;

// The matrix inverse refuses determinants within a fixed bound, which a valid mapping
// of a large world (a scale of 1e-5 has determinant 1e-10) falls below, and its
// cofactors overflow for tiny worlds. Rows 0 and 1 are scaled by a power of two that
// brings the determinant near 1 and columns 0 and 1 of the inverse are scaled back:
// powers of two scale every product exactly. Matrices degenerate in shape, not just in
// unit (or not affine at all), take the plain inverse and its report.
R3Matrix R2Affine::InverseMatrix() const {
  const R3Matrix& m = matrix;
  if (m[2][0] != 0 || m[2][1] != 0 || m[2][2] != 1) return m.Inverse();
  double det = m.Determinant();
  double hadamard = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]) *
                    std::sqrt(m[0][1] * m[0][1] + m[1][1] * m[1][1]);
  if (!std::isfinite(det) || !std::isfinite(hadamard) || !(std::fabs(det) > 1e-8 * hadamard))
    return m.Inverse();
  int exponent = 0;
  std::frexp(det, &exponent);
  int e = exponent / 2;
  R3Matrix scaled(m);
  for (int r = 0; r < 2; r++)
    for (int c = 0; c < 3; c++) scaled[r][c] = std::ldexp(m[r][c], -e);
  R3Matrix inverse = scaled.Inverse();
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 3; c++) {
      if (c < 2) inverse[r][c] = std::ldexp(inverse[r][c], -e);
      if (!std::isfinite(inverse[r][c])) return m.Inverse();
    }
  }
  return inverse;
}

bool R2Affine::IsAffine() const { return true; }

bool R2Affine::IsIsotropic() const {
  // Columns of equal length at right angles, within a relative tolerance: a chain of
  // rotations and uniform scales leaves differences of a few ulps.
  const R3Matrix& m = matrix;
  double l0 = m[0][0] * m[0][0] + m[1][0] * m[1][0];
  double l1 = m[0][1] * m[0][1] + m[1][1] * m[1][1];
  double dot = m[0][0] * m[0][1] + m[1][0] * m[1][1];
  double bound = RN_EPSILON * (l0 > l1 ? l0 : l1);
  return std::fabs(l0 - l1) <= bound && std::fabs(dot) <= bound;
}

void R2Affine::Apply(R2Transformation& transformation) const { transformation.Transform(*this); }

void R2Affine::Apply(R2Affine& affine) const { affine.Transform(*this); }

void R2Affine::ApplyInverse(R2Vector& vector) const { vector = InverseMatrix() * vector; }

void R2Affine::ApplyInverse(R2Point& point) const { point = InverseMatrix() * point; }

void R2Affine::ApplyInverse(R2Transformation& transformation) const {
  transformation.InverseTransform(*this);
}

void R2Affine::ApplyInverse(R2Affine& affine) const { affine.InverseTransform(*this); }

void R2Affine::Reset(const R2Transformation& transformation) {
  matrix = R3identity_matrix;
  mirrored = 0;
  Transform(transformation);
}

void R2Affine::Transform(const R2Transformation& transformation) { transformation.Apply(*this); }

void R2Affine::InverseTransform(const R2Transformation& transformation) {
  transformation.ApplyInverse(*this);
}

// Drawing belongs to the display code; a build without it has nothing to do.
void R2Affine::Load() const {}
void R2Affine::Draw() const {}
void R2Affine::Push() const {}
void R2Affine::Pop() const {}

double R2Affine::ScaleFactor() const {
  R2Vector v(0.707106781186, 0.707106781186);
  Apply(v);
  return v.Length();
}

void R2Affine::Transform(const R2Affine& affine) {
  matrix = matrix * affine.matrix;
  if (affine.mirrored) mirrored = !mirrored;
}

void R2Affine::InverseTransform(const R2Affine& affine) {
  // Read the other's inverse first: affine may be this very object.
  R3Matrix other = affine.InverseMatrix();
  int other_mirrored = affine.mirrored;
  matrix = matrix * other;
  if (other_mirrored) mirrored = !mirrored;
}

void R2Affine::Reset(const R3Matrix& m, int is_mirrored) {
  matrix = m;
  mirrored = is_mirrored ? 1 : 0;
}

void R2Affine::Mirror(int axis) {
  // Scale reports a bad axis; the flag must not flip for a no-op.
  matrix.Scale(axis, -1.0);
  if (axis == 0 || axis == 1) mirrored = !mirrored;
}
