/*
 * Carries out the operations of a disc stored as a centre and a radius, and fills the shared
 * tables of outline samples on the unit circle. Emptiness rests on the sign of the radius alone,
 * so resizing to a negative value empties the circle.
 */
#include "planar/R2Circle.h"

#include <cmath>

#include "planar/R2Transformation.h"

const R2Circle R2null_circle(R2null_point, -1.0);
const R2Circle R2zero_circle(R2null_point, 0.0);
const R2Circle R2unit_circle(R2null_point, 1.0);
// The start-up infinity, kept when the tolerances are changed later.
const R2Circle R2infinite_circle(R2null_point, RN_INITIAL_INFINITY);

double R2circle_angles[R2circle_npoints];
R2Point R2circle_points[R2circle_npoints];

int R2InitCircle() {
  for (int k = 0; k < R2circle_npoints; k++) {
    // Entry 8 is a quarter turn, and entry 31 stops one step short of the full turn, so a closed
    // outline has to return to entry 0.
    double angle = k * RN_TWO_PI / R2circle_npoints;
    R2circle_angles[k] = angle;
    R2circle_points[k] = R2Point(std::cos(angle), std::sin(angle));
  }
  return 1;
}

void R2StopCircle() {}

// The tables are ready before main runs; R2InitCircle refills them with the same values.
[[maybe_unused]] static const int r2circle_tables_ready = R2InitCircle();

R2Circle::~R2Circle() = default;

void R2Circle::Draw(RNFlags) const {}
// The lower bound keeps an empty circle such as R2null_circle, with radius -1, from counting as a
// point.
bool R2Circle::IsPoint() const { return radius >= -RN_EPSILON && radius <= RN_EPSILON; }
bool R2Circle::IsLinear() const { return IsPoint(); }
bool R2Circle::IsConvex() const { return true; }
double R2Circle::Area() const { return RN_PI * radius * radius; }
R2Point R2Circle::Centroid() const { return center; }
const R2Shape& R2Circle::BShape() const { return *this; }

R2Box R2Circle::BBox() const {
  // A negative radius inverts the corners, so the box of an empty circle is empty too.
  return R2Box(center.X() - radius, center.Y() - radius, center.X() + radius, center.Y() + radius);
}

R2Circle R2Circle::BCircle() const { return *this; }
void R2Circle::Empty() { *this = R2null_circle; }
void R2Circle::Translate(const R2Vector& v) { center += v; }
void R2Circle::Reposition(const R2Point& p) { center = p; }
void R2Circle::Resize(double r) { radius = r; }

void R2Circle::Transform(const R2Transformation& transformation) {
  transformation.Apply(center);
  if (!transformation.IsIsotropic()) RNWarning("Circle transformed by anisotropic transformation");
  R2Vector diagonal(1.0, 1.0);
  transformation.Apply(diagonal);
  // A uniform scale by 3 maps (1,1) to (3,3), whose length 4.243 over 1.414 gives the factor 3.
  radius *= diagonal.Length() / RN_SQRT_TWO;
}
