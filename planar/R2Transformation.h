// The interface through which planar points, vectors, shapes and other
// transformations are transformed. Concrete transformations dispatch the composing
// forms to each other, so Transform and Apply of two kinds meet in one place.
#ifndef SIGMESH_PLANAR_R2TRANSFORMATION_H
#define SIGMESH_PLANAR_R2TRANSFORMATION_H

#include "foundation/RNBasics.h"

class R2Point;
class R2Vector;
class R2Affine;

class R2Transformation {
 public:
  constexpr R2Transformation() = default;
  virtual ~R2Transformation();

  // All false in the base.
  virtual bool IsMirrored() const;
  virtual bool IsLinear() const;
  virtual bool IsAffine() const;
  virtual bool IsIsotropic() const;

  virtual void Apply(R2Vector& vector) const = 0;
  virtual void Apply(R2Point& point) const = 0;
  // The argument composes this transformation (argument.Transform(*this)).
  virtual void Apply(R2Transformation& transformation) const = 0;
  virtual void Apply(R2Affine& affine) const = 0;
  virtual void ApplyInverse(R2Vector& vector) const = 0;
  virtual void ApplyInverse(R2Point& point) const = 0;
  virtual void ApplyInverse(R2Transformation& transformation) const = 0;
  virtual void ApplyInverse(R2Affine& affine) const = 0;

  virtual void Reset(const R2Transformation& transformation) = 0;
  virtual void Transform(const R2Transformation& transformation) = 0;
  virtual void InverseTransform(const R2Transformation& transformation) = 0;

  // Drawing.
  virtual void Load() const = 0;
  virtual void Draw() const = 0;
  virtual void Push() const = 0;
  virtual void Pop() const = 0;

 protected:
  constexpr R2Transformation(const R2Transformation&) = default;
  R2Transformation& operator=(const R2Transformation&) = default;
};

#endif
