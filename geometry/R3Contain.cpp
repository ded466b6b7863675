/*
 * Decides whether one primitive contains another by reducing each pair to a few basic tests: equal
 * coordinates, distance to a point, signed distance to a plane and parallelism. Extended arguments
 * are judged by their decisive points, such as both ends of a span, the lowest or farthest corner
 * of a box, or a sphere's centre offset by its radius. Overloads taking an R3Shape pass the
 * question to its virtual Inside or Contains, and R3Circle answers by calling back the overload
 * for its own type. R3Splits and R3Abuts apply the same tolerance to cutting spans and to touching
 * boxes.
 */
#include "geometry/R3Contain.h"

#include <cmath>

#include "geometry/R3Distance.h"
#include "geometry/R3Intersect.h"

// The tolerance is absolute, with both limits included; it does not grow with the size of the
// coordinates.
static bool IsZero(double x) { return x >= -RN_EPSILON && x <= RN_EPSILON; }

// Compares exactly, without RN_EPSILON, so a very short direction still counts as a direction.
static bool IsNullVector(const R3Vector& v) { return v.X() == 0.0 && v.Y() == 0.0 && v.Z() == 0.0; }

// Each axis is tested alone, so two vectors may differ by RN_EPSILON on all three axes at once and
// still match.
int R3Contains(const R3Vector& vector1, const R3Vector& vector2) {
  return IsZero(vector1.X() - vector2.X()) && IsZero(vector1.Y() - vector2.Y()) &&
         IsZero(vector1.Z() - vector2.Z());
}

int R3Contains(const R3Point& point1, const R3Point& point2) {
  return IsZero(point1.X() - point2.X()) && IsZero(point1.Y() - point2.Y()) &&
         IsZero(point1.Z() - point2.Z());
}

int R3Contains(const R3Point&, const R3Line&) { return 0; }
int R3Contains(const R3Point&, const R3Ray&) { return 0; }

int R3Contains(const R3Point& point, const R3Span& span) {
  return R3Contains(point, span.Start()) && R3Contains(point, span.End());
}

int R3Contains(const R3Point&, const R3Plane&) { return 0; }
int R3Contains(const R3Point&, const R3Halfspace&) { return 0; }

int R3Contains(const R3Point& point, const R3Box& box) {
  return box.IsPoint() && R3Contains(point, box.Min());
}

int R3Contains(const R3Point& point, const R3Sphere& sphere) {
  return sphere.IsPoint() && R3Contains(point, sphere.Center());
}

// The roles turn round here: the shape is asked whether it lies inside the point.
int R3Contains(const R3Point& point, const R3Shape& shape) { return shape.Inside(point); }

int R3Contains(const R3Line& line, const R3Point& point) { return IsZero(R3Distance(point, line)); }

int R3Contains(const R3Line& line1, const R3Line& line2) {
  return R3Contains(line1.Vector(), line2.Vector()) && R3Contains(line1, line2.Point());
}

// A parallel direction and one shared point put the whole ray on the line.
int R3Contains(const R3Line& line, const R3Ray& ray) {
  return R3Parallel(line, ray) && R3Contains(line, ray.Start());
}

int R3Contains(const R3Line& line, const R3Span& span) {
  return R3Contains(line, span.Start()) && R3Contains(line, span.End());
}

int R3Contains(const R3Line&, const R3Plane&) { return 0; }
int R3Contains(const R3Line&, const R3Halfspace&) { return 0; }

int R3Contains(const R3Line& line, const R3Box& box) {
  return box.IsLinear() && R3Contains(line, box.Min()) && R3Contains(line, box.Max());
}

int R3Contains(const R3Line& line, const R3Sphere& sphere) {
  return sphere.IsPoint() && R3Contains(line, sphere.Center());
}

int R3Contains(const R3Line& line, const R3Shape& shape) { return shape.Inside(line); }

int R3Contains(const R3Ray& ray, const R3Point& point) {
  if (IsNullVector(ray.Vector())) return 0;
  return IsZero(R3Distance(point, ray));
}

int R3Contains(const R3Ray&, const R3Line&) { return 0; }

