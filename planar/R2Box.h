// An axis-aligned box of the plane given by its minimum and maximum corners; a
// solid shape. Empty when the minimum exceeds the maximum on some axis.
// R2null_box is the empty box whose union with a point within 1e6 of the origin is
// that point.
#ifndef SIGMESH_PLANAR_R2BOX_H
#define SIGMESH_PLANAR_R2BOX_H

#include "foundation/RNBasics.h"
#include "planar/R2Point.h"
#include "planar/R2Shape.h"
#include "planar/R2Vector.h"

class R2Circle;
class R2Transformation;

class R2Box : public R2Solid {
 public:
  // Leaves the corners undefined.
  R2Box() = default;
  constexpr R2Box(double xmin, double ymin, double xmax, double ymax)
      : minpt(xmin, ymin), maxpt(xmax, ymax) {}
  constexpr R2Box(const R2Point& min, const R2Point& max) : minpt(min), maxpt(max) {}
  // centre -+ the radii.
  constexpr R2Box(const R2Point& center, double xradius, double yradius)
      : minpt(center.X() - xradius, center.Y() - yradius),
        maxpt(center.X() + xradius, center.Y() + yradius) {}
  constexpr R2Box(const R2Box& box) : R2Solid(), minpt(box.minpt), maxpt(box.maxpt) {}
  R2Box& operator=(const R2Box& box) {
    minpt = box.minpt;
    maxpt = box.maxpt;
    return *this;
  }
  ~R2Box() override;

  const R2Point& Min() const { return minpt; }
  const R2Point& Max() const { return maxpt; }
  // Side 0 is the minimum, side 1 the maximum.
  double Coord(int side, int axis) const { return side ? maxpt[axis] : minpt[axis]; }
  double XMin() const { return minpt.X(); }
  double YMin() const { return minpt.Y(); }
  double XMax() const { return maxpt.X(); }
  double YMax() const { return maxpt.Y(); }
  double AxisLength(int axis) const { return maxpt[axis] - minpt[axis]; }
  double XLength() const { return maxpt.X() - minpt.X(); }
  double YLength() const { return maxpt.Y() - minpt.Y(); }
  R2Vector Diagonal() const { return maxpt - minpt; }
  bool IsEmpty() const { return minpt.X() > maxpt.X() || minpt.Y() > maxpt.Y(); }

  // -1 for an empty box, else the number of axes with minimum < maximum.
  int NDimensions() const;
  R2Point Centroid() const {
    return R2Point(0.5 * (minpt.X() + maxpt.X()), 0.5 * (minpt.Y() + maxpt.Y()));
  }
  double DiagonalLength() const { return R2Distance(minpt, maxpt); }
  // Bit 1 of the quadrant selects the x maximum and bit 0 the y maximum, as in
  // R2Vector::Quadrant; a quadrant outside 0 to 3 stops the program.
  R2Point Corner(int quadrant) const;
  // The maximum on each axis whose side is nonzero.
  R2Point Corner(int xside, int yside) const {
    return R2Point(xside ? maxpt.X() : minpt.X(), yside ? maxpt.Y() : minpt.Y());
  }
  // The quarter between the centroid and a corner: [centroid, max] on an axis whose
  // side is 1, [min, centroid] for any other side.
  R2Box Quadrant(int xside, int yside) const;
  // p clamped into the box axis by axis.
  R2Point ClosestPoint(const R2Point& p) const;
  // 0 (x) when the x extent is the larger, else 1: ties go to y.
  int LongestAxis() const { return XLength() > YLength() ? 0 : 1; }
  // 0 (x) when the y extent is the larger, else 1: ties go to y.
  int ShortestAxis() const { return YLength() > XLength() ? 0 : 1; }
  double LongestAxisLength() const { return AxisLength(LongestAxis()); }
  double ShortestAxisLength() const { return AxisLength(ShortestAxis()); }
  // True for an empty box; otherwise all four coordinates strictly between
  // -RN_INFINITY and RN_INFINITY.
  bool IsFinite() const;

  bool operator==(const R2Box& box) const { return minpt == box.minpt && maxpt == box.maxpt; }
  bool operator!=(const R2Box& box) const { return !(*this == box); }

  void Reset(const R2Point& min, const R2Point& max) {
    minpt = min;
    maxpt = max;
  }

  // Drawing belongs to the display code.
  void Draw(RNFlags flags) const override;
  // Both corners exactly equal.
  virtual bool IsPoint() const;
  // An empty box, or fewer than two axes with minimum < maximum.
  virtual bool IsLinear() const;
  virtual bool IsConvex() const;
  // x extent times y extent.
  virtual double Area() const;
  virtual const R2Shape& BShape() const;
  virtual R2Box BBox() const;
  // The centroid with half the diagonal as radius.
  virtual R2Circle BCircle() const;
  // Becomes R2null_box.
  virtual void Empty();
  virtual void Translate(const R2Vector& v);
  virtual void Union(const R2Point& p);
  // An empty box adds nothing.
  virtual void Union(const R2Box& box);
  // Grows to the circle's bounding box; an empty circle adds nothing.
  virtual void Union(const R2Circle& circle);
  // Shrinks to the overlap, which may be empty.
  virtual void Intersect(const R2Box& box);
  // The box becomes the bounding box of its four transformed corners; an empty box
  // stays as it is.
  virtual void Transform(const R2Transformation& transformation);

 private:
  R2Point minpt;
  R2Point maxpt;
};

extern const R2Box R2zero_box;
extern const R2Box R2unit_box;
extern const R2Box R2infinite_box;
extern const R2Box R2null_box;

#endif
