/*
 * Implements the ellipse as a frame plus two radii, with a cached box derived from its bounding
 * sphere. Changes to the frame's origin or the radii must be followed by a matching change to that
 * box, since BBox() and BShape() return it without recomputing.
 */
#include "geometry/R3Ellipse.h"

#include "geometry/R3Sphere.h"
#include "geometry/R3Transformation.h"

static const RNClassType r3ellipse_class_type("R3Ellipse");

R3Ellipse::R3Ellipse(const R3CoordSystem& frame, const R2Vector& semi_axes)
    : cs(frame), radii(semi_axes) {
  UpdateBBox();
}

R3Ellipse::~R3Ellipse() = default;

bool R3Ellipse::IsPoint() const { return radii.X() == 0.0 && radii.Y() == 0.0; }
bool R3Ellipse::IsLinear() const { return radii.X() == 0.0 || radii.Y() == 0.0; }
bool R3Ellipse::IsPlanar() const { return true; }
bool R3Ellipse::IsConvex() const { return true; }
RNInterval R3Ellipse::NFacets() const { return RNInterval(1, 1); }
double R3Ellipse::Area() const { return 3.141592653589793 * radii.X() * radii.Y(); }
R3Point R3Ellipse::Centroid() const { return cs.Origin(); }
const R3Shape& R3Ellipse::BShape() const { return bbox; }
R3Box R3Ellipse::BBox() const { return bbox; }

R3Sphere R3Ellipse::BSphere() const {
  double r = radii.X() > radii.Y() ? radii.X() : radii.Y();
  return R3Sphere(cs.Origin(), r);
}

void R3Ellipse::Transform(const R3Transformation& transformation) {
  cs.Transform(transformation);
  // Normalizing the axes drops the scale from the frame, so the radii have to carry it.
  double s = transformation.ScaleFactor();
  radii = R2Vector(radii.X() * s, radii.Y() * s);
  UpdateBBox();
}

int R3Ellipse::ClassID() const { return CLASS_ID(); }
const char* R3Ellipse::ClassName() const { return CLASS_NAME(); }
const RNClassType& R3Ellipse::ClassType() const { return CLASS_TYPE(); }
int R3Ellipse::CLASS_ID() { return r3ellipse_class_type.Id(); }
const char* R3Ellipse::CLASS_NAME() { return r3ellipse_class_type.Name(); }
const RNClassType& R3Ellipse::CLASS_TYPE() { return r3ellipse_class_type; }

void R3Ellipse::Flip() {
  const R3Triad& t = cs.Axes();
  // The box needs no refresh, as it depends on the center and radii alone.
  cs.SetAxes(R3Triad(t.Axis(0), t.Axis(1), -t.Axis(2)));
}

void R3Ellipse::Empty() {
  cs = R3xyz_coordinate_system;
  radii = R2Vector(0.0, 0.0);
  // Set directly, because UpdateBBox() would build a box around the origin instead of the null
  // box.
  bbox = R3null_box;
}

void R3Ellipse::Translate(const R3Vector& v) {
  cs.Translate(v);
  // A shift leaves the box's size unchanged, so moving it replaces a rebuild.
  bbox.Translate(v);
}

void R3Ellipse::Reposition(const R3Point& center) { Translate(center - cs.Origin()); }

void R3Ellipse::Resize(const R2Vector& r) {
  radii = r;
  UpdateBBox();
}

// The box of the bounding sphere: loose, but independent of the orientation.
void R3Ellipse::UpdateBBox() {
  // Reads the current origin and radii, so call this after they are set.
  R3Sphere s = BSphere();
  bbox = s.BBox();
}
