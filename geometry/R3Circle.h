// A disc in space: a centre, a radius and the supporting plane through the centre,
// whose normal is the circle's normal. A negative radius is the empty circle.
#ifndef SIGMESH_GEOMETRY_R3CIRCLE_H
#define SIGMESH_GEOMETRY_R3CIRCLE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Plane.h"
#include "geometry/R3Point.h"
#include "geometry/R3Surface.h"
#include "geometry/R3Vector.h"

class R3Circle : public R3Surface {
 public:
  // Leaves centre, radius and plane undefined.
  R3Circle() = default;
  // The plane through the centre with the normal as given (not normalized).
  R3Circle(const R3Point& centre, double r, const R3Vector& normal)
      : center(centre), radius(r), plane(centre, normal) {}
  // Through three points: stops with "Not Implemented".
  R3Circle(const R3Point& point1, const R3Point& point2, const R3Point& point3);
  R3Circle(const R3Circle& circle)
      : R3Surface(), center(circle.center), radius(circle.radius), plane(circle.plane) {}
  R3Circle& operator=(const R3Circle& circle) {
    center = circle.center;
    radius = circle.radius;
    plane = circle.plane;
    return *this;
  }
  ~R3Circle() override;

  const R3Point& Center() const { return center; }
  double Radius() const { return radius; }
  const R3Plane& Plane() const { return plane; }
  const R3Vector& Normal() const { return plane.Normal(); }
  // A negative radius.
  bool IsEmpty() const { return radius < 0.0; }
  // How far the disc reaches from its centre along a direction: the radius times
  // the sine of the angle between the direction and the normal.
  double Reach(const R3Vector& direction) const;

  bool operator==(const R3Circle& c) const {
    return center == c.center && radius == c.radius && plane == c.plane;
  }
  bool operator!=(const R3Circle& c) const { return !(*this == c); }

  // The radius is exactly 0.
  bool IsPoint() const override;
  bool IsLinear() const override;
  bool IsPlanar() const override;
  bool IsConvex() const override;
  RNInterval NFacets() const override;
  double Length() const override;
  double Area() const override;
  R3Point Centroid() const override;
  const R3Shape& BShape() const override;
  // Centre +- radius on all three axes.
  R3Box BBox() const override;
  R3Sphere BSphere() const override;
  // Centre and plane transformed, radius scaled by ScaleFactor(); a transformation
  // that is not isotropic is reported.
  void Transform(const R3Transformation& transformation) override;
  int ClassID() const override;
  const char* ClassName() const override;
  const RNClassType& ClassType() const override;
  static int CLASS_ID();
  static const char* CLASS_NAME();
  static const RNClassType& CLASS_TYPE();

  // The relations a circle answers; the others stop with "Not implemented".
  using R3Surface::Inside;
  using R3Surface::Intersects;
  int Intersects(const R3Ray& ray, R3Point* hit_point = nullptr, R3Vector* hit_normal = nullptr,
                 double* hit_t = nullptr) const override;
  int Intersects(const R3Halfspace& halfspace) const override;
  int Inside(const R3Halfspace& halfspace) const override;

  // Negates normal and plane offset.
  virtual void Flip();
  virtual void Reposition(const R3Point& center);
  virtual void Translate(const R3Vector& v);
  // The plane through the centre with the new normal.
  virtual void Align(const R3Vector& normal);
  virtual void Resize(double radius);
  virtual void Reset(const R3Point& center, double radius, const R3Vector& normal);

 private:
  R3Point center;
  double radius;
  R3Plane plane;
};

extern const R3Circle R3null_circle;
extern const R3Circle R3zero_circle;
extern const R3Circle R3unit_circle;
extern const R3Circle R3infinite_circle;

// Outline samples for drawing: angle i 2 pi / 32, the point (cos, sin, 0) and its
// texture coordinates ((x + 1) / 2, (y + 1) / 2); filled before main runs.
inline constexpr int R3circle_npoints = 32;
extern double R3circle_angles[R3circle_npoints];
extern R3Point R3circle_points[R3circle_npoints];
extern double R3circle_texcoords[R3circle_npoints][2];

// Fills the outline tables; returns 1. The matching stop does nothing.
int R3InitCircle();
void R3StopCircle();

#endif
