// An affine transformation held in a 4x4 matrix, with a mirrored bit that is
// carried through compositions and a lazily cached inverse. The grids map millions
// of samples through one affine, so the inverse is computed at most once per change.
#ifndef SIGMESH_GEOMETRY_R3AFFINE_H
#define SIGMESH_GEOMETRY_R3AFFINE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"
#include "geometry/R3Transformation.h"
#include "geometry/R3Vector.h"
#include "geometry/R4Matrix.h"

class R3Plane;

// Bits of R3Affine's flags.
inline constexpr unsigned long long R3_AFFINE_MIRRORED_FLAG = 0x1;
inline constexpr unsigned long long R3_AFFINE_INVERSE_VALID_FLAG = 0x2;

class R3Affine final : public R3Transformation {
 public:
  // Leaves the matrices undefined, flags 0.
  R3Affine() : flags(0) {}
  // The matrix is copied; mirrored when the int is nonzero; the inverse is not valid.
  constexpr R3Affine(const R4Matrix& forward, int mirrored)
      : matrix(forward), inverse(forward), flags(mirrored ? R3_AFFINE_MIRRORED_FLAG : 0) {}
  constexpr R3Affine(const R3Affine& affine) = default;
  R3Affine& operator=(const R3Affine& affine) = default;
  ~R3Affine() override;

  const R4Matrix& Matrix() const { return matrix; }
  // Computes and caches the inverse on the first call after a change.
  const R4Matrix& InverseMatrix() const {
    if (!(flags & R3_AFFINE_INVERSE_VALID_FLAG)) ComputeInverse();
    return inverse;
  }
  const RNFlags& Flags() const { return flags; }
  // The matrix is byte-for-byte the identity and the mirrored bit is clear.
  bool IsIdentity() const;

  bool IsMirrored() const override { return (flags & R3_AFFINE_MIRRORED_FLAG) != 0; }
  bool IsAffine() const override;
  bool IsIsotropic() const override;

  void Apply(R3Vector& vector) const override { vector = matrix * vector; }
  void Apply(R3Point& point) const override { point = matrix * point; }
  void Apply(R3Transformation& transformation) const override;
  // affine's matrix becomes affine's matrix times this one.
  void Apply(R3Affine& affine) const override;
  void ApplyInverse(R3Vector& vector) const override { vector = InverseMatrix() * vector; }
  void ApplyInverse(R3Point& point) const override { point = InverseMatrix() * point; }
  void ApplyInverse(R3Transformation& transformation) const override;
  void ApplyInverse(R3Affine& affine) const override;
  void ApplyInverseTranspose(R3Vector& vector) const override;
  void ApplyTranspose(R3Vector& vector) const override;

  // Becomes the identity (flags 0), then Transform(transformation).
  void Reset(const R3Transformation& transformation) override;
  void Transform(const R3Transformation& transformation) override;
  void InverseTransform(const R3Transformation& transformation) override;

  void Load() const override;
  void Draw() const override;
  void Push() const override;
  void Pop() const override;

  // Length of the image of a vector of length about 1 along (1, 1, 1).
  double ScaleFactor() const override;

  // The combined transformation applies affine first, then what this held before.
  void Transform(const R3Affine& affine);
  void InverseTransform(const R3Affine& affine);
  void Reset(const R4Matrix& matrix, int mirrored);

  // The matrix modifiers, each invalidating the cached inverse.
  void XTranslate(double t);
  void YTranslate(double t);
  void ZTranslate(double t);
  void Translate(int axis, double t);
  void Translate(const R3Vector& v);
  void Translate(double t);
  void XScale(double s);
  void YScale(double s);
  void ZScale(double s);
  void Scale(int axis, double s);
  void Scale(const R3Vector& v);
  void Scale(double s);
  void XRotate(double a);
  void YRotate(double a);
  void ZRotate(double a);
  void Rotate(int axis, double a);
  void Rotate(const R3Vector& axis, double a);
  void Rotate(const R3Vector& from, const R3Vector& to);
  void Rotate(const R3Vector& angles);
  // Scales the axis by -1 and toggles the mirrored bit.
  void Mirror(int axis);
  void XMirror() { Mirror(0); }
  void YMirror() { Mirror(1); }
  void ZMirror() { Mirror(2); }
  // Composes the reflection in the plane (unit normal expected).
  void Mirror(const R3Plane& plane);

 private:
  void ComputeInverse() const;
  void Changed() { flags &= ~R3_AFFINE_INVERSE_VALID_FLAG; }
  void ToggleMirrored() { flags ^= R3_AFFINE_MIRRORED_FLAG; }

  R4Matrix matrix;
  mutable R4Matrix inverse;
  mutable RNFlags flags;
};

extern const R3Affine R3null_affine;
extern const R3Affine R3identity_affine;

#endif
