/*
 * Measures distances between pairs of primitives and signed distances from planes, and tests
 * directions for being parallel or perpendicular. Pairs are reduced to simpler ones where
 * possible: a sphere becomes its center with the radius taken off the result, and the plane
 * distances of spans, boxes and spheres are the absolute values of R3SignedDistance, so a change
 * there reaches both families. The cross product and projection formulas rely on directions of
 * length 1, or 0 for a degenerate span; nothing is normalized here.
 */
#include "geometry/R3Distance.h"

#include <cmath>

#include "geometry/R3Contain.h"

// Both bounds are inclusive. The perpendicular test, the plane comparisons and R3Interpolate share
// this tolerance with the distances.
static bool IsZero(double x) { return x >= -RN_EPSILON && x <= RN_EPSILON; }

// Distances within the tolerance are reported as exactly 0.
static double Cleaned(double distance) { return IsZero(distance) ? 0.0 : distance; }

// Turns the negative gap of overlapping bodies into 0: a point 3 from the center of a sphere of
// radius 5 gives -2, hence 0.
static double NotBelowZero(double x) { return x > 0.0 ? x : 0.0; }

// Callers still end in a return of 0.0 because their signatures need a value; that 0 is not a
// measured distance.
static void NotImplemented() { RNAbort("Not implemented"); }

// Closest points of two segments p1 + d1 s, s in [0, h1], and p2 + d2 t, t in
// [0, h2]; a negative bound stands for a ray. Minimizes jointly,
// so a closest point clamped onto an end pulls the other one along.
static double SegmentDistance(const R3Point& p1, const R3Vector& d1, double h1, const R3Point& p2,
                              const R3Vector& d2, double h2) {
  // A negative bound removes only the upper clamp; the start at 0 still holds for a ray. Bounds
  // count in multiples of the direction vector, so a span's Length() fits because its direction
  // has length 1.
  const bool open1 = h1 < 0.0, open2 = h2 < 0.0;
  auto clamp1 = [&](double s) { return s < 0.0 ? 0.0 : (!open1 && s > h1 ? h1 : s); };
  auto clamp2 = [&](double t) { return t < 0.0 ? 0.0 : (!open2 && t > h2 ? h2 : t); };
  // With r as the offset of the starts, the squared distance is smallest where a s - b t = -c and
  // e t - b s = f; the dot products below are these coefficients.
  R3Vector r = p1 - p2;
  double a = d1.Dot(d1), e = d2.Dot(d2), f = d2.Dot(r);
  double s = 0.0, t = 0.0;
  // a and e are squared lengths, tested before anything divides by them. A degenerate direction
  // keeps its parameter at 0, which leaves a point against a segment or ray.
  if (a <= RN_EPSILON && e <= RN_EPSILON) {
    // Both degenerate to their start points.
  } else if (a <= RN_EPSILON) {
    t = clamp2(f / e);
  } else {
    double c = d1.Dot(r);
    if (e <= RN_EPSILON) {
      s = clamp1(-c / a);
    } else {
      double b = d1.Dot(d2);
      // This equals a e times the squared sine of the angle between the directions, so scaling the
      // threshold by a e makes the parallel test independent of their lengths.
      double denom = a * e - b * b;
      // Parallel directions: any s will do, the clamps below settle the pair.
      s = (denom > RN_EPSILON * a * e) ? clamp1((b * f - c * e) / denom) : 0.0;
      // The best t for the s already clamped. If it lies in range the pair is final; otherwise t
      // is clamped and s must be solved again for that end.
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        // Keeping the old s would overstate the distance. For p1 = (0, 0, 0), d1 = (1, 0, 0), h1 =
        // 10, p2 = (1, 1, 0), d2 = (0.6, 0.8, 0), s starts at 0.25 and t at -1.25; with t = 0, s
        // becomes 1 and the distance falls from 1.25 to 1.
        s = clamp1(-c / a);
      } else if (!open2 && t > h2) {
        t = h2;
        s = clamp1((b * h2 - c) / a);
      }
    }
  }
  return R3Distance(p1 + d1 * s, p2 + d2 * t);
}

double R3Distance(const R3Point& point, const R3Line& line) {
  // For a unit direction the cross product's length is the offset's length times the sine of the
  // angle, which is the perpendicular distance.
  return Cleaned((line.Vector() % (point - line.Point())).Length());
}

