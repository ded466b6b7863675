#include "planar/R2Intersect.h"

#include <cmath>

#include "planar/R2Contain.h"
#include "planar/R2Distance.h"

static int NotImplemented() { RNAbort("Not implemented"); }

static void IllegalIntersection() { RNAbort("Illegal intersection"); }

int R2Intersects(const R2Point& point1, const R2Point& point2) {
  return R2Contains(point1, point2) ? 1 : 0;
}

int R2Intersects(const R2Point& point, const R2Line& line) {
  return R2Contains(line, point) ? 1 : 0;
}

int R2Intersects(const R2Point& point, const R2Ray& ray, double* t) {
  if (!R2Contains(ray, point)) return 0;
  if (t) *t = ray.T(point);
  return 1;
}

int R2Intersects(const R2Point& point, const R2Span& span, double* t) {
  if (!R2Contains(span, point)) return 0;
  if (t) *t = span.T(point);
  return 1;
}

int R2Intersects(const R2Point& point, const R2Halfspace& halfspace) {
  return R2Contains(halfspace, point) ? 1 : 0;
}

int R2Intersects(const R2Point& point, const R2Box& box) { return R2Contains(box, point) ? 1 : 0; }

int R2Intersects(const R2Point& point, const R2Circle& circle) {
  return R2Contains(circle, point) ? 1 : 0;
}

int R2Intersects(const R2Line& line1, const R2Line& line2, R2Point* hit) {
  const R2Vector& n1 = line1.Normal();
  const R2Vector& n2 = line2.Normal();
  double g = n1.Y() * n2.X() - n1.X() * n2.Y();
  if (RNIsZero(g)) return R2Contains(line1, line2.Point()) ? 2 : 0;
  if (hit) {
    // Cramer's rule on n1 . p = -c1, n2 . p = -c2, whose determinant is -g.
    double c1 = line1.C(), c2 = line2.C();
    *hit = R2Point((n2.Y() * c1 - n1.Y() * c2) / g, (n1.X() * c2 - n2.X() * c1) / g);
  }
  return 1;
}

int R2Intersects(const R2Line& line, const R2Ray& ray, R2Point* hit, double* t) {
  const R2Point& s = ray.Start();
  const R2Vector& d = ray.Direction();
  double a = line.Normal().Dot(d);
  if (RNIsZero(a)) {
    if (!R2Contains(line, s)) return 0;
    if (hit) *hit = s;
    if (t) *t = 0.0;
    return 3;
  }
  double u = -R2SignedDistance(line, s) / a;
  // A crossing behind the start is not on the ray.
  if (u < -RN_EPSILON) return 0;
  if (hit) *hit = ray.Point(u);
  if (t) *t = u;
  return 1;
}

int R2Intersects(const R2Line& line, const R2Span& span, R2Point* hit, double* t) {
  R2Point p;
  double u = 0.0;
  switch (R2Intersects(line, span.Ray(), &p, &u)) {
    case 0:
      return 0;
    case 1:
      if (u - span.Length() > RN_EPSILON) return 0;
      if (hit) *hit = p;
      if (t) *t = u;
      return 1;
    case 3:
      if (hit) *hit = p;
      if (t) *t = u;
      return 4;
    default:
      IllegalIntersection();
      return 0;
  }
}

int R2Intersects(const R2Line&, const R2Halfspace&, R2Ray*) { return NotImplemented(); }
int R2Intersects(const R2Line&, const R2Box&, R2Point*) { return NotImplemented(); }
int R2Intersects(const R2Line&, const R2Circle&, R2Point*) { return NotImplemented(); }

namespace {

// A ray, or with span not null a span, as one piece of a line for the meeting of
// rays and spans.
struct Piece {
  const R2Ray& ray;
  const R2Span* span;

