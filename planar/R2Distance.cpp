/*
 * Reduces most distances between planar primitives to a point query: the point overloads do the
 * geometry, and the circle overloads call them with the centre and take off the radius. Signed
 * distances evaluate a line at the ends, corners or centre of the other primitive and pick the
 * value nearest the line. Parallel tests and interior angles use directions alone and ignore
 * position. Pairs without an implementation abort.
 */
#include "planar/R2Distance.h"

#include <cmath>

#include "planar/R2Contain.h"

// Distances within the tolerance are reported as exactly 0.
static double Cleaned(double distance) { return RNIsZero(distance) ? 0.0 : distance; }

// Turns the negative gap of a centre closer than the radius into 0; a NaN also gives 0, since it
// fails the comparison.
static double NotBelowZero(double x) { return x > 0.0 ? x : 0.0; }

static double NotImplemented() { RNAbort("Not implemented"); }

double R2Distance(const R2Point& point, const R2Line& line) {
  return Cleaned(std::fabs(R2SignedDistance(line, point)));
}

double R2Distance(const R2Point& point, const R2Ray& ray) {
  R2Vector v = point - ray.Start();
  const R2Vector& d = ray.Direction();
  // Without a direction the ray's line holds every point: measure to the start.
  if (RNIsZero(d.Dot(d)) || v.Dot(d) < -RN_EPSILON) return Cleaned(v.Length());
  // Here the point projects onto the ray, within the tolerance, so the perpendicular to its line
  // ends on the ray itself.
  return R2Distance(point, ray.Line());
}

// Projects onto the direction to find which part is nearest. For a span from (0, 0) to (4, 0), the
// point (-3, 4) is measured to the start and gives 5, (7, 4) to the end and gives 5, and (2, 3) to
// the line and gives 3.
double R2Distance(const R2Point& point, const R2Span& span) {
  R2Vector v = point - span.Start();
  // A span this short keeps an unnormalized direction and a line through any point.
  if (span.Length() <= RN_EPSILON) return Cleaned(v.Length());
  const R2Vector& d = span.Direction();
  if (v.Dot(d) < -RN_EPSILON) return Cleaned(v.Length());
  R2Vector w = point - span.End();
  if (w.Dot(d) > RN_EPSILON) return Cleaned(w.Length());
  return R2Distance(point, span.Line());
}

// The halfspace is the side of its line with positive signed distance, so only a point below it by
// more than RN_EPSILON is away from it.
double R2Distance(const R2Point& point, const R2Halfspace& halfspace) {
  double d = R2SignedDistance(halfspace.Line(), point);
  return d < -RN_EPSILON ? -d : 0.0;
}

// An axis on which the point lies within the box's limits adds nothing. For a box from (0, 0) to
// (4, 2), the point (7, 6) has excess (3, 4) and distance 5.
double R2Distance(const R2Point& point, const R2Box& box) {
  R2Vector excess(0.0, 0.0);
  for (int axis = 0; axis < 2; axis++) {
    if (point[axis] - box.Max()[axis] > RN_EPSILON) {
      excess[axis] = point[axis] - box.Max()[axis];
    } else if (point[axis] - box.Min()[axis] < -RN_EPSILON) {
      excess[axis] = box.Min()[axis] - point[axis];
    }
  }
  return Cleaned(excess.Length());
}

double R2Distance(const R2Point& point, const R2Circle& circle) {
  return Cleaned(NotBelowZero(R2Distance(point, circle.Center()) - circle.Radius()));
}

double R2Distance(const R2Point& point, const R2Arc& arc) {
  R2Vector v = point - arc.Center();
  // At the centre itself atan2(0, 0) yields 0, an arbitrary direction, but both branches then give
  // the radius because the end points are that far away too.
  if (arc.CoversAngle(std::atan2(v.Y(), v.X())))
    return Cleaned(std::fabs(v.Length() - arc.Radius()));
  double to_start = R2Distance(point, arc.StartPoint());
  double to_stop = R2Distance(point, arc.StopPoint());
  return Cleaned(to_start < to_stop ? to_start : to_stop);
}

