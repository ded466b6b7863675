#include "planar/R2Arc.h"

#include <limits>

#include "planar/R2Transformation.h"

const R2Arc R2null_arc(R2null_point, -1.0, 0.0, 0.0);
const R2Arc R2zero_arc(R2null_point, 0.0, 0.0, 0.0);

// Beyond this many turns from the range the angle is first reduced to its exact
// remainder by 2 pi: stepping would take too long, or for a huge angle never change it.
static constexpr double R2_ARC_STEPPED_TURNS = 64.0;

// The angle brought into [low, low + 2 pi) by adding or subtracting 2 pi; NaN when
// the angle or low is not finite.
static double AngleFrom(double low, double angle) {
  if (!std::isfinite(angle) || !std::isfinite(low)) return std::numeric_limits<double>::quiet_NaN();
  if (std::fabs(angle - low) > R2_ARC_STEPPED_TURNS * RN_TWO_PI)
    angle = std::fmod(angle, RN_TWO_PI);
  while (angle < low) angle += RN_TWO_PI;
  while (angle >= low + RN_TWO_PI) angle -= RN_TWO_PI;
  // A step that rounds onto the upper end comes back just below low.
  if (angle < low) angle = low;
  return angle;
}

R2Arc::R2Arc(const R2Point& center, double radius, double start, double stop)
    : circle(center, radius), start_angle(0.0), stop_angle(0.0) {
  SetStartAngle(start);
  SetStopAngle(stop);
}

R2Arc::~R2Arc() = default;

bool R2Arc::CoversAngle(double angle) const { return AngleFrom(start_angle, angle) <= stop_angle; }

void R2Arc::Draw(RNFlags) const {}
bool R2Arc::IsPoint() const { return circle.IsPoint() || start_angle == stop_angle; }
bool R2Arc::IsLinear() const { return IsPoint(); }
bool R2Arc::IsConvex() const { return IsPoint(); }
R2Point R2Arc::Centroid() const { return circle.Center(); }
const R2Shape& R2Arc::BShape() const { return circle; }

R2Box R2Arc::BBox() const {
  // The extreme directions +x, +y, -x, -y at k pi / 2, over the two turns an arc
  // starting in [0, 2 pi) can reach.
  static const R2Vector extremes[4] = {R2posx_vector, R2posy_vector, R2negx_vector, R2negy_vector};
  R2Point start = StartPoint();
  R2Box box(start, start);
  box.Union(StopPoint());
  for (int k = 0; k < 8; k++) {
    double angle = k * RN_PI_OVER_TWO;
    if (start_angle < angle && angle < stop_angle)
      box.Union(circle.Center() + extremes[k % 4] * circle.Radius());
  }
  return box;
}

R2Circle R2Arc::BCircle() const { return circle; }
void R2Arc::Empty() { *this = R2null_arc; }

void R2Arc::SetStartAngle(double angle) {
  start_angle = AngleFrom(0.0, angle);
  stop_angle = AngleFrom(start_angle, stop_angle);
}

void R2Arc::SetStopAngle(double angle) { stop_angle = AngleFrom(start_angle, angle); }

void R2Arc::Translate(const R2Vector& v) { circle.Translate(v); }
void R2Arc::Reposition(const R2Point& p) { circle.Reposition(p); }
void R2Arc::Resize(double r) { circle.Resize(r); }

void R2Arc::Transform(const R2Transformation& transformation) {
  circle.Transform(transformation);
  RNAbort("Not implemented");
}
