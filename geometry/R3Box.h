// An axis-aligned box given by its minimum and maximum corners; a solid shape.
// Empty when the minimum exceeds the maximum on some axis; R3null_box is the empty
// box whose union with any point is that point.
#ifndef SIGMESH_GEOMETRY_R3BOX_H
#define SIGMESH_GEOMETRY_R3BOX_H

#include "foundation/RNBasics.h"
#include "geometry/R3Point.h"
#include "geometry/R3Solid.h"
#include "geometry/R3Vector.h"

class R3Plane;
class R3Sphere;

class R3Box : public R3Solid {
 public:
  // Leaves the corners undefined.
  R3Box() = default;
  constexpr R3Box(double xmin, double ymin, double zmin, double xmax, double ymax, double zmax)
      : minpt(xmin, ymin, zmin), maxpt(xmax, ymax, zmax) {}
  constexpr R3Box(const R3Point& min, const R3Point& max) : minpt(min), maxpt(max) {}
  constexpr R3Box(const R3Box& box) : R3Solid(), minpt(box.minpt), maxpt(box.maxpt) {}
  R3Box& operator=(const R3Box& box) {
    minpt = box.minpt;
    maxpt = box.maxpt;
    return *this;
  }
  ~R3Box() override;

  const R3Point& Min() const { return minpt; }
  const R3Point& Max() const { return maxpt; }
  // Side 0 is the minimum, side 1 the maximum.
  double Coord(int side, int axis) const { return side ? maxpt[axis] : minpt[axis]; }
  double XMin() const { return minpt.X(); }
  double YMin() const { return minpt.Y(); }
  double ZMin() const { return minpt.Z(); }
  double XMax() const { return maxpt.X(); }
  double YMax() const { return maxpt.Y(); }
  double ZMax() const { return maxpt.Z(); }
  double AxisLength(int axis) const { return maxpt[axis] - minpt[axis]; }
  double XLength() const { return maxpt.X() - minpt.X(); }
  double YLength() const { return maxpt.Y() - minpt.Y(); }
  double ZLength() const { return maxpt.Z() - minpt.Z(); }
  R3Vector Diagonal() const { return maxpt - minpt; }
  bool IsEmpty() const {
    return minpt.X() > maxpt.X() || minpt.Y() > maxpt.Y() || minpt.Z() > maxpt.Z();
  }

  // -1 for an empty box, else the number of axes with minimum < maximum.
  int NDimensions() const;
  // The number of the two axes other than axis with maximum > minimum (side unused).
  int NDimensionsAlongSide(int side, int axis) const;
  // Ties go to the later axis.
  int LongestAxis() const;
  int ShortestAxis() const;
  double LongestAxisLength() const;
  double ShortestAxisLength() const;
  double DiagonalLength() const { return R3Distance(minpt, maxpt); }
  // Bit 2 of the octant selects the x maximum, bit 1 y, bit 0 z; an octant outside
  // 0 to 7 stops the program.
  R3Point Corner(int octant) const;
  // The maximum on each axis whose side is nonzero.
  R3Point Corner(int xside, int yside, int zside) const {
    return R3Point(xside ? maxpt.X() : minpt.X(), yside ? maxpt.Y() : minpt.Y(),
                   zside ? maxpt.Z() : minpt.Z());
  }
  // The eighth between the centroid and a corner ([centroid, max] where side is 1).
  R3Box Octant(int xside, int yside, int zside) const;
  // The box flattened onto one face; a side other than 0 or 1 returns a copy.
  R3Box Side(int side, int axis) const;
  // The plane of a face, its normal pointing out of the box.
  R3Plane Plane(int side, int axis) const;
  // p clamped into the box axis by axis.
  R3Point ClosestPoint(const R3Point& p) const;
  // False for an empty box.
  bool IsFinite() const;

