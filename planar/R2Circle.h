// A disc of the plane given by its centre and radius; a solid shape. A negative
// radius is the empty circle.
#ifndef SIGMESH_PLANAR_R2CIRCLE_H
#define SIGMESH_PLANAR_R2CIRCLE_H

#include "foundation/RNBasics.h"
#include "planar/R2Box.h"
#include "planar/R2Point.h"
#include "planar/R2Shape.h"

class R2Transformation;

class R2Circle : public R2Solid {
 public:
  // Leaves centre and radius undefined.
  R2Circle() = default;
  constexpr R2Circle(const R2Point& centre, double r) : center(centre), radius(r) {}
  constexpr R2Circle(const R2Circle& circle)
      : R2Solid(), center(circle.center), radius(circle.radius) {}
  R2Circle& operator=(const R2Circle& circle) {
    center = circle.center;
    radius = circle.radius;
    return *this;
  }
  ~R2Circle() override;

  const R2Point& Center() const { return center; }
  double Radius() const { return radius; }
  // A negative radius.
  bool IsEmpty() const { return radius < 0.0; }

  bool operator==(const R2Circle& c) const { return center == c.center && radius == c.radius; }
  bool operator!=(const R2Circle& c) const { return !(*this == c); }

  // Drawing belongs to the display code.
  void Draw(RNFlags flags) const override;
  // The radius is 0 within RN_EPSILON.
  virtual bool IsPoint() const;
  virtual bool IsLinear() const;
  virtual bool IsConvex() const;
  virtual double Area() const;
  virtual R2Point Centroid() const;
  virtual const R2Shape& BShape() const;
  // Centre -+ radius on both axes.
  virtual R2Box BBox() const;
  virtual R2Circle BCircle() const;
  // Becomes R2null_circle.
  virtual void Empty();
  virtual void Translate(const R2Vector& v);
  virtual void Reposition(const R2Point& p);
  virtual void Resize(double r);
  // The centre moves as a point; the radius scales by the length of the image of
  // (1, 1) over 1.4142136. A transformation that is not isotropic is reported.
  virtual void Transform(const R2Transformation& transformation);

 private:
  R2Point center;
  double radius;
};

extern const R2Circle R2null_circle;
extern const R2Circle R2zero_circle;
extern const R2Circle R2unit_circle;
extern const R2Circle R2infinite_circle;

// Outline samples for drawing: angle k 2 pi / 32 and the point (cos, sin) of the
// unit circle; filled before main runs.
inline constexpr int R2circle_npoints = 32;
extern double R2circle_angles[R2circle_npoints];
extern R2Point R2circle_points[R2circle_npoints];

// Fills the outline tables; returns 1. The matching stop does nothing.
int R2InitCircle();
void R2StopCircle();

#endif
