/*
 * Decides whether two primitives, or three planes, meet and, for many pairs, where. Point tests
 * against concrete primitives rest on R3Contains, while tests against an R3Shape are handed to the
 * shape's own Intersects. Line, ray and span crossings share LineMeetsRayLine, which treats both
 * arguments as unbounded; callers then hold the parameters against starts and lengths, and
 * collinear pieces are compared as intervals. Rays against solids check the start for containment
 * first and look for an entry point only from outside. The parameter formulas rely on unit
 * directions and normals, and no state survives a call.
 */
#include "geometry/R3Intersect.h"

#include <cmath>

#include "geometry/R3Contain.h"
#include "geometry/R3Distance.h"

// Both ends count as zero, so a value exactly RN_EPSILON away still passes; a NaN fails both
// comparisons and is not zero.
static bool IsZero(double x) { return x >= -RN_EPSILON && x <= RN_EPSILON; }

int R3Intersects(const R3Point& point1, const R3Point& point2) {
  return R3Contains(point1, point2) ? 1 : 0;
}

int R3Intersects(const R3Point& point, const R3Line& line) {
  return R3Contains(line, point) ? 1 : 0;
}

// The parameter is written only once containment holds, so on a 0 result the caller's t keeps its
// old value.
int R3Intersects(const R3Point& point, const R3Ray& ray, double* t) {
  if (!R3Contains(ray, point)) return 0;
  if (t) *t = ray.T(point);
  return 1;
}

int R3Intersects(const R3Point& point, const R3Span& span, double* t) {
  if (!R3Contains(span, point)) return 0;
  if (t) *t = span.T(point);
  return 1;
}

int R3Intersects(const R3Point& point, const R3Plane& plane) {
  return R3Contains(plane, point) ? 1 : 0;
}

int R3Intersects(const R3Point& point, const R3Halfspace& halfspace) {
  return R3Contains(halfspace, point) ? 1 : 0;
}

int R3Intersects(const R3Point& point, const R3Box& box) { return R3Contains(box, point) ? 1 : 0; }

int R3Intersects(const R3Point& point, const R3Sphere& sphere) {
  return R3Contains(sphere, point) ? 1 : 0;
}

int R3Intersects(const R3Point& point, const R3Shape& shape) { return shape.Intersects(point); }

// Finds the point of line1 nearest to line2 and accepts it if line2 contains it, so skew lines
// give 0. With both directions of unit length, a is the cosine of the angle between them.
int R3Intersects(const R3Line& line1, const R3Line& line2, R3Point* hit) {
  const R3Point& p1 = line1.Point();
  const R3Point& p2 = line2.Point();
  const R3Vector& d1 = line1.Vector();
  const R3Vector& d2 = line2.Vector();
  double a = d1.Dot(d2);
  double denom = a * a - 1.0;
  // For unit directions denom is minus the squared sine of the angle, so it vanishes for parallel
  // and opposite lines alike. This test must precede the division; parallel lines coincide if one
  // point of line2 lies on line1, and hit is then left alone.
  if (IsZero(denom)) return R3Contains(line1, p2) ? 2 : 0;
  R3Vector v1 = p1.Vector(), v2 = p2.Vector();
  // Setting the connecting segment perpendicular to both directions gives s. Example: line1 is the
  // x axis and line2 runs along y through (3, -2, 0); a is 0, denom is -1, and s = -3 / -1 = 3,
  // giving (3, 0, 0).
  double s = (d1.Dot(v1) + a * d2.Dot(v2) - a * d2.Dot(v1) - d1.Dot(v2)) / denom;
  R3Point closest = p1 + d1 * s;
  if (!R3Contains(line2, closest)) return 0;
  if (hit) *hit = closest;
  return 1;
}

