// The interface through which points, vectors, shapes and other transformations
// are transformed. Concrete transformations dispatch the composing forms to each
// other, so Transform and Apply of two kinds meet in one place.
#ifndef SIGMESH_GEOMETRY_R3TRANSFORMATION_H
#define SIGMESH_GEOMETRY_R3TRANSFORMATION_H

#include "foundation/RNBasics.h"

class R3Point;
class R3Vector;
class R3Affine;

class R3Transformation {
 public:
  constexpr R3Transformation() = default;
  virtual ~R3Transformation();

  virtual bool IsMirrored() const;
  virtual bool IsLinear() const;
  virtual bool IsAffine() const;
  virtual bool IsIsotropic() const;

  virtual void Apply(R3Vector& vector) const = 0;
  virtual void Apply(R3Point& point) const = 0;
  // The argument composes this transformation (argument.Transform(*this)).
  virtual void Apply(R3Transformation& transformation) const = 0;
  virtual void Apply(R3Affine& affine) const = 0;
  virtual void ApplyInverse(R3Vector& vector) const = 0;
  virtual void ApplyInverse(R3Point& point) const = 0;
  virtual void ApplyInverse(R3Transformation& transformation) const = 0;
  virtual void ApplyInverse(R3Affine& affine) const = 0;
  // The mapping for surface normals.
  virtual void ApplyInverseTranspose(R3Vector& vector) const = 0;
  virtual void ApplyTranspose(R3Vector& vector) const = 0;

  virtual void Reset(const R3Transformation& transformation) = 0;
  virtual void Transform(const R3Transformation& transformation) = 0;
  virtual void InverseTransform(const R3Transformation& transformation) = 0;

  // Drawing.
  virtual void Load() const = 0;
  virtual void Draw() const = 0;
  virtual void Push() const = 0;
  virtual void Pop() const = 0;

  // Factor by which the transformation scales lengths.
  virtual double ScaleFactor() const;

 protected:
  constexpr R3Transformation(const R3Transformation&) = default;
  R3Transformation& operator=(const R3Transformation&) = default;
};

#endif