double R3Distance(const R3Point& point, const R3Ray& ray) {
  R3Vector v = point - ray.Start();
  // A negative projection puts the point behind the start, so the start is nearest; otherwise the
  // perpendicular distance applies.
  if (v.Dot(ray.Vector()) < -RN_EPSILON) return Cleaned(v.Length());
  return Cleaned((ray.Vector() % v).Length());
}

double R3Distance(const R3Point& point, const R3Span& span) {
  R3Vector v = point - span.Start();
  if (v.Dot(span.Vector()) < -RN_EPSILON) return Cleaned(v.Length());
  R3Vector w = point - span.End();
  // Past the far end, that end is nearest. For a span from (0, 0, 0) to (4, 0, 0), the point (7,
  // 4, 0) gives w = (3, 4, 0), projection 3 and distance 5.
  if (w.Dot(span.Vector()) > RN_EPSILON) return Cleaned(w.Length());
  // A span of length 0 keeps an all-zero direction: measure to its point.
  if (span.Length() <= RN_EPSILON) return Cleaned(v.Length());
  return Cleaned((span.Vector() % v).Length());
}

double R3Distance(const R3Point& point, const R3Plane& plane) {
  return Cleaned(std::fabs(R3SignedDistance(plane, point)));
}

double R3Distance(const R3Point& point, const R3Halfspace& halfspace) {
  double d = R3SignedDistance(halfspace.Plane(), point);
  // The inside is where the signed distance is positive, so only a point clearly on the negative
  // side has a distance.
  return d < -RN_EPSILON ? -d : 0.0;
}

double R3Distance(const R3Point& point, const R3Box& box) {
  return Cleaned(R3BoxPointDistance(box, point));
}

double R3Distance(const R3Point& point, const R3Sphere& sphere) {
  return Cleaned(NotBelowZero(R3Distance(point, sphere.Center()) - sphere.Radius()));
}

double R3Distance(const R3Point& point, const R3Shape& shape) { return shape.Distance(point); }

double R3Distance(const R3Line& line1, const R3Line& line2) {
  // n is perpendicular to both lines, so the offset between their points, projected onto n, is the
  // gap. Dividing by the length of n makes the projection independent of the angle between the
  // lines.
  R3Vector n = line1.Vector() % line2.Vector();
  double length = n.Length();
  R3Vector offset = line2.Point() - line1.Point();
  // Parallel lines: the distance of one line's point from the other line.
  if (length <= RN_EPSILON) return R3Distance(line2.Point(), line1);
  return Cleaned(std::fabs(n.Dot(offset)) / length);
}

double R3Distance(const R3Line&, const R3Ray&) {
  NotImplemented();
  return 0.0;
}

double R3Distance(const R3Line&, const R3Span&) {
  NotImplemented();
  return 0.0;
}

double R3Distance(const R3Line& line, const R3Plane& plane) {
  // A line runs on both ways, so it meets any plane it is not parallel to, and a parallel one
  // keeps the distance of any of its points.
  if (R3Parallel(line, plane)) return R3Distance(line.Point(), plane);
  return 0.0;
}

double R3Distance(const R3Line& line, const R3Halfspace& halfspace) {
  if (R3Parallel(line, halfspace.Plane())) return R3Distance(line.Point(), halfspace);
  return 0.0;
}

double R3Distance(const R3Line&, const R3Box&) {
  NotImplemented();
  return 0.0;
}

double R3Distance(const R3Line& line, const R3Sphere& sphere) {
  return Cleaned(NotBelowZero(R3Distance(sphere.Center(), line) - sphere.Radius()));
}

double R3Distance(const R3Line& line, const R3Shape& shape) { return shape.Distance(line); }

double R3Distance(const R3Ray&, const R3Ray&) {
  NotImplemented();
  return 0.0;
}

double R3Distance(const R3Ray& ray, const R3Span& span) {
  return Cleaned(
      SegmentDistance(ray.Start(), ray.Vector(), -1.0, span.Start(), span.Vector(), span.Length()));
}