// With equal directions, a start lying on ray1 puts the rest of ray2 further along it. An opposite
// direction fails the vector test.
int R3Contains(const R3Ray& ray1, const R3Ray& ray2) {
  return R3Contains(ray1.Vector(), ray2.Vector()) && !IsNullVector(ray1.Vector()) &&
         R3Contains(ray1, ray2.Start());
}

int R3Contains(const R3Ray& ray, const R3Span& span) {
  return !IsNullVector(ray.Vector()) && R3Contains(ray, span.Start()) &&
         R3Contains(ray, span.End());
}

int R3Contains(const R3Ray&, const R3Plane&) { return 0; }
int R3Contains(const R3Ray&, const R3Halfspace&) { return 0; }

int R3Contains(const R3Ray& ray, const R3Box& box) {
  if (!box.IsLinear() || IsNullVector(ray.Vector())) return 0;
  R3Line line = ray.Line();
  // Both corners must lie on the ray's line first; the last test then only has to rule out a box
  // that begins behind the start.
  if (!R3Contains(line, box.Min()) || !R3Contains(line, box.Max())) return 0;
  // The corner lowest along the ray must not lie behind the start.
  return R3Contains(ray, box.Corner(7 - ray.Vector().Octant()));
}

int R3Contains(const R3Ray& ray, const R3Sphere& sphere) {
  return sphere.IsPoint() && !IsNullVector(ray.Vector()) && R3Contains(ray, sphere.Center());
}

int R3Contains(const R3Ray& ray, const R3Shape& shape) { return shape.Inside(ray); }

int R3Contains(const R3Span& span, const R3Point& point) {
  // A collapsed span is compared as a point, axis by axis, so no distance to a segment of zero
  // length is needed.
  if (span.IsPoint()) return R3Contains(span.Start(), point);
  return IsZero(R3Distance(point, span));
}

int R3Contains(const R3Span&, const R3Line&) { return 0; }
int R3Contains(const R3Span&, const R3Ray&) { return 0; }

int R3Contains(const R3Span& span1, const R3Span& span2) {
  if (span1.IsPoint()) {
    return R3Contains(span1.Start(), span2.Start()) && R3Contains(span1.Start(), span2.End());
  }
  return IsZero(R3Distance(span2.Start(), span1)) && IsZero(R3Distance(span2.End(), span1));
}

int R3Contains(const R3Span&, const R3Plane&) { return 0; }
int R3Contains(const R3Span&, const R3Halfspace&) { return 0; }

int R3Contains(const R3Span& span, const R3Box& box) {
  if (!box.IsLinear()) return 0;
  R3Line line = span.Line();
  if (!R3Contains(line, box.Min()) || !R3Contains(line, box.Max())) return 0;
  // The box has shrunk to the segment from Min to Max, so the span overload settles whether it
  // fits between the ends.
  return R3Contains(span, R3Span(box.Min(), box.Max()));
}

int R3Contains(const R3Span& span, const R3Sphere& sphere) {
  if (!sphere.IsPoint()) return 0;
  if (span.IsPoint()) return R3Contains(span.Start(), sphere.Center());
  return IsZero(R3Distance(sphere.Center(), span));
}

int R3Contains(const R3Span& span, const R3Shape& shape) { return shape.Inside(span); }

int R3Contains(const R3Plane& plane, const R3Point& point) {
  return IsZero(R3SignedDistance(plane, point));
}

// Being parallel still allows a line beside the plane; one point on the plane rules that out.
int R3Contains(const R3Plane& plane, const R3Line& line) {
  return R3Parallel(line, plane) && R3Contains(plane, line.Point());
}

int R3Contains(const R3Plane& plane, const R3Ray& ray) {
  return R3Parallel(ray, plane) && R3Contains(plane, ray.Start());
}

int R3Contains(const R3Plane& plane, const R3Span& span) {
  return R3Contains(plane, span.Start()) && R3Contains(plane, span.End());
}