double R2Distance(const R2Line&, const R2Line&) { return NotImplemented(); }
double R2Distance(const R2Line&, const R2Ray&) { return NotImplemented(); }

double R2Distance(const R2Line& line, const R2Span& span) {
  return Cleaned(std::fabs(R2SignedDistance(line, span)));
}

double R2Distance(const R2Line&, const R2Halfspace&) { return NotImplemented(); }
double R2Distance(const R2Line&, const R2Box&) { return NotImplemented(); }

double R2Distance(const R2Line& line, const R2Circle& circle) {
  return Cleaned(NotBelowZero(R2Distance(circle.Center(), line) - circle.Radius()));
}

double R2Distance(const R2Ray&, const R2Ray&) { return NotImplemented(); }
double R2Distance(const R2Ray&, const R2Span&) { return NotImplemented(); }
double R2Distance(const R2Ray&, const R2Halfspace&) { return NotImplemented(); }
double R2Distance(const R2Ray&, const R2Box&) { return NotImplemented(); }

double R2Distance(const R2Ray& ray, const R2Circle& circle) {
  return Cleaned(NotBelowZero(R2Distance(circle.Center(), ray) - circle.Radius()));
}

double R2Distance(const R2Span&, const R2Span&) { return NotImplemented(); }

double R2Distance(const R2Span& span, const R2Halfspace& halfspace) {
  // The distance to a halfspace grows linearly outside it, so an end is nearest.
  double d1 = R2Distance(span.Start(), halfspace);
  double d2 = R2Distance(span.End(), halfspace);
  return d1 < d2 ? d1 : d2;
}

double R2Distance(const R2Span&, const R2Box&) { return NotImplemented(); }

double R2Distance(const R2Span& span, const R2Circle& circle) {
  return Cleaned(NotBelowZero(R2Distance(circle.Center(), span) - circle.Radius()));
}

double R2Distance(const R2Halfspace&, const R2Halfspace&) { return NotImplemented(); }
double R2Distance(const R2Halfspace&, const R2Box&) { return NotImplemented(); }

double R2Distance(const R2Halfspace& halfspace, const R2Circle& circle) {
  return Cleaned(NotBelowZero(R2Distance(circle.Center(), halfspace) - circle.Radius()));
}

// An axis on which the boxes overlap adds nothing. An upper corner (1, 1) facing a lower corner
// (4, 5) leaves gaps (3, 4), hence 5.
double R2Distance(const R2Box& box1, const R2Box& box2) {
  R2Vector separation(0.0, 0.0);
  for (int axis = 0; axis < 2; axis++) {
    if (box1.Min()[axis] - box2.Max()[axis] > RN_EPSILON) {
      separation[axis] = box1.Min()[axis] - box2.Max()[axis];
    } else if (box2.Min()[axis] - box1.Max()[axis] > RN_EPSILON) {
      separation[axis] = box2.Min()[axis] - box1.Max()[axis];
    }
  }
  return Cleaned(separation.Length());
}

double R2Distance(const R2Box& box, const R2Circle& circle) {
  return Cleaned(NotBelowZero(R2Distance(circle.Center(), box) - circle.Radius()));
}

double R2Distance(const R2Circle& circle1, const R2Circle& circle2) {
  double d = NotBelowZero(R2Distance(circle1.Center(), circle2.Center()) - circle2.Radius());
  return Cleaned(NotBelowZero(d - circle1.Radius()));
}

// With unit directions the dot product is 1 for the same direction and -1 for opposite ones.
// Points of line2 satisfy n.p = -c2, so line1 evaluates there to c1 - c2; a reversed normal flips
// the sign of c2.
double R2SignedDistance(const R2Line& line1, const R2Line& line2) {
  double dot = line1.Direction().Dot(line2.Direction());
  if (RNIsZero(dot - 1.0)) return line1.C() - line2.C();
  if (RNIsZero(dot + 1.0)) return line1.C() + line2.C();
  return 0.0;
}