double R3Distance(const R3Ray& ray, const R3Plane& plane) {
  double d = R3SignedDistance(plane, ray.Start());
  double a = plane.Normal().Dot(ray.Vector());
  // Only a ray heading back toward the plane reaches it. Starting at d = 3, a = -0.5 arrives after
  // length 6 and gives 0, while a = 0.5 moves away and leaves 3.
  if (d > RN_EPSILON) return (a < -RN_EPSILON) ? 0.0 : d;
  if (d < -RN_EPSILON) return (a > RN_EPSILON) ? 0.0 : -d;
  return 0.0;
}

double R3Distance(const R3Ray& ray, const R3Halfspace& halfspace) {
  double d = R3SignedDistance(halfspace.Plane(), ray.Start());
  if (d >= -RN_EPSILON) return 0.0;
  // From outside, a ray heading into the halfspace reaches it.
  if (halfspace.Normal().Dot(ray.Vector()) > RN_EPSILON) return 0.0;
  return -d;
}

double R3Distance(const R3Ray&, const R3Box&) {
  NotImplemented();
  return 0.0;
}

double R3Distance(const R3Ray& ray, const R3Sphere& sphere) {
  return Cleaned(NotBelowZero(R3Distance(sphere.Center(), ray) - sphere.Radius()));
}

double R3Distance(const R3Ray& ray, const R3Shape& shape) { return shape.Distance(ray); }

double R3Distance(const R3Span& span1, const R3Span& span2) {
  const R3Vector& d1 = span1.Vector();
  const R3Vector& d2 = span2.Vector();
  double a = d1.Dot(d2);
  // a is the cosine between unit directions, so its square is near 1 for equal or opposite ones. A
  // zero-length span gives a = 0 and goes to SegmentDistance, which handles degenerate directions.
  if (!IsZero(a * a - 1.0)) {
    return Cleaned(
        SegmentDistance(span1.Start(), d1, span1.Length(), span2.Start(), d2, span2.Length()));
  }
  const R3Point& s1 = span1.Start();
  const R3Point& e1 = span1.End();
  const R3Point& s2 = span2.Start();
  const R3Point& e2 = span2.End();
  if (a > 0.0) {
    // Span2 begins after span1 ends, so the facing ends are nearest: e1 = (2, 0, 0) and s2 = (5,
    // 4, 0) give 5. The next test is the mirror case.
    if (d1.Dot(s2 - e1) > 0.0) return Cleaned(R3Distance(e1, s2));
    if (d1.Dot(e2 - s1) < 0.0) return Cleaned(R3Distance(s1, e2));
  } else {
    // With opposite directions span2 runs backwards along d1: s2 is its farthest point and e2 its
    // first, so the end pairs change roles.
    if (d1.Dot(s2 - s1) < 0.0) return Cleaned(R3Distance(s1, s2));
    if (d1.Dot(e2 - e1) > 0.0) return Cleaned(R3Distance(e1, e2));
  }
  // The spans overlap along their common direction, so the perpendicular distance between their
  // lines is reached.
  return Cleaned((d2 % (s1 - s2)).Length());
}

double R3Distance(const R3Span& span, const R3Plane& plane) {
  return Cleaned(std::fabs(R3SignedDistance(plane, span)));
}

double R3Distance(const R3Span& span, const R3Halfspace& halfspace) {
  // The distance to a halfspace grows linearly outside it, so an end is nearest.
  double d1 = R3Distance(span.Start(), halfspace);
  double d2 = R3Distance(span.End(), halfspace);
  return d1 < d2 ? d1 : d2;
}

double R3Distance(const R3Span&, const R3Box&) {
  NotImplemented();
  return 0.0;
}

double R3Distance(const R3Span& span, const R3Sphere& sphere) {
  return Cleaned(NotBelowZero(R3Distance(sphere.Center(), span) - sphere.Radius()));
}

double R3Distance(const R3Span& span, const R3Shape& shape) { return shape.Distance(span); }

double R3Distance(const R3Plane& plane1, const R3Plane& plane2) {
  double dot = plane1.Normal().Dot(plane2.Normal());
  if (IsZero(dot - 1.0)) return Cleaned(std::fabs(plane1.D() - plane2.D()));
  // Opposite normals describe parallel planes with D of opposite sign, hence the sum. z = 5 as
  // normal (0, 0, 1), D = -5 and z = 2 as normal (0, 0, -1), D = 2 give |-5 + 2| = 3.
  if (IsZero(dot + 1.0)) return Cleaned(std::fabs(plane1.D() + plane2.D()));
  return 0.0;
}