// The line p + d u against the ray s + e t: 1 with the ray's point nearest the
// line when that lies on the line (t unchecked against the start), 3 when the
// ray lies on the line, 0 otherwise.
static int LineMeetsRayLine(const R3Line& line, const R3Point& s, const R3Vector& e,
                            R3Point* closest, double* t) {
  const R3Point& p = line.Point();
  const R3Vector& d = line.Vector();
  double a = e.Dot(d);
  double denom = a * a - 1.0;
  if (IsZero(denom)) return R3Contains(line, s) ? 3 : 0;
  R3Vector vs = s.Vector(), vp = p.Vector();
  double u = (e.Dot(vs) + a * d.Dot(vp) - a * d.Dot(vs) - e.Dot(vp)) / denom;
  R3Point q = s + e * u;
  if (!R3Contains(line, q)) return 0;
  *closest = q;
  *t = u;
  return 1;
}

// LineMeetsRayLine leaves q and u untouched unless it returns 1, so code is examined before either
// is used. When the ray lies on the line, its start is reported with t = 0.
int R3Intersects(const R3Line& line, const R3Ray& ray, R3Point* hit, double* t) {
  R3Point q;
  double u = 0.0;
  int code = LineMeetsRayLine(line, ray.Start(), ray.Vector(), &q, &u);
  if (code == 3) {
    if (hit) *hit = ray.Start();
    if (t) *t = 0.0;
    return 3;
  }
  // A crossing behind the start is not on the ray.
  if (code == 0 || u < -RN_EPSILON) return 0;
  if (hit) *hit = q;
  if (t) *t = u;
  return 1;
}

int R3Intersects(const R3Line& line, const R3Span& span, R3Point* hit, double* t) {
  R3Point q;
  double u = 0.0;
  int code = LineMeetsRayLine(line, span.Start(), span.Vector(), &q, &u);
  if (code == 3) {
    if (hit) *hit = span.Start();
    if (t) *t = 0.0;
    return 4;
  }
  // The helper ignores the span's ends, so both are applied here, with the tolerance letting a
  // crossing at an endpoint survive rounding. Comparing u with Length() works because the span's
  // direction is of unit length.
  if (code == 0 || u < -RN_EPSILON || u > span.Length() + RN_EPSILON) return 0;
  if (hit) *hit = q;
  if (t) *t = u;
  return 1;
}

int R3Intersects(const R3Line& line, const R3Plane& plane, R3Point* hit) {
  const R3Point& p = line.Point();
  const R3Vector& d = line.Vector();
  double a = plane.Normal().Dot(d);
  if (IsZero(a)) return R3Contains(plane, p) ? 2 : 0;
  // Dividing the signed distance by a converts height above the plane into travel along the line.
  // At height 6 with a = -0.5 the quotient is -12, so the hit lies 12 units forward along d.
  if (hit) *hit = p - d * (R3SignedDistance(plane, p) / a);
  return 1;
}

// A line that crosses the boundary has exactly one half inside, so the answer is 3 whether or not
// ray is supplied. The ray starts at the crossing and is turned to run with the normal; the final
// 1 tells the constructor the direction is already normalized.
int R3Intersects(const R3Line& line, const R3Halfspace& halfspace, R3Ray* ray) {
  const R3Point& p = line.Point();
  const R3Vector& d = line.Vector();
  double a = halfspace.Normal().Dot(d);
  if (IsZero(a)) return R3Contains(halfspace, p) ? 2 : 0;
  if (ray) {
    R3Point start = p - d * (R3SignedDistance(halfspace.Plane(), p) / a);
    *ray = R3Ray(start, a > RN_EPSILON ? d : -d, 1);
  }
  return 3;
}

int R3Intersects(const R3Line& line, const R3Box& box, R3Point* hit) {
  const R3Point& p = line.Point();
  const R3Vector& d = line.Vector();
  if (R3Contains(box, p)) {
    if (hit) *hit = p;
    return 4;
  }
  // On each axis only the face the line enters through is tried. The first face whose crossing
  // falls within the box on the other two axes is the entry point, so exit faces need no test.
  for (int axis = 0; axis < 3; axis++) {
    double dk = d[axis];
    // A line that hardly moves along this axis cannot be solved for a face on it, and dividing by
    // dk would blow up; the remaining axes settle the matter.
    if (IsZero(dk)) continue;
    // Travelling up an axis the line enters through the minimum face.
    double face = dk > RN_EPSILON ? box.Min()[axis] : box.Max()[axis];
    R3Point q = p + d * ((face - p[axis]) / dk);
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    if (q[i] < box.Min()[i] - RN_EPSILON || q[i] > box.Max()[i] + RN_EPSILON) continue;
    if (q[j] < box.Min()[j] - RN_EPSILON || q[j] > box.Max()[j] + RN_EPSILON) continue;
    if (hit) *hit = q;
    return 4;
  }
  return 0;
}

