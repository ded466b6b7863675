// The interface every bounded 3D object answers: its kind, measures, bounds,
// transformation and its distance, containment and intersection relations with the
// primitive kinds. The base answers "no" to the kind questions and stops the process
// for what a concrete shape must supply.
#ifndef SIGMESH_GEOMETRY_R3SHAPE_H
#define SIGMESH_GEOMETRY_R3SHAPE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"

class R3Line;
class R3Ray;
class R3Span;
class R3Plane;
class R3Halfspace;
class R3Box;
class R3Sphere;
class R3Transformation;

class R3Shape {
 public:
  constexpr R3Shape() = default;
  virtual ~R3Shape();

  virtual bool IsPoint() const;
  virtual bool IsCurve() const;
  virtual bool IsLinear() const;
  virtual bool IsSurface() const;
  virtual bool IsPlanar() const;
  virtual bool IsSolid() const;
  virtual bool IsConvex() const;
  // Number of facets a drawing of the shape uses, as a range.
  virtual RNInterval NFacets() const;
  virtual double Length() const;
  virtual double Area() const;
  virtual double Volume() const;
  // The base answers the centroid of BBox().
  virtual R3Point Centroid() const;
  // The simplest shape that bounds this one; concrete shapes must supply it.
  virtual const R3Shape& BShape() const;
  virtual R3Box BBox() const;
  virtual R3Sphere BSphere() const;
  virtual void Transform(const R3Transformation& transformation);
  virtual void Draw(RNFlags flags) const;
  virtual void Outline(RNFlags flags) const;

  virtual int ClassID() const;
  virtual const char* ClassName() const;
  virtual const RNClassType& ClassType() const;
  static int CLASS_ID();
  static const char* CLASS_NAME();
  static const RNClassType& CLASS_TYPE();

  // Relations; a concrete shape answers them through the free R3Distance,
  // R3SignedDistance, R3Contains and R3Intersects functions.
  virtual double Distance(const R3Point& point) const;
  virtual double Distance(const R3Line& line) const;
  virtual double Distance(const R3Ray& ray) const;
  virtual double Distance(const R3Span& span) const;
  virtual double Distance(const R3Plane& plane) const;
  virtual double Distance(const R3Halfspace& halfspace) const;
  virtual double Distance(const R3Box& box) const;
  virtual double Distance(const R3Sphere& sphere) const;
  virtual double Distance(const R3Shape& shape) const;
  virtual double SignedDistance(const R3Plane& plane) const;

  // Nonzero when this shape contains the argument.
  virtual int Contains(const R3Point& point) const;
  virtual int Contains(const R3Line& line) const;
  virtual int Contains(const R3Ray& ray) const;
  virtual int Contains(const R3Span& span) const;
  virtual int Contains(const R3Plane& plane) const;
  virtual int Contains(const R3Halfspace& halfspace) const;
  virtual int Contains(const R3Box& box) const;
  virtual int Contains(const R3Sphere& sphere) const;
  virtual int Contains(const R3Shape& shape) const;

  // Nonzero when the argument contains this shape.
  virtual int Inside(const R3Point& point) const;
  virtual int Inside(const R3Line& line) const;
  virtual int Inside(const R3Ray& ray) const;
  virtual int Inside(const R3Span& span) const;
  virtual int Inside(const R3Plane& plane) const;
  virtual int Inside(const R3Halfspace& halfspace) const;
  virtual int Inside(const R3Box& box) const;
  virtual int Inside(const R3Sphere& sphere) const;
  virtual int Inside(const R3Shape& shape) const;

  // Nonzero when the two meet; the ray form returns the intersection code and fills
  // each output whose pointer is not null.
  virtual int Intersects(const R3Point& point) const;
  virtual int Intersects(const R3Line& line) const;
  virtual int Intersects(const R3Ray& ray, R3Point* hit_point = nullptr,
                         R3Vector* hit_normal = nullptr, double* hit_t = nullptr) const;
  virtual int Intersects(const R3Span& span) const;
  virtual int Intersects(const R3Plane& plane) const;
  virtual int Intersects(const R3Halfspace& halfspace) const;
  virtual int Intersects(const R3Box& box) const;
  virtual int Intersects(const R3Sphere& sphere) const;
  virtual int Intersects(const R3Shape& shape) const;

 protected:
  constexpr R3Shape(const R3Shape&) = default;
  R3Shape& operator=(const R3Shape&) = default;
};

#endif