double R3Distance(const R3Plane& plane, const R3Halfspace& halfspace) {
  // Only a plane parallel to the boundary can stay outside the halfspace.
  if (!R3Parallel(plane, halfspace.Plane())) return 0.0;
  // Every point of a parallel plane is equally far from the boundary, so any one will do.
  return R3Distance(plane.Point(), halfspace);
}

double R3Distance(const R3Plane& plane, const R3Box& box) {
  return Cleaned(std::fabs(R3SignedDistance(plane, box)));
}

double R3Distance(const R3Plane& plane, const R3Sphere& sphere) {
  return Cleaned(std::fabs(R3SignedDistance(plane, sphere)));
}

double R3Distance(const R3Plane& plane, const R3Shape& shape) { return shape.Distance(plane); }

double R3Distance(const R3Halfspace& halfspace1, const R3Halfspace& halfspace2) {
  // Halfspaces facing the same way, or not parallel, always overlap; facing each
  // other they are n.p >= -d1 and n.p <= d2, apart when -d1 > d2.
  const R3Vector& n1 = halfspace1.Normal();
  if (!R3Contains(n1, -halfspace2.Normal())) return 0.0;
  // For x >= 5 (D = -5) and x <= 2 (D = 2) the gap is -(-5 + 2) = 3; overlapping halfspaces give a
  // negative value, cut to 0.
  return Cleaned(NotBelowZero(-(halfspace1.D() + halfspace2.D())));
}

double R3Distance(const R3Halfspace&, const R3Box&) {
  NotImplemented();
  return 0.0;
}

double R3Distance(const R3Halfspace& halfspace, const R3Sphere& sphere) {
  return Cleaned(NotBelowZero(R3Distance(sphere.Center(), halfspace) - sphere.Radius()));
}

double R3Distance(const R3Halfspace& halfspace, const R3Shape& shape) {
  return shape.Distance(halfspace);
}

double R3Distance(const R3Box& box, const R3Sphere& sphere) {
  return Cleaned(NotBelowZero(R3BoxPointDistance(box, sphere.Center()) - sphere.Radius()));
}

double R3Distance(const R3Box& box, const R3Shape& shape) { return shape.Distance(box); }

double R3Distance(const R3Sphere& sphere1, const R3Sphere& sphere2) {
  // The radii come off one after the other: centers 10 apart with radii 3 and 4 leave 6, then 3.
  double d = NotBelowZero(R3Distance(sphere1.Center(), sphere2.Center()) - sphere2.Radius());
  return Cleaned(NotBelowZero(d - sphere1.Radius()));
}

double R3Distance(const R3Sphere& sphere, const R3Shape& shape) {
  return Cleaned(NotBelowZero(shape.Distance(sphere.Center()) - sphere.Radius()));
}

double R3Distance(const R3Shape& shape1, const R3Shape& shape2) { return shape2.Distance(shape1); }

double R3SignedDistance(const R3Plane& plane, const R3Line& line) {
  if (R3Parallel(line, plane)) return R3SignedDistance(plane, line.Point());
  return 0.0;
}

double R3SignedDistance(const R3Plane& plane, const R3Ray& ray) {
  double d = R3SignedDistance(plane, ray.Start());
  double a = plane.Normal().Dot(ray.Vector());
  // A direction level with the plane within the tolerance counts as not approaching, in agreement
  // with the unsigned ray distance.
  if (d > RN_EPSILON && a >= -RN_EPSILON) return d;
  if (d < -RN_EPSILON && a <= RN_EPSILON) return d;
  return 0.0;
}

double R3SignedDistance(const R3Plane& plane, const R3Span& span) {
  double d1 = R3SignedDistance(plane, span.Start());
  double d2 = R3SignedDistance(plane, span.End());
  if (d1 > RN_EPSILON && d2 > RN_EPSILON) return d1 < d2 ? d1 : d2;
  // Below the plane the nearer end has the larger value: ends at -5 and -2 give -2. Ends on
  // different sides, or one within the tolerance, give 0.
  if (d1 < -RN_EPSILON && d2 < -RN_EPSILON) return d1 > d2 ? d1 : d2;
  return 0.0;
}