int R3Intersects(const R3Line& line, const R3Sphere& sphere, R3Point* hit) {
  if (sphere.IsEmpty()) return 0;
  const R3Point& p = line.Point();
  const R3Vector& d = line.Vector();
  if (R3Contains(sphere, p)) {
    if (hit) *hit = p;
    return 4;
  }
  R3Vector v = sphere.Center() - p;
  double c = v.Dot(d);
  double r = sphere.Radius();
  // q is the squared half-length of the chord: the squared radius less the squared distance from
  // centre to line. With r = 5, c = 10 and the line passing 3 from the centre, q = 25 - 9 = 16, so
  // the first crossing is at 10 - 4 = 6.
  double q = r * r - (v.Dot(v) - c * c);
  if (q < -RN_EPSILON) return 0;
  // A grazing line can leave q slightly below zero and still pass the test above; clamping keeps
  // the square root from returning NaN.
  if (hit) *hit = p + d * (c - std::sqrt(q > 0.0 ? q : 0.0));
  return IsZero(q) ? 1 : 4;
}

int R3Intersects(const R3Line& line, const R3Shape& shape) { return shape.Intersects(line); }

// Where a collinear span overlaps the piece [lo1, hi1] (hi1 < 0: unbounded) of
// the first argument's line, in the first argument's parameter; a and b are the
// parameters of the span's ends.
static int CollinearOverlap(double lo1, double hi1, double a, double b, double* lo, double* hi) {
  // The span may run against the first argument's direction, so its ends are sorted first.
  // Example: piece [0, 10] with ends a = 12 and b = 4 becomes [4, 12] and overlaps in [4, 10].
  double lo2 = a < b ? a : b, hi2 = a < b ? b : a;
  double from = lo1 > lo2 ? lo1 : lo2;
  double to = hi2;
  if (hi1 >= 0.0 && hi1 < to) to = hi1;
  // Pieces that meet end to end within the tolerance still overlap, so hi can come out marginally
  // below lo; CollinearResult turns that into a single point.
  if (to < from - RN_EPSILON) return 0;
  *lo = from;
  *hi = to;
  return 1;
}

// The result of two collinear bounded pieces: a point or a span.
static int CollinearResult(const R3Point& start, const R3Vector& dir, double lo, double hi,
                           R3Point* hit, double* t1) {
  *hit = start + dir * lo;
  if (t1) *t1 = lo;
  return (hi - lo <= RN_EPSILON) ? 1 : 4;
}

// Ray2 is solved against the whole line of ray1, so q is a point of ray2's line and u2 its
// parameter there. Ray1's own parameter is recovered from q afterwards, and both must clear their
// starts.
int R3Intersects(const R3Ray& ray1, const R3Ray& ray2, R3Point* hit, double* t1, double* t2) {
  R3Point q;
  double u2 = 0.0;
  int code = LineMeetsRayLine(ray1.Line(), ray2.Start(), ray2.Vector(), &q, &u2);
  if (code == 0) return 0;
  if (code == 3) {
    // Collinear: ray2 starts at parameter a along ray1 and runs to one end.
    double a = ray1.T(ray2.Start());
    int result;
    double lo;
    // Rays pointing the same way share everything from the later start onwards, which is again a
    // ray.
    if (ray1.Vector().Dot(ray2.Vector()) > 0.0) {
      lo = a > 0.0 ? a : 0.0;
      result = 3;
    } else {
      // Facing rays share the stretch from 0 to a on ray1. With a = 5 the result is 4, t1 is 0 and
      // t2 is 5; a near 0 means only the starts touch, and a clearly negative means they point
      // apart.
      if (a < -RN_EPSILON) return 0;
      lo = 0.0;
      result = (a <= RN_EPSILON) ? 1 : 4;
    }
    R3Point start = ray1.Point(lo);
    if (hit) *hit = start;
    if (t1) *t1 = lo;
    if (t2) *t2 = ray2.T(start);
    return result;
  }
  double u1 = ray1.T(q);
  if (u1 < -RN_EPSILON || u2 < -RN_EPSILON) return 0;
  if (hit) *hit = q;
  if (t1) *t1 = u1;
  if (t2) *t2 = u2;
  return 1;
}

