/*
 * Answers whether one plane shape holds another, and also classifies or cuts a span by a line and
 * tests whether two boxes touch. The overload is chosen at compile time from the argument types,
 * and many pairs reduce to simpler ones: a span becomes its two ends, a box one or two telling
 * corners, until a distance or coordinate is compared with RN_EPSILON as slack. Pairs with no
 * algorithm end in a helper that stops the program instead of answering. Nothing is remembered
 * between calls.
 */
#include "planar/R2Contain.h"

#include "planar/R2Distance.h"
#include "planar/R2Intersect.h"

// Compares exactly, without a tolerance, so a very short but nonzero direction still counts as a
// direction.
static bool IsNullVector(const R2Vector& v) { return v.X() == 0.0 && v.Y() == 0.0; }

// The int result only lets the stubs below be written as a single return; RNAbort stops the
// program, so no value comes back.
static int NotImplemented() { RNAbort("Not implemented"); }

// Equality within tolerance, component by component. The line and ray tests below reuse it to
// compare directions, so opposite directions do not match.
int R2Contains(const R2Vector& vector1, const R2Vector& vector2) {
  return RNIsEqual(vector1.X(), vector2.X()) && RNIsEqual(vector1.Y(), vector2.Y());
}

int R2Contains(const R2Point& point1, const R2Point& point2) {
  return RNIsEqual(point1.X(), point2.X()) && RNIsEqual(point1.Y(), point2.Y());
}

// A point cannot hold anything of unbounded extent, so the answer needs no look at the arguments.
int R2Contains(const R2Point&, const R2Line&) { return 0; }
int R2Contains(const R2Point&, const R2Ray&) { return 0; }

int R2Contains(const R2Point& point, const R2Span& span) {
  return R2Contains(point, span.Start()) && R2Contains(point, span.End());
}

int R2Contains(const R2Point&, const R2Halfspace&) { return 0; }

int R2Contains(const R2Point& point, const R2Box& box) {
  return box.IsPoint() && R2Contains(point, box.Min());
}

int R2Contains(const R2Point& point, const R2Circle& circle) {
  return circle.IsPoint() && R2Contains(point, circle.Center());
}

int R2Contains(const R2Line& line, const R2Point& point) {
  return RNIsZero(R2SignedDistance(line, point));
}

int R2Contains(const R2Line& line1, const R2Line& line2) {
  return R2Contains(line1.Direction(), line2.Direction()) && RNIsEqual(line1.C(), line2.C());
}

int R2Contains(const R2Line& line, const R2Ray& ray) {
  return R2Parallel(line, ray) && R2Contains(line, ray.Start());
}

int R2Contains(const R2Line& line, const R2Span& span) {
  return R2Contains(line, span.Start()) && R2Contains(line, span.End());
}

int R2Contains(const R2Line&, const R2Halfspace&) { return 0; }

int R2Contains(const R2Line& line, const R2Box& box) {
  // The box must be flat before two corners can speak for it: the line y = x passes through (0, 0)
  // and (1, 1) yet does not hold the unit square between them.
  return box.IsLinear() && R2Contains(line, box.Min()) && R2Contains(line, box.Max());
}

int R2Contains(const R2Line& line, const R2Circle& circle) {
  return circle.IsPoint() && R2Contains(line, circle.Center());
}

int R2Contains(const R2Ray& ray, const R2Point& point) {
  // A ray with no direction holds no point, not even its own start.
  if (IsNullVector(ray.Direction())) return 0;
  return RNIsZero(R2Distance(point, ray));
}

int R2Contains(const R2Ray&, const R2Line&) { return 0; }

int R2Contains(const R2Ray& ray1, const R2Ray& ray2) {
  return R2Contains(ray1.Direction(), ray2.Direction()) && R2Contains(ray1, ray2.Start());
}

int R2Contains(const R2Ray& ray, const R2Span& span) {
  return R2Contains(ray, span.Start()) && R2Contains(ray, span.End());
}

int R2Contains(const R2Ray&, const R2Halfspace&) { return 0; }

int R2Contains(const R2Ray& ray, const R2Box& box) {
  if (!R2Contains(ray.Line(), box) || IsNullVector(ray.Direction())) return 0;
  // The corner lowest along the ray must not lie behind the start.
  return R2Contains(ray, box.Corner(~ray.Direction().Quadrant() & 3));
}

int R2Contains(const R2Ray& ray, const R2Circle& circle) {
  return circle.IsPoint() && R2Contains(ray, circle.Center());
}

int R2Contains(const R2Span& span, const R2Point& point) {
  // A span of zero length is compared by its start point, coordinate by coordinate, and so does
  // not depend on a distance to a segment without direction.
  if (span.IsPoint()) return R2Contains(span.Start(), point);
  return RNIsZero(R2Distance(point, span));
}

int R2Contains(const R2Span&, const R2Line&) { return 0; }
int R2Contains(const R2Span&, const R2Ray&) { return 0; }