  bool operator==(const R3Box& box) const { return minpt == box.minpt && maxpt == box.maxpt; }
  bool operator!=(const R3Box& box) const { return !(*this == box); }

  bool IsPoint() const override;
  bool IsLinear() const override;
  bool IsPlanar() const override;
  bool IsConvex() const override;
  RNInterval NFacets() const override;
  double Area() const override;
  double Volume() const override;
  R3Point Centroid() const override;
  const R3Shape& BShape() const override;
  R3Box BBox() const override;
  R3Sphere BSphere() const override;
  // The box becomes the bounding box of its eight transformed corners.
  void Transform(const R3Transformation& transformation) override;
  int ClassID() const override;
  const char* ClassName() const override;
  const RNClassType& ClassType() const override;
  static int CLASS_ID();
  static const char* CLASS_NAME();
  static const RNClassType& CLASS_TYPE();

  double Distance(const R3Point& point) const override;
  double Distance(const R3Line& line) const override;
  double Distance(const R3Ray& ray) const override;
  double Distance(const R3Span& span) const override;
  double Distance(const R3Plane& plane) const override;
  double Distance(const R3Halfspace& halfspace) const override;
  // Computed here: the length of the per-axis separations.
  double Distance(const R3Box& box) const override;
  double Distance(const R3Sphere& sphere) const override;
  double Distance(const R3Shape& shape) const override;
  double SignedDistance(const R3Plane& plane) const override;
  int Contains(const R3Point& point) const override;
  int Contains(const R3Line& line) const override;
  int Contains(const R3Ray& ray) const override;
  int Contains(const R3Span& span) const override;
  int Contains(const R3Plane& plane) const override;
  int Contains(const R3Halfspace& halfspace) const override;
  int Contains(const R3Box& box) const override;
  int Contains(const R3Sphere& sphere) const override;
  int Contains(const R3Shape& shape) const override;
  int Inside(const R3Point& point) const override;
  int Inside(const R3Line& line) const override;
  int Inside(const R3Ray& ray) const override;
  int Inside(const R3Span& span) const override;
  int Inside(const R3Plane& plane) const override;
  int Inside(const R3Halfspace& halfspace) const override;
  int Inside(const R3Box& box) const override;
  int Inside(const R3Sphere& sphere) const override;
  int Inside(const R3Shape& shape) const override;
  int Intersects(const R3Point& point) const override;
  int Intersects(const R3Line& line) const override;
  int Intersects(const R3Ray& ray, R3Point* hit_point = nullptr, R3Vector* hit_normal = nullptr,
                 double* hit_t = nullptr) const override;
  int Intersects(const R3Span& span) const override;
  int Intersects(const R3Plane& plane) const override;
  int Intersects(const R3Halfspace& halfspace) const override;
  int Intersects(const R3Box& box) const override;
  int Intersects(const R3Sphere& sphere) const override;
  int Intersects(const R3Shape& shape) const override;

  // Becomes R3null_box.
  virtual void Empty();
  // Scales the extent about the centroid by fraction (1 keeps, 2 doubles, 0
  // collapses); an empty box stays empty.
  virtual void Inflate(double fraction);
  virtual void Translate(const R3Vector& v);
  virtual void Union(const R3Point& p);
  // Unions with an empty box or sphere change nothing.
  virtual void Union(const R3Box& box);
  // Grows to the sphere's bounding box.
  virtual void Union(const R3Sphere& sphere);
  // Shrinks to the overlap, which may be empty.
  virtual void Intersect(const R3Box& box);
  virtual void Reset(const R3Point& min, const R3Point& max);

 private:
  R3Point minpt;
  R3Point maxpt;
};

extern const R3Box R3zero_box;
extern const R3Box R3unit_box;
extern const R3Box R3infinite_box;
extern const R3Box R3null_box;

// Box-to-point distance: the length of the per-axis excesses beyond the faces.
double R3BoxPointDistance(const R3Box& box, const R3Point& p);

#endif