double R3SignedDistance(const R3Plane& plane1, const R3Plane& plane2) {
  double dot = plane1.Normal().Dot(plane2.Normal());
  // A point of plane2 has n.p = -D2, so plane1 measures it as D1 - D2; for opposite normals n.p is
  // D2, which gives the sum.
  if (IsZero(dot - 1.0)) return plane1.D() - plane2.D();
  if (IsZero(dot + 1.0)) return plane1.D() + plane2.D();
  return 0.0;
}

double R3SignedDistance(const R3Plane& plane, const R3Halfspace& halfspace) {
  // A halfspace reaches to infinity along its normal: it stays on one side of a
  // parallel plane only when it faces away from that side.
  const R3Vector& n = plane.Normal();
  const R3Vector& m = halfspace.Normal();
  // Facing the same way, the halfspace begins at this height and extends upward: z >= 5 against
  // the plane z = 2 gives -2 + 5 = 3. A negative start means it crosses the plane.
  if (R3Contains(n, m)) return NotBelowZero(plane.D() - halfspace.D());
  if (R3Contains(n, -m)) {
    // Facing the opposite way, the sum is the halfspace's highest level: z <= 1 against the plane
    // z = 4 gives -4 + 1 = -3. A positive sum means it crosses the plane.
    double d = plane.D() + halfspace.D();
    return d < 0.0 ? d : 0.0;
  }
  return 0.0;
}

double R3SignedDistance(const R3Plane& plane, const R3Box& box) {
  int octant = plane.Normal().Octant();
  // The corner picked by the normal's octant lies farthest along the normal, and 7 - octant is the
  // opposite, lowest one. These two bound the whole box, so the other six need no test.
  double low = R3SignedDistance(plane, box.Corner(7 - octant));
  if (low >= -RN_EPSILON) return low;
  double high = R3SignedDistance(plane, box.Corner(octant));
  // Even the highest corner is below the plane, which makes it the nearest; otherwise the box
  // straddles the plane.
  if (high < -RN_EPSILON) return high;
  return 0.0;
}

double R3SignedDistance(const R3Plane& plane, const R3Sphere& sphere) {
  double s = R3SignedDistance(plane, sphere.Center());
  double r = sphere.Radius();
  // The radius moves the center's value toward 0 but not past it: s = -5 with r = 2 gives -3, with
  // r = 6 gives 0.
  if (s < 0.0) return (s + r < 0.0) ? s + r : 0.0;
  if (s > 0.0) return (s - r > 0.0) ? s - r : 0.0;
  return 0.0;
}

double R3SignedDistance(const R3Plane& plane, const R3Shape& shape) {
  return shape.SignedDistance(plane);
}

// Accepts either sign, since a line's direction may be stored either way round. The overloads
// without a plane, and the one for two planes, end here.
int R3Parallel(const R3Vector& vector1, const R3Vector& vector2) {
  return R3Contains(vector1, vector2) || R3Contains(vector1, -vector2);
}
int R3Parallel(const R3Vector& vector, const R3Line& line) {
  return R3Parallel(vector, line.Vector());
}
int R3Parallel(const R3Vector& vector, const R3Ray& ray) {
  return R3Parallel(vector, ray.Vector());
}
int R3Parallel(const R3Vector& vector, const R3Span& span) {
  return R3Parallel(vector, span.Vector());
}
// A plane is represented by its normal, which swaps the two relations. Passing the normal as a
// vector selects the vector overload, so this and its counterpart in R3Perpendicular do not call
// each other in a loop.
int R3Parallel(const R3Vector& vector, const R3Plane& plane) {
  return R3Perpendicular(vector, plane.Normal());
}
int R3Parallel(const R3Line& line1, const R3Line& line2) {
  return R3Parallel(line1.Vector(), line2.Vector());
}
int R3Parallel(const R3Line& line, const R3Ray& ray) {
  return R3Parallel(line.Vector(), ray.Vector());
}
int R3Parallel(const R3Line& line, const R3Span& span) {
  return R3Parallel(line.Vector(), span.Vector());
}
int R3Parallel(const R3Line& line, const R3Plane& plane) {
  return R3Perpendicular(line.Vector(), plane.Normal());
}
int R3Parallel(const R3Ray& ray1, const R3Ray& ray2) {
  return R3Parallel(ray1.Vector(), ray2.Vector());
}
int R3Parallel(const R3Ray& ray, const R3Span& span) {
  return R3Parallel(ray.Vector(), span.Vector());
}
int R3Parallel(const R3Ray& ray, const R3Plane& plane) {
  return R3Perpendicular(ray.Vector(), plane.Normal());
}
int R3Parallel(const R3Span& span1, const R3Span& span2) {
  return R3Parallel(span1.Vector(), span2.Vector());
}
int R3Parallel(const R3Span& span, const R3Plane& plane) {
  return R3Perpendicular(span.Vector(), plane.Normal());
}
int R3Parallel(const R3Plane& plane1, const R3Plane& plane2) {
  return R3Parallel(plane1.Normal(), plane2.Normal());
}