int R2Contains(const R2Span& span1, const R2Span& span2) {
  return R2Contains(span1, span2.Start()) && R2Contains(span1, span2.End());
}

int R2Contains(const R2Span&, const R2Halfspace&) { return 0; }

int R2Contains(const R2Span& span, const R2Box& box) {
  return R2Contains(span.Line(), box) && R2Contains(span, box.Min()) && R2Contains(span, box.Max());
}

int R2Contains(const R2Span& span, const R2Circle& circle) {
  return circle.IsPoint() && R2Contains(span, circle.Center());
}

int R2Contains(const R2Halfspace& halfspace, const R2Point& point) {
  // The inside is the side of positive signed distance; points up to RN_EPSILON beyond the
  // boundary still count.
  return R2SignedDistance(halfspace.Line(), point) >= -RN_EPSILON;
}

int R2Contains(const R2Halfspace& halfspace, const R2Line& line) {
  // Along a parallel line the signed distance does not change, so one point decides for the whole
  // line.
  return R2Parallel(halfspace.Line(), line) && R2Contains(halfspace, line.Point());
}

int R2Contains(const R2Halfspace& halfspace, const R2Ray& ray) {
  // A ray stays inside when it does not head out through the boundary.
  return halfspace.Normal().Dot(ray.Direction()) >= -RN_EPSILON &&
         R2Contains(halfspace, ray.Start());
}

int R2Contains(const R2Halfspace& halfspace, const R2Span& span) {
  // Testing the ends is enough because a halfspace is convex; the box and circle versions for
  // spans rest on the same fact.
  return R2Contains(halfspace, span.Start()) && R2Contains(halfspace, span.End());
}

int R2Contains(const R2Halfspace& halfspace1, const R2Halfspace& halfspace2) {
  // With equal normals n.p >= -c2 lies within n.p >= -c1 when c2 is at most c1.
  return RNIsEqual(halfspace1.Normal().Dot(halfspace2.Normal()), 1.0) &&
         halfspace2.C() - halfspace1.C() <= RN_EPSILON;
}

int R2Contains(const R2Halfspace& halfspace, const R2Box& box) {
  // Only the corner lowest along the normal is tested: normal (1, 1) has quadrant 3, whose
  // complement is 0, the minimum corner. If that one is inside, so are the other three.
  return R2Contains(halfspace, box.Corner(~halfspace.Normal().Quadrant() & 3));
}

int R2Contains(const R2Halfspace& halfspace, const R2Circle& circle) {
  // Centre distance less radius is the signed distance of the disc's lowest point: 5 - 2 = 3 is
  // inside, 1 - 2 = -1 is not.
  return R2SignedDistance(halfspace.Line(), circle.Center()) - circle.Radius() >= -RN_EPSILON;
}

int R2Contains(const R2Box& box, const R2Point& point) {
  if (box.IsEmpty()) return 0;
  for (int axis = 0; axis < 2; axis++) {
    if (point[axis] < box.Min()[axis] - RN_EPSILON) return 0;
    if (point[axis] > box.Max()[axis] + RN_EPSILON) return 0;
  }
  return 1;
}

// These stop the program, while the circle versions answer from the radius, so callers must not
// ask a box about unbounded shapes.
int R2Contains(const R2Box&, const R2Line&) { return NotImplemented(); }
int R2Contains(const R2Box&, const R2Ray&) { return NotImplemented(); }
int R2Contains(const R2Box&, const R2Halfspace&) { return NotImplemented(); }

int R2Contains(const R2Box& box, const R2Span& span) {
  return R2Contains(box, span.Start()) && R2Contains(box, span.End());
}

int R2Contains(const R2Box& box1, const R2Box& box2) {
  // This check comes first, so an empty box does not hold even another empty box.
  if (box1.IsEmpty()) return 0;
  if (box2.IsEmpty()) return 1;
  for (int axis = 0; axis < 2; axis++) {
    if (box2.Min()[axis] < box1.Min()[axis] - RN_EPSILON) return 0;
    if (box2.Max()[axis] > box1.Max()[axis] + RN_EPSILON) return 0;
  }
  return 1;
}

int R2Contains(const R2Box& box, const R2Circle& circle) {
  if (box.IsEmpty()) return 0;
  // Settled before BBox is asked, since a negative radius would turn its corners inside out.
  if (circle.IsEmpty()) return 1;
  return R2Contains(box, circle.BBox());
}

int R2Contains(const R2Circle& circle, const R2Point& point) {
  // The empty circle holds nothing, though r squared would say otherwise.
  if (circle.IsEmpty()) return 0;
  double r = circle.Radius();
  // Squares are compared to avoid a square root, so the slack applies to squared distance: for a
  // large radius the margin in plain distance is much smaller than RN_EPSILON.
  return R2SquaredDistance(circle.Center(), point) - r * r <= RN_EPSILON;
}