int R3Intersects(const R3Ray& ray, const R3Span& span, R3Point* hit, double* t1, double* t2) {
  R3Point q;
  double u2 = 0.0;
  int code = LineMeetsRayLine(ray.Line(), span.Start(), span.Vector(), &q, &u2);
  if (code == 0) return 0;
  if (code == 3) {
    double lo, hi;
    // The -1.0 marks the ray as having no upper end, so only the span's far end limits the
    // overlap.
    if (!CollinearOverlap(0.0, -1.0, ray.T(span.Start()), ray.T(span.End()), &lo, &hi)) return 0;
    R3Point start;
    int result = CollinearResult(ray.Start(), ray.Vector(), lo, hi, &start, t1);
    if (hit) *hit = start;
    // The overlap is measured along the ray, so the span's parameter is derived from the shared
    // point; it is the span's length when the span runs towards the ray's start.
    if (t2) *t2 = span.T(start);
    return result;
  }
  double u1 = ray.T(q);
  if (u1 < -RN_EPSILON || u2 < -RN_EPSILON || u2 > span.Length() + RN_EPSILON) return 0;
  if (hit) *hit = q;
  if (t1) *t1 = u1;
  if (t2) *t2 = u2;
  return 1;
}

// Works like the ray and span case, except that both pieces are bounded: collinear spans pass a
// real upper limit to CollinearOverlap, and a crossing must fit within both lengths.
int R3Intersects(const R3Span& span1, const R3Span& span2, R3Point* hit, double* t1, double* t2) {
  R3Point q;
  double u2 = 0.0;
  int code = LineMeetsRayLine(span1.Line(), span2.Start(), span2.Vector(), &q, &u2);
  if (code == 0) return 0;
  if (code == 3) {
    double lo, hi;
    if (!CollinearOverlap(0.0, span1.Length(), span1.T(span2.Start()), span1.T(span2.End()), &lo,
                          &hi))
      return 0;
    R3Point start;
    int result = CollinearResult(span1.Start(), span1.Vector(), lo, hi, &start, t1);
    if (hit) *hit = start;
    if (t2) *t2 = span2.T(start);
    return result;
  }
  double u1 = span1.T(q);
  if (u1 < -RN_EPSILON || u1 > span1.Length() + RN_EPSILON) return 0;
  if (u2 < -RN_EPSILON || u2 > span2.Length() + RN_EPSILON) return 0;
  if (hit) *hit = q;
  if (t1) *t1 = u1;
  if (t2) *t2 = u2;
  return 1;
}

int R3Intersects(const R3Ray& ray, const R3Plane& plane, R3Point* hit, double* t) {
  double a = plane.Normal().Dot(ray.Vector());
  // Only a ray moving against the normal can hit. Starting at height 6 with a = -0.5 gives u = 12;
  // a start clearly below the plane gives a negative u and misses.
  if (a < -RN_EPSILON) {
    double u = -R3SignedDistance(plane, ray.Start()) / a;
    if (u < -RN_EPSILON) return 0;
    if (hit) *hit = ray.Point(u);
    if (t) *t = u;
    return 1;
  }
  if (a <= RN_EPSILON) return R3Contains(plane, ray.Start()) ? 3 : 0;
  return 0;
}

