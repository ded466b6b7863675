// The root of the planar shapes. Unlike the 3D shapes it carries no relations: the
// planar relations are free functions on the concrete kinds. Drawing is its only
// virtual operation.
#ifndef SIGMESH_PLANAR_R2SHAPE_H
#define SIGMESH_PLANAR_R2SHAPE_H

#include "foundation/RNBasics.h"

// Flags of the drawing operations.
inline constexpr RNFlag R2_NULL_DRAW_FLAGS = 0;
inline constexpr RNFlag R2_EDGES_DRAW_FLAG = 1;
inline constexpr RNFlag R2_SURFACES_DRAW_FLAG = 2;
inline constexpr RNFlag R2_EVERYTHING_DRAW_FLAGS = 4095;
inline constexpr RNFlag R2_DEFAULT_DRAW_FLAGS = 4095;

class R2Shape {
 public:
  constexpr R2Shape() = default;
  virtual ~R2Shape();

  virtual void Draw(RNFlags flags) const = 0;

 protected:
  constexpr R2Shape(const R2Shape&) = default;
  R2Shape& operator=(const R2Shape&) = default;
};

// A shape that encloses area.
class R2Solid : public R2Shape {
 public:
  constexpr R2Solid() = default;
  ~R2Solid() override;
  bool IsSolid() const { return true; }

 protected:
  constexpr R2Solid(const R2Solid&) = default;
  R2Solid& operator=(const R2Solid&) = default;
};

// A shape that is a curve.
class R2Curve : public R2Shape {
 public:
  constexpr R2Curve() = default;
  ~R2Curve() override;
  bool IsCurve() const { return true; }

 protected:
  constexpr R2Curve(const R2Curve&) = default;
  R2Curve& operator=(const R2Curve&) = default;
};

#endif
