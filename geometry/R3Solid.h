// A shape that encloses volume; answers its kind and otherwise the base behaviour.
#ifndef SIGMESH_GEOMETRY_R3SOLID_H
#define SIGMESH_GEOMETRY_R3SOLID_H

#include "geometry/R3Shape.h"

class R3Solid : public R3Shape {
 public:
  constexpr R3Solid() = default;
  ~R3Solid() override;
  bool IsSolid() const override;

 protected:
  constexpr R3Solid(const R3Solid&) = default;
  R3Solid& operator=(const R3Solid&) = default;
};

#endif