// Compares coefficients, not point sets: a plane whose normal and offset are both negated answers
// 0.
int R3Contains(const R3Plane& plane1, const R3Plane& plane2) {
  return R3Contains(plane1.Normal(), plane2.Normal()) && IsZero(plane1.D() - plane2.D());
}

int R3Contains(const R3Plane&, const R3Halfspace&) { return 0; }

int R3Contains(const R3Plane& plane, const R3Box& box) {
  return box.IsPlanar() && R3Contains(plane, box.Min()) && R3Contains(plane, box.Max());
}

int R3Contains(const R3Plane& plane, const R3Sphere& sphere) {
  return sphere.IsPoint() && R3Contains(plane, sphere.Center());
}

int R3Contains(const R3Plane& plane, const R3Shape& shape) { return shape.Inside(plane); }

int R3Contains(const R3Halfspace& halfspace, const R3Point& point) {
  // Inside is the side the normal points to, and points up to RN_EPSILON behind the boundary still
  // count.
  return R3SignedDistance(halfspace.Plane(), point) >= -RN_EPSILON;
}

// A line that is not parallel crosses the boundary somewhere, so only a parallel one can fit, and
// then one point decides for all of it.
int R3Contains(const R3Halfspace& halfspace, const R3Line& line) {
  return R3Parallel(line, halfspace.Plane()) && R3Contains(halfspace, line.Point());
}

int R3Contains(const R3Halfspace& halfspace, const R3Ray& ray) {
  // A ray stays inside when it does not head out through the boundary.
  return R3Contains(halfspace, ray.Start()) && halfspace.Normal().Dot(ray.Vector()) >= -RN_EPSILON;
}

// A halfspace is convex, so two ends inside keep everything between them inside.
int R3Contains(const R3Halfspace& halfspace, const R3Span& span) {
  return R3Contains(halfspace, span.Start()) && R3Contains(halfspace, span.End());
}

int R3Contains(const R3Halfspace& halfspace, const R3Plane& plane) {
  return R3Parallel(plane, halfspace.Plane()) && R3Contains(halfspace, plane.Point());
}

// The dot product is 1 for equal directions only if both normals have unit length. For example z
// >= 2 has D = -2 and lies within z >= 1 with D = -1: the difference is -1 and passes, while the
// swapped pair gives +1 and fails.
int R3Contains(const R3Halfspace& halfspace1, const R3Halfspace& halfspace2) {
  // With equal normals n.p >= -d2 lies within n.p >= -d1 when d2 is at most d1.
  return IsZero(halfspace1.Normal().Dot(halfspace2.Normal()) - 1.0) &&
         halfspace2.D() - halfspace1.D() <= RN_EPSILON;
}

int R3Contains(const R3Halfspace& halfspace, const R3Box& box) {
  // Subtracting from 7 gives the opposite octant, for example 5 becomes 2, so this is the corner
  // furthest against the normal. If it is inside, the other corners are too.
  R3Point lowest = box.Corner(7 - halfspace.Normal().Octant());
  return R3SignedDistance(halfspace.Plane(), lowest) >= -RN_EPSILON;
}

int R3Contains(const R3Halfspace& halfspace, const R3Sphere& sphere) {
  // Tests the sphere's deepest point: centre distance 3 with radius 2 leaves 1, inside; centre
  // distance 1 leaves -1, outside.
  return R3SignedDistance(halfspace.Plane(), sphere.Center()) - sphere.Radius() >= -RN_EPSILON;
}

int R3Contains(const R3Halfspace& halfspace, const R3Circle& circle) {
  double s = R3SignedDistance(halfspace.Plane(), circle.Center());
  // Take a disc of radius 2 with its centre 1.5 inside the boundary. Tilted 30 degrees off the
  // halfspace's normal it reaches 1, leaving 0.5, inside; at 90 degrees it reaches 2, leaving
  // -0.5, outside.
  return s - circle.Reach(halfspace.Normal()) >= -RN_EPSILON;
}

// An R3Circle passed as a plain shape arrives at R3Circle::Inside, which calls the circle overload
// with its concrete type.
int R3Contains(const R3Halfspace& halfspace, const R3Shape& shape) {
  return shape.Inside(halfspace);
}