double R2SignedDistance(const R2Line&, const R2Ray&) { return NotImplemented(); }

double R2SignedDistance(const R2Line& line, const R2Span& span) {
  double d1 = R2SignedDistance(line, span.Start());
  double d2 = R2SignedDistance(line, span.End());
  // Both ends must clear the tolerance on the same side: 2 and 5 give 2, -5 and -2 give -2, and -1
  // and 3 give 0.
  if (d1 > RN_EPSILON && d2 > RN_EPSILON) return d1 < d2 ? d1 : d2;
  if (d1 < -RN_EPSILON && d2 < -RN_EPSILON) return d1 > d2 ? d1 : d2;
  return 0.0;
}

double R2SignedDistance(const R2Line&, const R2Halfspace&) { return NotImplemented(); }

double R2SignedDistance(const R2Line& line, const R2Box& box) {
  // The normal's quadrant selects the corner furthest along the normal, and flipping its two bits
  // selects the opposite one. If the lowest corner is not below the line, the box is above it; if
  // the highest is below, so is the box.
  int quadrant = line.Normal().Quadrant();
  double low = R2SignedDistance(line, box.Corner(~quadrant & 3));
  if (low >= -RN_EPSILON) return low;
  double high = R2SignedDistance(line, box.Corner(quadrant));
  if (high < -RN_EPSILON) return high;
  return 0.0;
}

// Moves the centre's signed distance towards 0 by the radius without passing it: with radius 2, -5
// gives -3 and -1 gives 0.
double R2SignedDistance(const R2Line& line, const R2Circle& circle) {
  double s = R2SignedDistance(line, circle.Center());
  double r = circle.Radius();
  if (s < 0.0) return (s + r < 0.0) ? s + r : 0.0;
  if (s > 0.0) return (s - r > 0.0) ? s - r : 0.0;
  return 0.0;
}

// Length matters because coordinates are compared: (1, 0) and (2, 0) are not parallel here, while
// two zero vectors are.
int R2Parallel(const R2Vector& vector1, const R2Vector& vector2) {
  return R2Contains(vector1, vector2) || R2Contains(vector1, -vector2);
}
int R2Parallel(const R2Vector& vector, const R2Line& line) {
  return R2Parallel(vector, line.Direction());
}
int R2Parallel(const R2Vector& vector, const R2Ray& ray) {
  return R2Parallel(vector, ray.Direction());
}
int R2Parallel(const R2Vector& vector, const R2Span& span) {
  return R2Parallel(vector, span.Direction());
}
int R2Parallel(const R2Line& line1, const R2Line& line2) {
  return R2Parallel(line1.Direction(), line2.Direction());
}
int R2Parallel(const R2Line& line, const R2Ray& ray) {
  return R2Parallel(line.Direction(), ray.Direction());
}
int R2Parallel(const R2Line& line, const R2Span& span) {
  return R2Parallel(line.Direction(), span.Direction());
}
int R2Parallel(const R2Ray& ray1, const R2Ray& ray2) {
  return R2Parallel(ray1.Direction(), ray2.Direction());
}
int R2Parallel(const R2Ray& ray, const R2Span& span) {
  return R2Parallel(ray.Direction(), span.Direction());
}
int R2Parallel(const R2Span& span1, const R2Span& span2) {
  return R2Parallel(span1.Direction(), span2.Direction());
}

double R2InteriorAngle(const R2Vector& vector, const R2Line& line) {
  return R2InteriorAngle(vector, line.Direction());
}
double R2InteriorAngle(const R2Vector& vector, const R2Ray& ray) {
  return R2InteriorAngle(vector, ray.Direction());
}
double R2InteriorAngle(const R2Vector& vector, const R2Span& span) {
  return R2InteriorAngle(vector, span.Direction());
}