int R3Intersects(const R3Ray& ray, const R3Halfspace& halfspace, R3Point* hit, double* t) {
  double a = halfspace.Normal().Dot(ray.Vector());
  if (R3Contains(halfspace, ray.Start())) {
    if (hit) *hit = ray.Start();
    if (t) *t = 0.0;
    return a > RN_EPSILON ? 3 : 4;
  }
  // The start is already known to be outside here, so a ray that runs parallel to the boundary or
  // away from it can never get in.
  if (a <= RN_EPSILON) return 0;
  // From outside heading in: the rest of the ray beyond the boundary is inside.
  double u = -R3SignedDistance(halfspace.Plane(), ray.Start()) / a;
  if (hit) *hit = ray.Point(u);
  if (t) *t = u;
  return 3;
}

// The start is tested before any face, so the loop below deals only with starts outside the box.
// An empty box is rejected first.
int R3Intersects(const R3Ray& ray, const R3Box& box, R3Point* hit, R3Vector* normal, double* t) {
  if (box.IsEmpty()) return 0;
  const R3Point& s = ray.Start();
  const R3Vector& d = ray.Vector();
  if (R3Contains(box, s)) {
    if (hit) *hit = s;
    if (normal) *normal = d;
    if (t) *t = 0.0;
    return 4;
  }
  for (int axis = 0; axis < 3; axis++) {
    double face;
    // A face counts only if the ray moves towards it and the start has not passed it, which keeps
    // u from being negative. For a unit box at the origin and a ray along +x from (-2, 0.5, 0.5),
    // the minimum x face gives u = 2 and normal (-1, 0, 0).
    if (d[axis] > RN_EPSILON && box.Min()[axis] - s[axis] >= 0.0) {
      face = box.Min()[axis];
    } else if (d[axis] < -RN_EPSILON && box.Max()[axis] - s[axis] <= 0.0) {
      face = box.Max()[axis];
    } else {
      continue;
    }
    double u = (face - s[axis]) / d[axis];
    R3Point q = ray.Point(u);
    int i = (axis + 1) % 3, j = (axis + 2) % 3;
    // The crossing is on the face's plane by construction; it is on the face itself only if the
    // other two coordinates are also within the box.
    if (q[i] < box.Min()[i] - RN_EPSILON || q[i] > box.Max()[i] + RN_EPSILON) continue;
    if (q[j] < box.Min()[j] - RN_EPSILON || q[j] > box.Max()[j] + RN_EPSILON) continue;
    if (hit) *hit = q;
    if (normal) {
      R3Vector n(0.0, 0.0, 0.0);
      n[axis] = d[axis] > 0.0 ? -1.0 : 1.0;
      *normal = n;
    }
    if (t) *t = u;
    return 4;
  }
  return 0;
}

int R3Intersects(const R3Ray& ray, const R3Sphere& sphere, R3Point* hit, R3Vector* normal,
                 double* t) {
  if (sphere.IsEmpty()) return 0;
  const R3Point& s = ray.Start();
  const R3Vector& d = ray.Vector();
  if (R3Contains(sphere, s)) {
    if (hit) *hit = s;
    if (normal) *normal = d;
    if (t) *t = 0.0;
    return 4;
  }
  R3Vector v = sphere.Center() - s;
  double c = v.Dot(d);
  // With the start outside, a centre beside or behind it means the ray is moving away from the
  // sphere, so no forward crossing exists.
  if (c <= RN_EPSILON) return 0;
  double r = sphere.Radius();
  double q = r * r - (v.Dot(v) - c * c);
  if (q < -RN_EPSILON) return 0;
  // Taking the smaller root gives the entry point. The clamp covers a grazing ray whose q is
  // slightly negative through rounding.
  double u = c - std::sqrt(q > 0.0 ? q : 0.0);
  R3Point p = ray.Point(u);
  if (hit) *hit = p;
  if (normal) {
    if (r > RN_EPSILON) {
      *normal = (p - sphere.Center()) / r;
    } else {
      // A point-like sphere has no surface to take a normal from: face the ray.
      R3Vector n = -d;
      n.Normalize();
      *normal = n;
    }
  }
  if (t) *t = u;
  return IsZero(q) ? 1 : 4;
}