  // A span shorter than RN_EPSILON or a ray without a direction is its start.
  bool IsPoint() const {
    const R2Vector& d = ray.Direction();
    return span ? span->Length() <= RN_EPSILON : RNIsZero(d.Dot(d));
  }
  bool Contains(const R2Point& p) const {
    if (IsPoint()) return R2Contains(ray.Start(), p);
    return span ? R2Contains(*span, p) : R2Contains(ray, p);
  }
  // The parameter of p along the piece; 0 for a point.
  double T(const R2Point& p) const { return IsPoint() ? 0.0 : ray.T(p); }
  bool WithinLength(double t) const {
    return t >= -RN_EPSILON && (!span || t - span->Length() <= RN_EPSILON);
  }
};

// Where two pieces meet. A piece that is a point meets the other where it lies on
// it. Pieces on one line overlap in the interval of the first's parameters that both
// cover; anything else crosses at most once.
int Meet(const Piece& first, const Piece& second, R2Point* hit, double* t1, double* t2) {
  auto report = [&](const R2Point& p, double u1, double u2, int code) {
    if (hit) *hit = p;
    if (t1) *t1 = u1;
    if (t2) *t2 = u2;
    return code;
  };
  const R2Point& s1 = first.ray.Start();
  const R2Point& s2 = second.ray.Start();
  if (first.IsPoint()) return second.Contains(s1) ? report(s1, 0.0, second.T(s1), 1) : 0;
  if (second.IsPoint()) return first.Contains(s2) ? report(s2, first.T(s2), 0.0, 1) : 0;
  const R2Line& line1 = first.ray.Line();
  const R2Line& line2 = second.ray.Line();
  const R2Vector& d1 = first.ray.Direction();
  const R2Vector& d2 = second.ray.Direction();
  double denom = line1.Normal().Dot(d2);
  if (!RNIsZero(denom)) {
    double u1 = R2SignedDistance(line2, s1) / denom;
    double u2 = -R2SignedDistance(line1, s2) / denom;
    if (!first.WithinLength(u1) || !second.WithinLength(u2)) return 0;
    return report(second.ray.Point(u2), u1, u2, 1);
  }
  if (!R2Contains(line1, s2)) return 0;
  // Collinear: the second piece covers [a, b] of the first's parameters, or runs from
  // a to infinity along or against the first's direction when it is a ray.
  double a = first.T(s2);
  double lo = a, hi = a;
  bool along = d1.Dot(d2) > 0.0;
  bool open_lo = false, open_hi = false;
  if (second.span) {
    double b = first.T(second.span->End());
    lo = a < b ? a : b;
    hi = a < b ? b : a;
  } else if (along) {
    open_hi = true;
  } else {
    open_lo = true;
  }
  if (open_lo || lo < 0.0) lo = 0.0;
  if (first.span && (open_hi || hi > first.span->Length())) {
    hi = first.span->Length();
    open_hi = false;
  }
  if (!open_hi && hi < lo - RN_EPSILON) return 0;
  R2Point start = first.ray.Point(lo);
  int code = open_hi ? 3 : (hi - lo <= RN_EPSILON ? 1 : 4);
  return report(start, lo, second.T(start), code);
}

}  // namespace

int R2Intersects(const R2Ray& ray1, const R2Ray& ray2, R2Point* hit, double* t1, double* t2) {
  return Meet(Piece{ray1, nullptr}, Piece{ray2, nullptr}, hit, t1, t2);
}

int R2Intersects(const R2Ray& ray, const R2Span& span, R2Point* hit, double* t1, double* t2) {
  return Meet(Piece{ray, nullptr}, Piece{span.Ray(), &span}, hit, t1, t2);
}

int R2Intersects(const R2Span& span1, const R2Span& span2, R2Point* hit, double* t1, double* t2) {
  return Meet(Piece{span1.Ray(), &span1}, Piece{span2.Ray(), &span2}, hit, t1, t2);
}

int R2Intersects(const R2Ray&, const R2Halfspace&, R2Point*, double*) { return NotImplemented(); }

// A ray starting inside a solid: the start, the ray's direction and t = 0, a stretch.
static int StartsInside(const R2Ray& ray, R2Point* hit, R2Vector* normal, double* t) {
  if (hit) *hit = ray.Start();
  if (normal) *normal = ray.Direction();
  if (t) *t = 0.0;
  return 4;
}

int R2Intersects(const R2Ray& ray, const R2Box& box, R2Point* hit, R2Vector* normal, double* t) {
  if (box.IsEmpty()) return 0;
  const R2Point& s = ray.Start();
  const R2Vector& d = ray.Direction();
  if (R2Contains(box, s)) return StartsInside(ray, hit, normal, t);
  for (int axis = 0; axis < 2; axis++) {
    double side;
    if (d[axis] > RN_EPSILON && s[axis] <= box.Min()[axis]) {
      side = box.Min()[axis];
    } else if (d[axis] < -RN_EPSILON && s[axis] >= box.Max()[axis]) {
      side = box.Max()[axis];
    } else {
      continue;
    }
    double u = (side - s[axis]) / d[axis];
    int other = 1 - axis;
    double q = s[other] + u * d[other];
    if (q < box.Min()[other] - RN_EPSILON || q > box.Max()[other] + RN_EPSILON) continue;
    if (hit) {
      R2Point p;
      p[axis] = side;
      p[other] = q;
      *hit = p;
    }
    if (normal) {
      R2Vector n(0.0, 0.0);
      n[axis] = d[axis] > 0.0 ? -1.0 : 1.0;
      *normal = n;
    }
    if (t) *t = u;
    return 4;
  }
  return 0;
}