int R3Contains(const R3Box& box, const R3Point& point) {
  if (box.IsEmpty()) return 0;
  for (int axis = 0; axis < 3; axis++) {
    if (point[axis] < box.Min()[axis] - RN_EPSILON) return 0;
    if (point[axis] > box.Max()[axis] + RN_EPSILON) return 0;
  }
  return 1;
}

// A finite box never holds an unbounded primitive; the unbounded case is open.
static int BoxContainsUnbounded(const R3Box& box) {
  if (!box.IsFinite()) RNAbort("Not Implemented");
  return 0;
}

int R3Contains(const R3Box& box, const R3Line&) { return BoxContainsUnbounded(box); }
int R3Contains(const R3Box& box, const R3Ray&) { return BoxContainsUnbounded(box); }
int R3Contains(const R3Box& box, const R3Plane&) { return BoxContainsUnbounded(box); }
int R3Contains(const R3Box& box, const R3Halfspace&) { return BoxContainsUnbounded(box); }

int R3Contains(const R3Box& box, const R3Span& span) {
  return R3Contains(box, span.Start()) && R3Contains(box, span.End());
}

int R3Contains(const R3Box& box1, const R3Box& box2) {
  // The order settles the case of two empty boxes: the container is tested first, so the answer is
  // 0. A container that is not empty holds an empty box.
  if (box1.IsEmpty()) return 0;
  if (box2.IsEmpty()) return 1;
  for (int axis = 0; axis < 3; axis++) {
    if (box2.Min()[axis] < box1.Min()[axis] - RN_EPSILON) return 0;
    if (box2.Max()[axis] > box1.Max()[axis] + RN_EPSILON) return 0;
  }
  return 1;
}

int R3Contains(const R3Box& box, const R3Sphere& sphere) {
  if (box.IsEmpty()) return 0;
  if (sphere.IsEmpty()) return 1;
  // A sphere touches all six faces of the box around it, so testing that box loses no precision.
  return R3Contains(box, sphere.BBox());
}

int R3Contains(const R3Box& box, const R3Shape& shape) { return shape.Inside(box); }

int R3Contains(const R3Sphere& sphere, const R3Point& point) {
  // The empty sphere holds nothing, though r squared would say otherwise.
  if (sphere.IsEmpty()) return 0;
  double r = sphere.Radius();
  // Comparing squares avoids a square root, but the tolerance then applies to squared lengths:
  // with radius 0 a point may lie up to the square root of RN_EPSILON away.
  return R3SquaredDistance(sphere.Center(), point) - r * r <= RN_EPSILON;
}

static int SphereIsUnbounded(const R3Sphere& sphere) {
  double r = sphere.Radius();
  return !(r > -RN_INFINITY && r < RN_INFINITY);
}

int R3Contains(const R3Sphere& sphere, const R3Line&) { return SphereIsUnbounded(sphere); }
int R3Contains(const R3Sphere& sphere, const R3Ray&) { return SphereIsUnbounded(sphere); }
int R3Contains(const R3Sphere& sphere, const R3Plane&) { return SphereIsUnbounded(sphere); }
int R3Contains(const R3Sphere& sphere, const R3Halfspace&) { return SphereIsUnbounded(sphere); }

int R3Contains(const R3Sphere& sphere, const R3Span& span) {
  return R3Contains(sphere, span.Start()) && R3Contains(sphere, span.End());
}

int R3Contains(const R3Sphere& sphere, const R3Box& box) {
  if (box.IsEmpty()) return 0;
  // Finds the corner farthest from the sphere's centre, which on each axis lies on the side of the
  // box's centroid. With the sphere at 0 and the box from -1 to 3, the centroid is 1 and the
  // farther end is 3. If that corner is inside, the whole box is.
  int octant = (box.Centroid() - sphere.Center()).Octant();
  return R3Contains(sphere, box.Corner(octant));
}

int R3Contains(const R3Sphere& sphere1, const R3Sphere& sphere2) {
  double d = R3Distance(sphere1.Center(), sphere2.Center());
  // With radii 5 and 2, a centre distance of 2 gives -1 and passes; a distance of 3 gives 0,
  // touching from within, and is refused. For the same reason a sphere of finite radius does not
  // contain itself.
  return d + sphere2.Radius() - sphere1.Radius() < -RN_EPSILON;
}