int R3Intersects(const R3Ray& ray, const R3Circle& circle, R3Point* hit, R3Vector* normal,
                 double* t) {
  if (circle.IsEmpty()) return 0;
  R3Point p(R3null_point);
  double u = 0.0;
  // The plane test answers 0, 1 or 3, and answers 1 only for a ray travelling against the normal,
  // so the disc too is hit from its positive side only. Any other code means the two functions
  // have drifted apart.
  switch (R3Intersects(ray, circle.Plane(), &p, &u)) {
    case 0:
      return 0;
    case 3:
      // In the circle's plane: a stretch of the disc when the ray passes within
      // the radius of the centre.
      if (R3Distance(circle.Center(), ray) > circle.Radius() + RN_EPSILON) return 0;
      return 4;
    case 1: {
      double r = circle.Radius();
      // The comparison is between squared lengths, so the tolerance applies to the squares and not
      // to the distance from the rim.
      if (R3SquaredDistance(p, circle.Center()) - r * r > RN_EPSILON) return 0;
      if (hit) *hit = p;
      if (normal) *normal = circle.Normal();
      if (t) *t = u;
      return 1;
    }
    default:
      RNAbort("Invalid intersection result");
      return 0;
  }
}

int R3Intersects(const R3Ray& ray, const R3Shape& shape, R3Point* hit, R3Vector* normal,
                 double* t) {
  return shape.Intersects(ray, hit, normal, t);
}

// Compares the signed distances of the two ends, so unlike a ray a span may cross from either
// side. When the ends straddle the plane, u divides the length in proportion: length 8 with
// distances 3 and -1 gives 8 * 3 / 4 = 6.
int R3Intersects(const R3Span& span, const R3Plane& plane, R3Point* hit, double* t) {
  double d1 = R3SignedDistance(plane, span.Start());
  double d2 = R3SignedDistance(plane, span.End());
  double length = span.Length();
  double u;
  if (d1 > RN_EPSILON) {
    if (d2 > RN_EPSILON) return 0;
    // An end within the tolerance but not across the plane has no sign change to interpolate, so
    // the end itself is taken as the crossing.
    u = (d2 < 0.0) ? length * d1 / (d1 - d2) : length;
  } else if (d1 < -RN_EPSILON) {
    if (d2 < -RN_EPSILON) return 0;
    u = (d2 > 0.0) ? length * d1 / (d1 - d2) : length;
  } else if (d2 > RN_EPSILON) {
    u = (d1 < 0.0) ? length * d1 / (d1 - d2) : 0.0;
  } else if (d2 < -RN_EPSILON) {
    u = (d1 > 0.0) ? length * d1 / (d1 - d2) : 0.0;
  } else {
    if (hit) *hit = span.Start();
    if (t) *t = 0.0;
    return 4;
  }
  // The exact comparisons are deliberate: u was assigned length or 0.0 directly in those cases,
  // and returning the stored endpoint avoids the rounding of Point(u).
  if (hit) *hit = (u == length) ? span.End() : (u == 0.0 ? span.Start() : span.Point(u));
  if (t) *t = u;
  return 1;
}

int R3Intersects(const R3Span& span, const R3Halfspace& halfspace, R3Point* hit, double* t) {
  if (R3Contains(halfspace, span.Start())) {
    if (hit) *hit = span.Start();
    if (t) *t = 0.0;
    return 4;
  }
  // The start is outside from here on, so only a span that climbs along the normal can reach the
  // boundary.
  double a = halfspace.Normal().Dot(span.Vector());
  if (a <= RN_EPSILON) return 0;
  // From outside heading in: inside from the boundary crossing on, if it comes
  // before the end.
  double u = -R3SignedDistance(halfspace.Plane(), span.Start()) / a;
  if (u > span.Length() + RN_EPSILON) return 0;
  if (hit) *hit = span.Point(u);
  if (t) *t = u;
  return 4;
}