int R2Intersects(const R2Ray& ray, const R2Circle& circle, R2Point* hit, R2Vector* normal,
                 double* t) {
  if (circle.IsEmpty()) return 0;
  const R2Point& s = ray.Start();
  const R2Vector& d = ray.Direction();
  if (R2Contains(circle, s)) return StartsInside(ray, hit, normal, t);
  R2Vector v = circle.Center() - s;
  double a = v.Dot(d);
  if (a <= RN_EPSILON) return 0;
  double r = circle.Radius();
  double h = r * r - (v.Dot(v) - a * a);
  if (h < -RN_EPSILON) return 0;
  // A grazing ray may leave h just below 0: it touches where h is taken as 0.
  double u = a - std::sqrt(h > 0.0 ? h : 0.0);
  R2Point p = ray.Point(u);
  if (hit) *hit = p;
  if (normal) {
    if (r > RN_EPSILON) {
      *normal = (p - circle.Center()) / r;
    } else {
      // A point-like circle has no boundary to take a normal from: face the ray.
      R2Vector n = -d;
      n.Normalize();
      *normal = n;
    }
  }
  if (t) *t = u;
  return RNIsZero(h) ? 1 : 4;
}

int R2Intersects(const R2Span&, const R2Halfspace&, R2Point*, double*) { return NotImplemented(); }

// The ray's answer for the span taken as a ray, cut to the span's length.
static int CutToSpan(int code, const R2Span& span, const R2Point& p, double u, R2Point* hit,
                     double* t) {
  switch (code) {
    case 0:
      return 0;
    case 1:
    case 4:
      if (u - span.Length() > RN_EPSILON) return 0;
      if (hit) *hit = p;
      if (t) *t = u;
      return code;
    default:
      IllegalIntersection();
      return 0;
  }
}

int R2Intersects(const R2Span& span, const R2Box& box, R2Point* hit, double* t) {
  R2Point p;
  double u = 0.0;
  int code = R2Intersects(span.Ray(), box, &p, nullptr, &u);
  return CutToSpan(code, span, p, u, hit, t);
}

int R2Intersects(const R2Span& span, const R2Circle& circle, R2Point* hit, double* t) {
  R2Point p;
  double u = 0.0;
  int code = R2Intersects(span.Ray(), circle, &p, nullptr, &u);
  return CutToSpan(code, span, p, u, hit, t);
}

int R2Intersects(const R2Halfspace& halfspace1, const R2Halfspace& halfspace2) {
  if (!R2Contains(halfspace1.Normal(), -halfspace2.Normal())) return -1;
  return R2Contains(halfspace1, halfspace2.Line().Point()) ? 1 : 0;
}

int R2Intersects(const R2Halfspace& halfspace, const R2Box& box) {
  // The empty box's inverted corners would otherwise reach into most halfspaces.
  if (box.IsEmpty()) return 0;
  return R2Contains(halfspace, box.Corner(halfspace.Normal().Quadrant())) ? -1 : 0;
}

// Touching within the tolerance is 1, overlap -1, a gap 0.
static int TouchOrOverlap(double gap) {
  if (gap > RN_EPSILON) return 0;
  if (gap >= -RN_EPSILON) return 1;
  return -1;
}

int R2Intersects(const R2Halfspace& halfspace, const R2Circle& circle) {
  double b = R2SignedDistance(halfspace.Line(), circle.Center()) + circle.Radius();
  return TouchOrOverlap(-b);
}

int R2Intersects(const R2Box& box1, const R2Box& box2, R2Box* overlap) {
  for (int axis = 0; axis < 2; axis++) {
    if (box1.Min()[axis] > box2.Max()[axis] + RN_EPSILON) return 0;
    if (box2.Min()[axis] > box1.Max()[axis] + RN_EPSILON) return 0;
  }
  if (overlap) {
    R2Point lo, hi;
    for (int axis = 0; axis < 2; axis++) {
      lo[axis] = box1.Min()[axis] > box2.Min()[axis] ? box1.Min()[axis] : box2.Min()[axis];
      hi[axis] = box1.Max()[axis] < box2.Max()[axis] ? box1.Max()[axis] : box2.Max()[axis];
    }
    overlap->Reset(lo, hi);
  }
  return -1;
}

int R2Intersects(const R2Box& box, const R2Circle& circle) {
  return RNIsZero(R2Distance(box, circle)) ? 1 : 0;
}

int R2Intersects(const R2Circle& circle1, const R2Circle& circle2) {
  double r = circle1.Radius() + circle2.Radius();
  return TouchOrOverlap(R2SquaredDistance(circle1.Center(), circle2.Center()) - r * r);
}