int R3Contains(const R3Sphere& sphere, const R3Shape& shape) { return shape.Inside(sphere); }

int R3Contains(const R3Shape& shape, const R3Point& point) { return shape.Contains(point); }
int R3Contains(const R3Shape& shape, const R3Line& line) { return shape.Contains(line); }
int R3Contains(const R3Shape& shape, const R3Ray& ray) { return shape.Contains(ray); }
int R3Contains(const R3Shape& shape, const R3Span& span) { return shape.Contains(span); }
int R3Contains(const R3Shape& shape, const R3Plane& plane) { return shape.Contains(plane); }
int R3Contains(const R3Shape& shape, const R3Halfspace& halfspace) {
  return shape.Contains(halfspace);
}
int R3Contains(const R3Shape& shape, const R3Box& box) { return shape.Contains(box); }
int R3Contains(const R3Shape& shape, const R3Sphere& sphere) { return shape.Contains(sphere); }
// With two shapes the first is asked as the container, so it has to work out the kind of the
// second.
int R3Contains(const R3Shape& shape1, const R3Shape& shape2) { return shape1.Contains(shape2); }

int R3Splits(const R3Plane& plane, const R3Span& span) {
  double d1 = R3SignedDistance(plane, span.Start());
  double d2 = R3SignedDistance(plane, span.End());
  // Each end sets its bit independently: distances -1 and 2 give 3, -1 and 0 give 1, and two ends
  // within RN_EPSILON of the plane give 0.
  int code = 0;
  if (d1 < -RN_EPSILON || d2 < -RN_EPSILON) code |= 1;
  if (d1 > RN_EPSILON || d2 > RN_EPSILON) code |= 2;
  return code;
}

int R3Splits(const R3Plane& plane, const R3Span& span, R3Span* below, R3Span* above) {
  double d1 = R3SignedDistance(plane, span.Start());
  double d2 = R3SignedDistance(plane, span.End());
  bool start_below = d1<-RN_EPSILON, start_above = d1> RN_EPSILON;
  bool end_below = d2<-RN_EPSILON, end_above = d2> RN_EPSILON;
  // Both ends must lie beyond the tolerance on opposite sides, which keeps d2 - d1 away from zero
  // in the division below.
  if ((start_below && end_above) || (start_above && end_below)) {
    // Each end is weighted by the other's distance: d1 = -1 and d2 = 3 give (3 start + end) / 4, a
    // quarter of the way along, where the signed distance is 0.
    R3Point crossing((span.Start() * d2 + span.End() * (-d1)) / (d2 - d1));
    // Both pieces are built before either output is written, since an output may refer to the
    // input span itself.
    R3Span first(span.Start(), crossing), second(crossing, span.End());
    R3Span* to_first = start_below ? below : above;
    R3Span* to_second = start_below ? above : below;
    if (to_first) *to_first = first;
    if (to_second) *to_second = second;
    return 3;
  }
  // An end within the tolerance counts for neither side, so a span that only touches the plane
  // from below stays whole. The above output keeps its old value.
  if ((start_below || end_below) && !start_above && !end_above) {
    if (below) *below = span;
    return 1;
  }
  // Also takes a span lying in the plane, for which the overload without outputs returns 0. The
  // below output keeps its old value.
  if (above) *above = span;
  return 2;
}

int R3Abuts(const R3Box& box1, const R3Box& box2) {
  // Matching faces alone are not enough: boxes with x from 0 to 1 and from 1 to 2 share a limit,
  // yet lie apart if their y ranges are 0 to 1 and 5 to 6.
  if (!R3Intersects(box1, box2)) return 0;
  for (int axis = 0; axis < 3; axis++) {
    if (IsZero(box1.Min()[axis] - box2.Max()[axis])) return 1;
    if (IsZero(box1.Max()[axis] - box2.Min()[axis])) return 1;
  }
  return 0;
}
