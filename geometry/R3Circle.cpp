/*
 * Gives a disc its measures, bounds, moves and class identity, and fills a table of outline
 * samples on the unit circle. Centre, radius and plane are the shared state, and moving the disc
 * changes centre and plane together, so that the plane keeps passing through the centre. Queries
 * against rays and halfspaces go to the free functions R3Intersects and R3Contains, and the
 * halfspace test in R3Contains comes back to Reach for the disc's extent.
 */
#include "geometry/R3Circle.h"

#include <cmath>

#include "geometry/R3Box.h"
#include "geometry/R3Contain.h"
#include "geometry/R3Intersect.h"
#include "geometry/R3Sphere.h"
#include "geometry/R3Transformation.h"

const R3Circle R3null_circle(R3null_point, -1.0, R3null_vector);
const R3Circle R3zero_circle(R3null_point, 0.0, R3posz_vector);
const R3Circle R3unit_circle(R3null_point, 1.0, R3posz_vector);
// Dynamic: takes RN_INFINITY as it is at start-up.
const R3Circle R3infinite_circle(R3null_point, RN_INFINITY, R3posz_vector);

// The tables stand above r3circle_tables_ready because objects in one file are initialised in
// order of definition; defined below it, the points could be constructed after they had been
// filled.
double R3circle_angles[R3circle_npoints];
R3Point R3circle_points[R3circle_npoints];
double R3circle_texcoords[R3circle_npoints][2];

int R3InitCircle() {
  for (int i = 0; i < R3circle_npoints; i++) {
    // Sample 8 has angle pi / 2 and point (0, 1, 0), hence texture coordinates (0.5, 1). Sample 31
    // stops one step short of the full turn, so the first point is not repeated.
    double angle = i * RN_TWO_PI / R3circle_npoints;
    R3circle_angles[i] = angle;
    R3circle_points[i] = R3Point(std::cos(angle), std::sin(angle), 0.0);
    R3circle_texcoords[i][0] = (R3circle_points[i].X() + 1.0) / 2.0;
    R3circle_texcoords[i][1] = (R3circle_points[i].Y() + 1.0) / 2.0;
  }
  return 1;
}

void R3StopCircle() {}

// The tables are ready before main runs; R3InitCircle refills them with the same values.
[[maybe_unused]] static const int r3circle_tables_ready = R3InitCircle();

static const RNClassType r3circle_class_type("R3Circle");

R3Circle::R3Circle(const R3Point&, const R3Point&, const R3Point&) { RNAbort("Not Implemented"); }

R3Circle::~R3Circle() = default;

bool R3Circle::IsPoint() const { return radius == 0.0; }
bool R3Circle::IsLinear() const { return radius == 0.0; }
bool R3Circle::IsPlanar() const { return true; }
bool R3Circle::IsConvex() const { return true; }
RNInterval R3Circle::NFacets() const { return RNInterval(1, 1); }
double R3Circle::Length() const { return 6.283185307179586 * radius; }
double R3Circle::Area() const { return RN_PI * radius * radius; }
R3Point R3Circle::Centroid() const { return center; }
const R3Shape& R3Circle::BShape() const { return *this; }

// The normal plays no part: the cube holds the disc whichever way it faces, so a disc facing z
// still gets a z extent of one radius on each side.
R3Box R3Circle::BBox() const {
  return R3Box(center.X() - radius, center.Y() - radius, center.Z() - radius, center.X() + radius,
               center.Y() + radius, center.Z() + radius);
}

R3Sphere R3Circle::BSphere() const { return R3Sphere(center, radius); }

void R3Circle::Transform(const R3Transformation& transformation) {
  transformation.Apply(center);
  plane.Transform(transformation);
  if (!transformation.IsIsotropic()) RNWarning("Circle transformed by anisotropic transformation");
  radius *= transformation.ScaleFactor();
}

int R3Circle::ClassID() const { return CLASS_ID(); }
const char* R3Circle::ClassName() const { return CLASS_NAME(); }
const RNClassType& R3Circle::ClassType() const { return CLASS_TYPE(); }
int R3Circle::CLASS_ID() { return r3circle_class_type.Id(); }
const char* R3Circle::CLASS_NAME() { return r3circle_class_type.Name(); }
const RNClassType& R3Circle::CLASS_TYPE() { return r3circle_class_type; }

int R3Circle::Intersects(const R3Ray& ray, R3Point* hit_point, R3Vector* hit_normal,
                         double* hit_t) const {
  return R3Intersects(ray, *this, hit_point, hit_normal, hit_t);
}

int R3Circle::Intersects(const R3Halfspace& halfspace) const {
  return R3Intersects(halfspace, *this);
}

// Resolves to the R3Circle overload; the R3Shape one would call Inside again and never end.
int R3Circle::Inside(const R3Halfspace& halfspace) const { return R3Contains(halfspace, *this); }

double R3Circle::Reach(const R3Vector& direction) const {
  R3Vector a = direction, b = plane.Normal();
  a.Normalize();
  b.Normalize();
  // Without a normal the disc may face any way: assume the farthest reach.
  if (b.X() == 0.0 && b.Y() == 0.0 && b.Z() == 0.0) return radius;
  // The cross product of two unit vectors has the sine as its length: with radius 2, a direction
  // 30 degrees off the normal reaches 1 and one along the normal reaches 0.
  return radius * (a % b).Length();
}

void R3Circle::Flip() { plane.Flip(); }

void R3Circle::Reposition(const R3Point& c) {
  center = c;
  plane.Reposition(c);
}

void R3Circle::Translate(const R3Vector& v) {
  center += v;
  // Takes the centre already moved, so the plane follows by the same step.
  plane.Reposition(center);
}

void R3Circle::Align(const R3Vector& normal) { plane = R3Plane(center, normal); }

void R3Circle::Resize(double r) { radius = r; }

void R3Circle::Reset(const R3Point& c, double r, const R3Vector& normal) {
  center = c;
  radius = r;
  plane = R3Plane(c, normal);
}