int R3Intersects(const R3Span& span, const R3Shape& shape, R3Point* hit, double* t) {
  R3Point p(R3null_point);
  double u = 0.0;
  switch (shape.Intersects(span.Ray(), &p, nullptr, &u)) {
    case 0:
      return 0;
    case 1:
      if (u > span.Length() + RN_EPSILON) return 0;
      if (hit) *hit = p;
      if (t) *t = u;
      return 1;
    case 3:
    case 4:
      if (hit) *hit = p;
      if (t) *t = u;
      return 4;
    default:
      RNAbort("Illegal intersection");
      return 0;
  }
}

int R3Intersects(const R3Plane& plane1, const R3Plane& plane2, R3Line* line) {
  const R3Vector& u1 = plane1.Normal();
  const R3Vector& u2 = plane2.Normal();
  double d1 = plane1.D(), d2 = plane2.D();
  R3Vector v = u1 % u2;
  // For unit normals this length is the sine of the angle between the planes. Opposite normals
  // describe the same plane with offsets of opposite sign, such as 3 and -3, which is why the sum
  // is tested in that case.
  if (v.Length() <= RN_EPSILON) {
    // Parallel: the same plane when the offsets agree for the sense of the normals.
    double gap = (u1.Dot(u2) >= 0.0) ? d1 - d2 : d1 + d2;
    return IsZero(gap) ? 5 : 0;
  }
  if (line) {
    // The point with coordinate 0 on the dominant axis k; the two remaining
    // equations have the determinant v[k] of the unnormalized cross product.
    int k = v.MaxDimension();
    int i = (k + 1) % 3, j = (k + 2) % 3;
    R3Point p(0.0, 0.0, 0.0);
    // Points on a plane satisfy normal.p + D = 0. For x = 2 and y = 3 the offsets are -2 and -3, v
    // is (0, 0, 1) and k is 2, which yields the point (2, 3, 0).
    p[i] = (d2 * u1[j] - d1 * u2[j]) / v[k];
    p[j] = (d1 * u2[i] - d2 * u1[i]) / v[k];
    *line = R3Line(p, v);
  }
  return 2;
}

int R3Intersects(const R3Plane& plane1, const R3Plane& plane2, const R3Plane& plane3,
                 R3Point* hit) {
  const R3Vector& u1 = plane1.Normal();
  const R3Vector& u2 = plane2.Normal();
  const R3Vector& u3 = plane3.Normal();
  R3Vector c23 = u2 % u3, c31 = u3 % u1, c12 = u1 % u2;
  double det = u1.Dot(c23);
  // The determinant vanishes when the normals lie in one plane, so there is no unique point. Three
  // planes that share just a line also end up here and return 0.
  if (IsZero(det)) {
    return (R3Contains(plane1, plane2) && R3Contains(plane1, plane3)) ? 5 : 0;
  }
  if (hit) {
    // This is Cramer's rule written with cross products; the minus sign on det comes from D being
    // the negated offset. The planes x = 2, y = 3 and z = 4 give sum (-2, -3, -4) and det 1, hence
    // (2, 3, 4).
    R3Vector sum = c23 * plane1.D() + c31 * plane2.D() + c12 * plane3.D();
    *hit = (sum / -det).Point();
  }
  return 1;
}

int R3Intersects(const R3Plane& plane, const R3Halfspace& halfspace) {
  // A plane that is not parallel to the boundary must cross it. A parallel one is wholly inside or
  // outside, so a single point decides.
  if (!R3Parallel(plane.Normal(), halfspace.Normal())) return -1;
  return R3Contains(halfspace, plane.Point()) ? 1 : 0;
}

int R3Intersects(const R3Plane& plane, const R3Box& box) {
  // The octant picks the corner farthest along the normal, and 7 - octant the one diagonally
  // opposite. The plane misses the box only if the first is below it or the second above it; these
  // comparisons use no tolerance, and an exact touch counts as meeting.
  int octant = plane.Normal().Octant();
  if (R3SignedDistance(plane, box.Corner(octant)) < 0.0) return 0;
  if (R3SignedDistance(plane, box.Corner(7 - octant)) > 0.0) return 0;
  return 1;
}