// No disc of finite radius can hold a line, ray or halfspace, so those three tests come down to
// this one.
static int IsUnbounded(const R2Circle& circle) {
  double r = circle.Radius();
  return !(r > -RN_INFINITY && r < RN_INFINITY);
}

int R2Contains(const R2Circle& circle, const R2Line&) { return IsUnbounded(circle); }
int R2Contains(const R2Circle& circle, const R2Ray&) { return IsUnbounded(circle); }
int R2Contains(const R2Circle& circle, const R2Halfspace&) { return IsUnbounded(circle); }

int R2Contains(const R2Circle& circle, const R2Span& span) {
  return R2Contains(circle, span.Start()) && R2Contains(circle, span.End());
}

int R2Contains(const R2Circle& circle, const R2Box& box) {
  if (box.IsEmpty()) return 0;
  // The corner farthest from the centre.
  return R2Contains(circle, box.Corner((box.Centroid() - circle.Center()).Quadrant()));
}

int R2Contains(const R2Circle& circle1, const R2Circle& circle2) {
  double d = R2Distance(circle1.Center(), circle2.Center());
  return d + circle2.Radius() - circle1.Radius() < -RN_EPSILON;
}

// A caller holding only an R2Shape reference lands in these overloads and stops the program, even
// when the object behind it is a box or circle: nothing here looks at the run-time type.
int R2Contains(const R2Shape&, const R2Vector&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Point&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Line&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Ray&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Span&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Halfspace&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Box&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Circle&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Arc&) { return NotImplemented(); }
int R2Contains(const R2Shape&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Vector&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Point&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Line&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Ray&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Span&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Halfspace&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Box&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Circle&, const R2Shape&) { return NotImplemented(); }
int R2Contains(const R2Arc&, const R2Shape&) { return NotImplemented(); }
// The exact pairs with an arc are needed for overload resolution: a box and an arc would otherwise
// fit both the (box, shape) and the (shape, arc) forms equally well.
int R2Contains(const R2Box&, const R2Arc&) { return NotImplemented(); }
int R2Contains(const R2Circle&, const R2Arc&) { return NotImplemented(); }
int R2Contains(const R2Arc&, const R2Box&) { return NotImplemented(); }
int R2Contains(const R2Arc&, const R2Circle&) { return NotImplemented(); }
int R2Contains(const R2Arc&, const R2Arc&) { return NotImplemented(); }

int R2Splits(const R2Line& line, const R2Span& span) {
  return R2Splits(line, span, nullptr, nullptr);
}

// Returns 0 when the span lies on the line within tolerance, 1 when it is on the below side, 2
// when above and 3 when it crosses. Either output may be null. With code 1 above is left
// untouched, and with code 2 below is.
int R2Splits(const R2Line& line, const R2Span& span, R2Span* below, R2Span* above) {
  double d1 = R2SignedDistance(line, span.Start());
  double d2 = R2SignedDistance(line, span.End());
  // Each end is below, above or, within RN_EPSILON, neither; an end that merely touches the line
  // therefore does not cause a cut.
  bool start_below = d1<-RN_EPSILON, start_above = d1> RN_EPSILON;
  bool end_below = d2<-RN_EPSILON, end_above = d2> RN_EPSILON;
  if ((start_below && end_above) || (start_above && end_below)) {
    if (below || above) {
      // Both pieces run from the below side to the above side, whichever way the span
      // runs: callers that walk the pieces rely on that orientation.
      R2Point crossing((span.Start() * d2 + span.End() * -d1) / (d2 - d1));
      // The ends are known to be on opposite sides here, so start_below alone tells which is
      // which. The divisor above exceeds 2 RN_EPSILON in size for the same reason; with d1 = -1
      // and d2 = 3 the crossing is 3/4 start plus 1/4 end.
      const R2Point& low = start_below ? span.Start() : span.End();
      const R2Point& high = start_below ? span.End() : span.Start();
      if (below) *below = R2Span(low, crossing);
      if (above) *above = R2Span(crossing, high);
    }
    return 3;
  }
  int code = 0;
  // At most one of these two assignments takes effect, as opposite sides have already returned.
  // Distances 0 and 5 give code 2 and the uncut span goes to above.
  if (start_below || end_below) code = 1;
  if (start_above || end_above) code = 2;
  // With code 0 both outputs receive the whole span.
  if (below && code != 2) *below = span;
  if (above && code != 1) *above = span;
  return code;
}

int R2Abuts(const R2Box& box1, const R2Box& box2) {
  // Needed first because a shared coordinate on one axis says nothing about the other: x ranges
  // [0, 1] and [1, 2] meet at 1 even if the y ranges are far apart.
  if (!R2Intersects(box1, box2)) return 0;
  for (int axis = 0; axis < 2; axis++) {
    if (RNIsEqual(box1.Min()[axis], box2.Max()[axis])) return 1;
    if (RNIsEqual(box1.Max()[axis], box2.Min()[axis])) return 1;
  }
  return 0;
}
