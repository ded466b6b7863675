// An affine transformation of the plane held in a 3x3 matrix acting on (x, y, 1),
// with a mirrored flag carried through compositions. No inverse is kept: every
// inverse application inverts the matrix anew.
#ifndef SIGMESH_PLANAR_R2AFFINE_H
#define SIGMESH_PLANAR_R2AFFINE_H

#include "foundation/RNBasics.h"
#include "planar/R2Point.h"
#include "planar/R2Transformation.h"
#include "planar/R2Vector.h"
#include "planar/R3Matrix.h"

class R2Affine final : public R2Transformation {
 public:
  // Leaves the matrix undefined, not mirrored.
  R2Affine() : mirrored(0) {}
  // Mirrored when the int is nonzero.
  constexpr R2Affine(const R3Matrix& forward, int is_mirrored)
      : matrix(forward), mirrored(is_mirrored ? 1 : 0) {}
  constexpr R2Affine(const R2Affine& affine) = default;
  R2Affine& operator=(const R2Affine& affine) = default;
  ~R2Affine() override;

  const R3Matrix& Matrix() const { return matrix; }
  // The inverse of an affine matrix whatever its world unit; a singular matrix is
  // reported and returned as it is.
  R3Matrix InverseMatrix() const;
  // The matrix is byte-for-byte the identity and the mirrored flag is clear.
  bool IsIdentity() const { return matrix.IsIdentity() && !mirrored; }

  bool IsMirrored() const override { return mirrored != 0; }
  bool IsAffine() const override;
  // The linear part is a rotation or reflection times a uniform scale, within a
  // relative RN_EPSILON.
  bool IsIsotropic() const override;

  void Apply(R2Vector& vector) const override { vector = matrix * vector; }
  void Apply(R2Point& point) const override { point = matrix * point; }
  void Apply(R2Transformation& transformation) const override;
  // affine's matrix becomes affine's matrix times this one.
  void Apply(R2Affine& affine) const override;
  void ApplyInverse(R2Vector& vector) const override;
  void ApplyInverse(R2Point& point) const override;
  void ApplyInverse(R2Transformation& transformation) const override;
  // affine's matrix becomes affine's matrix times this one's inverse.
  void ApplyInverse(R2Affine& affine) const override;

  // Becomes the identity (not mirrored), then Transform(transformation).
  void Reset(const R2Transformation& transformation) override;
  void Transform(const R2Transformation& transformation) override;
  void InverseTransform(const R2Transformation& transformation) override;

  void Load() const override;
  void Draw() const override;
  void Push() const override;
  void Pop() const override;

  // Length of the image of (0.707106781186, 0.707106781186).
  double ScaleFactor() const;

  // The combined transformation applies affine first, then what this held before.
  void Transform(const R2Affine& affine);
  void InverseTransform(const R2Affine& affine);
  void Reset(const R3Matrix& matrix, int mirrored);

  // The matrix modifiers, composed on the right.
  void XTranslate(double t) { matrix.XTranslate(t); }
  void YTranslate(double t) { matrix.YTranslate(t); }
  void Translate(const R2Vector& v) { matrix.Translate(v); }
  void XScale(double s) { matrix.XScale(s); }
  void YScale(double s) { matrix.YScale(s); }
  void Scale(const R2Vector& v) { matrix.Scale(v); }
  void Scale(double s) { matrix.Scale(s); }
  // Counter-clockwise by a radians about the origin.
  void Rotate(double a) { matrix.Rotate(a); }
  // Scales the axis (0 or 1) by -1 and toggles the mirrored flag; any other axis is
  // reported and changes nothing.
  void Mirror(int axis);
  void XMirror() { Mirror(0); }
  void YMirror() { Mirror(1); }

 private:
  R3Matrix matrix;
  int mirrored;
};

extern const R2Affine R2null_affine;
extern const R2Affine R2identity_affine;

#endif
