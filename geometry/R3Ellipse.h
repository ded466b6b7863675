// An ellipse in the plane of the first two axes of a coordinate system, centred
// at its origin, with a radius along each of those axes; a surface shape. Keeps
// its bounding box, refreshed whenever the system or the radii change.
#ifndef SIGMESH_GEOMETRY_R3ELLIPSE_H
#define SIGMESH_GEOMETRY_R3ELLIPSE_H

#include "foundation/RNBasics.h"
#include "geometry/R3Box.h"
#include "geometry/R3CoordSystem.h"
#include "geometry/R3Surface.h"
// Only the inline value type: the radii are a planar pair.
#include "planar/R2Vector.h"

class R3Ellipse : public R3Surface {
 public:
  // Leaves system, radii and box undefined.
  R3Ellipse() = default;
  R3Ellipse(const R3CoordSystem& cs, const R2Vector& radii);
  R3Ellipse(const R3Ellipse& ellipse)
      : R3Surface(), cs(ellipse.cs), radii(ellipse.radii), bbox(ellipse.bbox) {}
  R3Ellipse& operator=(const R3Ellipse& ellipse) {
    cs = ellipse.cs;
    radii = ellipse.radii;
    bbox = ellipse.bbox;
    return *this;
  }
  ~R3Ellipse() override;

  const R3CoordSystem& CoordSystem() const { return cs; }
  const R2Vector& Radii() const { return radii; }
  double Radius(int k) const { return radii[k]; }
  const R3Point& Center() const { return cs.Origin(); }
  // The third axis of the system.
  const R3Vector& Normal() const { return cs.Axes().Axis(2); }

  // Both radii exactly 0.
  bool IsPoint() const override;
  // A radius of 0 leaves a segment (or a point).
  bool IsLinear() const override;
  // An ellipse always lies in its plane.
  bool IsPlanar() const override;
  bool IsConvex() const override;
  RNInterval NFacets() const override;
  double Area() const override;
  R3Point Centroid() const override;
  const R3Shape& BShape() const override;
  R3Box BBox() const override;
  // Centred at the origin of the system, the larger radius as radius.
  R3Sphere BSphere() const override;
  // The system is transformed (axes normalized again) and both radii scale by
  // ScaleFactor().
  void Transform(const R3Transformation& transformation) override;
  int ClassID() const override;
  const char* ClassName() const override;
  const RNClassType& ClassType() const override;
  static int CLASS_ID();
  static const char* CLASS_NAME();
  static const RNClassType& CLASS_TYPE();

  // Negates the third axis.
  virtual void Flip();
  // The system becomes R3xyz_coordinate_system, the radii (0, 0), the box R3null_box.
  virtual void Empty();
  virtual void Translate(const R3Vector& v);
  virtual void Reposition(const R3Point& center);
  virtual void Resize(const R2Vector& radii);

 private:
  void UpdateBBox();

  R3CoordSystem cs;
  R2Vector radii;
  R3Box bbox;
};

#endif