// Touching within the tolerance is 1, overlap -1, a gap 0.
static int TouchOrOverlap(double gap) {
  if (gap > RN_EPSILON) return 0;
  if (gap >= -RN_EPSILON) return 1;
  return -1;
}

int R3Intersects(const R3Plane& plane, const R3Sphere& sphere) {
  return TouchOrOverlap(std::fabs(R3SignedDistance(plane, sphere.Center())) - sphere.Radius());
}

int R3Intersects(const R3Plane& plane, const R3Shape& shape) { return shape.Intersects(plane); }

int R3Intersects(const R3Halfspace& halfspace1, const R3Halfspace& halfspace2) {
  // Unless the normals are opposite, two halfspaces always share points. Opposite ones either form
  // a slab or leave a gap, so one boundary point of the second is enough to tell.
  if (!R3Contains(halfspace1.Normal(), -halfspace2.Normal())) return -1;
  return R3Contains(halfspace1, halfspace2.Plane().Point()) ? 1 : 0;
}

int R3Intersects(const R3Halfspace& halfspace, const R3Box& box) {
  // If even the corner reaching farthest along the normal is outside, so is the whole box.
  // Touching is not told apart from overlap here.
  return R3Contains(halfspace, box.Corner(halfspace.Normal().Octant())) ? -1 : 0;
}

int R3Intersects(const R3Halfspace& halfspace, const R3Sphere& sphere) {
  // s is the height of the sphere's highest point above the boundary, so -s is the gap. A centre
  // at -5 with radius 2 gives s = -3, a gap of 3 and the answer 0.
  double s = R3SignedDistance(halfspace.Plane(), sphere.Center()) + sphere.Radius();
  return TouchOrOverlap(-s);
}

int R3Intersects(const R3Halfspace& halfspace, const R3Circle& circle) {
  double s =
      R3SignedDistance(halfspace.Plane(), circle.Center()) + circle.Reach(halfspace.Normal());
  return TouchOrOverlap(-s);
}

int R3Intersects(const R3Halfspace& halfspace, const R3Shape& shape) {
  return shape.Intersects(halfspace);
}

int R3Intersects(const R3Box& box1, const R3Box& box2, R3Box* overlap) {
  // Boxes are apart as soon as their intervals are apart on one axis. Otherwise the overlap takes
  // the larger minimum and the smaller maximum, so [0, 4] and [3, 9] share [3, 4].
  for (int axis = 0; axis < 3; axis++) {
    if (box1.Min()[axis] > box2.Max()[axis] + RN_EPSILON) return 0;
    if (box2.Min()[axis] > box1.Max()[axis] + RN_EPSILON) return 0;
  }
  if (overlap) {
    R3Point lo, hi;
    for (int axis = 0; axis < 3; axis++) {
      lo[axis] = box1.Min()[axis] > box2.Min()[axis] ? box1.Min()[axis] : box2.Min()[axis];
      hi[axis] = box1.Max()[axis] < box2.Max()[axis] ? box1.Max()[axis] : box2.Max()[axis];
    }
    overlap->Reset(lo, hi);
  }
  return 1;
}

int R3Intersects(const R3Box& box, const R3Sphere& sphere) {
  return IsZero(R3Distance(box, sphere)) ? 1 : 0;
}

int R3Intersects(const R3Box& box, const R3Shape& shape) { return shape.Intersects(box); }

int R3Intersects(const R3Sphere& sphere1, const R3Sphere& sphere2) {
  double r = sphere1.Radius() + sphere2.Radius();
  // Squared distances avoid a square root, so the gap and its tolerance are in squared units.
  // Radii 2 and 3 with centres 5 apart give 25 - 25 = 0, a touch; 4 apart gives -9, an overlap.
  return TouchOrOverlap(R3SquaredDistance(sphere1.Center(), sphere2.Center()) - r * r);
}

int R3Intersects(const R3Sphere& sphere, const R3Shape& shape) { return shape.Intersects(sphere); }

// The second shape answers, receiving the first as its argument.
int R3Intersects(const R3Shape& shape1, const R3Shape& shape2) { return shape2.Intersects(shape1); }
