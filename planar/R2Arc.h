// A counter-clockwise arc of a circle from a start angle to a stop angle (radians);
// a curve. The start angle is kept in [0, 2 pi) and the stop angle in
// [start, start + 2 pi). An angle that is not finite becomes NaN, and so does the
// stop angle after such a start.
#ifndef SIGMESH_PLANAR_R2ARC_H
#define SIGMESH_PLANAR_R2ARC_H

#include <cmath>

#include "foundation/RNBasics.h"
#include "planar/R2Box.h"
#include "planar/R2Circle.h"
#include "planar/R2Point.h"
#include "planar/R2Shape.h"

class R2Transformation;

class R2Arc : public R2Curve {
 public:
  // Leaves the arc undefined.
  R2Arc() = default;
  R2Arc(const R2Point& center, double radius, double start_angle, double stop_angle);
  R2Arc(const R2Arc& arc)
      : R2Curve(), circle(arc.circle), start_angle(arc.start_angle), stop_angle(arc.stop_angle) {}
  R2Arc& operator=(const R2Arc& arc) {
    circle = arc.circle;
    start_angle = arc.start_angle;
    stop_angle = arc.stop_angle;
    return *this;
  }
  ~R2Arc() override;

  const R2Circle& Circle() const { return circle; }
  const R2Point& Center() const { return circle.Center(); }
  double Radius() const { return circle.Radius(); }
  double StartAngle() const { return start_angle; }
  double StopAngle() const { return stop_angle; }
  // stop - start, in [0, 2 pi).
  double SweepAngle() const { return stop_angle - start_angle; }
  // centre + radius (cos angle, sin angle).
  R2Point Point(double angle) const {
    return R2Point(Center().X() + Radius() * std::cos(angle),
                   Center().Y() + Radius() * std::sin(angle));
  }
  R2Point StartPoint() const { return Point(start_angle); }
  R2Point StopPoint() const { return Point(stop_angle); }
  // Whether the direction at angle (any number of turns) lies on the arc, ends
  // included.
  bool CoversAngle(double angle) const;

  // Drawing belongs to the display code.
  void Draw(RNFlags flags) const override;
  // The circle is a point or the two angles are equal.
  virtual bool IsPoint() const;
  virtual bool IsLinear() const;
  virtual bool IsConvex() const;
  // The centre of the circle.
  virtual R2Point Centroid() const;
  // The circle.
  virtual const R2Shape& BShape() const;
  // The end points and every extreme point of the circle along +-x and +-y that the
  // arc passes, on either of the two turns it may reach into.
  virtual R2Box BBox() const;
  virtual R2Circle BCircle() const;
  // Becomes R2null_arc.
  virtual void Empty();
  // The stop angle is brought into its range after the new start angle.
  virtual void SetStartAngle(double angle);
  virtual void SetStopAngle(double angle);
  virtual void Translate(const R2Vector& v);
  virtual void Reposition(const R2Point& p);
  virtual void Resize(double r);
  // Transforms the circle, then stops the program: arcs are not transformed.
  virtual void Transform(const R2Transformation& transformation);

 private:
  R2Circle circle;
  double start_angle;
  double stop_angle;
};

extern const R2Arc R2null_arc;
extern const R2Arc R2zero_arc;

#endif
