/*
 * Derives the measures and bounds of a sphere from its centre and radius on each call, with
 * nothing cached, so a changed field shows in the next query. Emptiness is only a negative radius,
 * which Empty() copies from R3null_sphere and Resize() can set or clear. One static class record
 * stands behind the class queries.
 */
#include "geometry/R3Sphere.h"

#include "geometry/R3Box.h"
#include "geometry/R3Transformation.h"

// The radius of -1 makes this sphere empty, whereas R3zero_sphere with radius 0 is not empty but a
// point.
const R3Sphere R3null_sphere(R3null_point, -1.0);
const R3Sphere R3zero_sphere(R3null_point, 0.0);
const R3Sphere R3unit_sphere(R3null_point, 1.0);
// The start-up infinity, kept when the tolerances are changed later.
const R3Sphere R3infinite_sphere(R3null_point, RN_INITIAL_INFINITY);

static const RNClassType r3sphere_class_type("R3Sphere");

R3Sphere::~R3Sphere() = default;

bool R3Sphere::IsPoint() const { return radius >= -RN_EPSILON && radius <= RN_EPSILON; }
bool R3Sphere::IsLinear() const { return IsPoint(); }
bool R3Sphere::IsPlanar() const { return IsPoint(); }
bool R3Sphere::IsConvex() const { return true; }
// A range with equal ends: the count is fixed and does not depend on the radius.
RNInterval R3Sphere::NFacets() const { return RNInterval(128, 128); }
double R3Sphere::Area() const { return 12.566370614359172 * radius * radius; }
double R3Sphere::Volume() const { return 4.188790204786286 * radius * radius * radius; }
R3Point R3Sphere::Centroid() const { return center; }
const R3Shape& R3Sphere::BShape() const { return *this; }

R3Box R3Sphere::BBox() const {
  // A negative radius puts the lower bounds above the upper ones: centre x 5 and radius -1 give 6
  // and 4.
  return R3Box(center.X() - radius, center.Y() - radius, center.Z() - radius, center.X() + radius,
               center.Y() + radius, center.Z() + radius);
}

R3Sphere R3Sphere::BSphere() const { return *this; }

void R3Sphere::Transform(const R3Transformation& transformation) {
  transformation.Apply(center);
  // A sphere cannot become an ellipsoid, so uneven scaling is reported and the radius still takes
  // the single factor below.
  if (!transformation.IsIsotropic()) RNWarning("Sphere transformed by anisotropic transformation");
  radius *= transformation.ScaleFactor();
}

int R3Sphere::ClassID() const { return CLASS_ID(); }
const char* R3Sphere::ClassName() const { return CLASS_NAME(); }
const RNClassType& R3Sphere::ClassType() const { return CLASS_TYPE(); }
int R3Sphere::CLASS_ID() { return r3sphere_class_type.Id(); }
const char* R3Sphere::CLASS_NAME() { return r3sphere_class_type.Name(); }
const RNClassType& R3Sphere::CLASS_TYPE() { return r3sphere_class_type; }

// The centre is replaced too, so a later Resize() grows the sphere around R3null_point and not
// around its former place.
void R3Sphere::Empty() { *this = R3null_sphere; }
void R3Sphere::Translate(const R3Vector& v) { center += v; }
void R3Sphere::Reposition(const R3Point& p) { center = p; }
void R3Sphere::Resize(double r) { radius = r; }