// The tolerance is absolute: for unit vectors it limits the cosine of the angle, for longer ones
// it is stricter. A zero vector passes against any finite vector, so a zero-length span counts as
// parallel to every plane.
int R3Perpendicular(const R3Vector& vector1, const R3Vector& vector2) {
  return IsZero(vector1.Dot(vector2));
}
int R3Perpendicular(const R3Vector& vector, const R3Line& line) {
  return R3Perpendicular(vector, line.Vector());
}
int R3Perpendicular(const R3Vector& vector, const R3Ray& ray) {
  return R3Perpendicular(vector, ray.Vector());
}
int R3Perpendicular(const R3Vector& vector, const R3Span& span) {
  return R3Perpendicular(vector, span.Vector());
}
int R3Perpendicular(const R3Vector& vector, const R3Plane& plane) {
  return R3Parallel(vector, plane.Normal());
}
int R3Perpendicular(const R3Line& line1, const R3Line& line2) {
  return R3Perpendicular(line1.Vector(), line2.Vector());
}
int R3Perpendicular(const R3Line& line, const R3Ray& ray) {
  return R3Perpendicular(line.Vector(), ray.Vector());
}
int R3Perpendicular(const R3Line& line, const R3Span& span) {
  return R3Perpendicular(line.Vector(), span.Vector());
}
int R3Perpendicular(const R3Line& line, const R3Plane& plane) {
  return R3Parallel(line.Vector(), plane.Normal());
}
int R3Perpendicular(const R3Ray& ray1, const R3Ray& ray2) {
  return R3Perpendicular(ray1.Vector(), ray2.Vector());
}
int R3Perpendicular(const R3Ray& ray, const R3Span& span) {
  return R3Perpendicular(ray.Vector(), span.Vector());
}
int R3Perpendicular(const R3Ray& ray, const R3Plane& plane) {
  return R3Parallel(ray.Vector(), plane.Normal());
}
int R3Perpendicular(const R3Span& span1, const R3Span& span2) {
  return R3Perpendicular(span1.Vector(), span2.Vector());
}
int R3Perpendicular(const R3Span& span, const R3Plane& plane) {
  return R3Parallel(span.Vector(), plane.Normal());
}
// Both sides are represented by normals here, so the relation is not swapped.
int R3Perpendicular(const R3Plane& plane1, const R3Plane& plane2) {
  return R3Perpendicular(plane1.Normal(), plane2.Normal());
}

double R3InteriorAngle(const R3Vector& vector, const R3Line& line) {
  return R3InteriorAngle(vector, line.Vector());
}
double R3InteriorAngle(const R3Vector& vector, const R3Ray& ray) {
  return R3InteriorAngle(vector, ray.Vector());
}
double R3InteriorAngle(const R3Vector& vector, const R3Span& span) {
  return R3InteriorAngle(vector, span.Vector());
}
double R3InteriorAngle(const R3Vector& vector, const R3Plane& plane) {
  // Becomes negative once the angle to the normal exceeds RN_PI_OVER_TWO.
  return RN_PI_OVER_TWO - R3InteriorAngle(vector, plane.Normal());
}

R3Point R3Interpolate(const R3Point& point1, const R3Point& point2, double a, double b, double c) {
  // Returning the given points at the ends avoids rounding from the formula below.
  if (IsZero(c - a)) return point1;
  if (IsZero(c - b)) return point2;
  // Keeps the division below away from a vanishing denominator.
  if (IsZero(b - a)) return point1;
  // c is not limited to the range from a to b; outside it the result extends the line. a = 2, b =
  // 6, c = 3 gives a quarter of the way.
  return point1 + (point2 - point1) * ((c - a) / (b - a));
}
