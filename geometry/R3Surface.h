// A shape without volume; answers its kind and otherwise the base behaviour.
#ifndef SIGMESH_GEOMETRY_R3SURFACE_H
#define SIGMESH_GEOMETRY_R3SURFACE_H

#include "geometry/R3Shape.h"

class R3Surface : public R3Shape {
 public:
  constexpr R3Surface() = default;
  ~R3Surface() override;
  bool IsSurface() const override;

 protected:
  constexpr R3Surface(const R3Surface&) = default;
  R3Surface& operator=(const R3Surface&) = default;
};

#endif
