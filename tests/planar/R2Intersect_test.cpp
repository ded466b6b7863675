/*
 * Checks R2Intersects over pairs of planar shapes: the code it returns and, where asked for, the
 * point, the normal and the distances along rays and spans. In most tables a row holds a deferred
 * call that yields a Hit, next to the expected values, and CheckAll runs the call and compares the
 * two. The other tests call directly, many in both argument orders, and one compares span results
 * with an exact integer test. Code 0 stands for shapes that do not meet; what a nonzero code says
 * depends on the pair. The last test expects certain pairs to stop the program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "planar/R2Shapes.h"
#include "support/expect_near_planar.h"

namespace {

// NaN marks a value as not given. It compares unequal even to itself, so an output left at NaN
// cannot pass for a computed number.
const double kUnset = std::numeric_limits<double>::quiet_NaN();
const R2Point kNoPoint(kUnset, kUnset);
const R2Vector kNoVector(kUnset, kUnset);

// What an intersection member reported; outputs it did not fill stay NaN.
struct Hit {
  // No row expects -99, so it cannot be mistaken for a real result.
  int code = -99;
  R2Point point = kNoPoint;
  R2Vector normal = kNoVector;
  double t = kUnset, t2 = kUnset;
};

// Rows fill these fields by position, so their order matters. The normal comes last, and a row
// that states a normal but has no second distance must write kUnset for t2 to reach it.
struct HitCase {
  std::string what;
  std::function<Hit()> run;
  int code;
  R2Point point = kNoPoint;
  double t = kUnset, t2 = kUnset;
  R2Vector normal = kNoVector;
};

// Runs each row once and adds its label to every message, since a failure inside the loop would
// otherwise not tell which row it came from.
void CheckAll(const std::vector<HitCase>& cases) {
  for (const HitCase& c : cases) {
    Hit hit = c.run();
    EXPECT_EQ(hit.code, c.code) << c.what;
    for (int k = 0; k < 2; k++) {
      // Expected values a row leaves out are NaN and go through the same helper, so a row states
      // only the outputs it cares about.
      ExpectNearIfSet(hit.point[k], c.point[k], 1e-12, c.what + " (point)");
      ExpectNearIfSet(hit.normal[k], c.normal[k], 1e-12, c.what + " (normal)");
    }
    ExpectNearIfSet(hit.t, c.t, 1e-12, c.what + " (t)");
    ExpectNearIfSet(hit.t2, c.t2, 1e-12, c.what + " (t2)");
  }
}

// The helpers from here to Code differ only in which output pointers they pass, and so in which
// overload they reach. Outputs without a pointer keep their NaN in the Hit.
template <class A, class B>
std::function<Hit()> PointAt(const A& a, const B& b) {
  // Capturing by value copies both shapes. The rows are built from temporaries that are gone by
  // the time CheckAll runs the call, so capturing by reference would leave it reading dead
  // objects.
  return [=] {
    Hit h;
    h.code = R2Intersects(a, b, &h.point);
    return h;
  };
}

// The single distance belongs to whichever argument is a ray or span: the second one when a line
// comes first, the first one when a span meets a box or circle.
template <class A, class B>
std::function<Hit()> PointAndT(const A& a, const B& b) {
  return [=] {
    Hit h;
    h.code = R2Intersects(a, b, &h.point, &h.t);
    return h;
  };
}

// The first distance runs along a and the second along b, so swapping the arguments must swap the
// two expected values.
template <class A, class B>
std::function<Hit()> PointAndTs(const A& a, const B& b) {
  return [=] {
    Hit h;
    h.code = R2Intersects(a, b, &h.point, &h.t, &h.t2);
    return h;
  };
}

// The normal comes before the distance in this overload, unlike in the ones above that take no
// normal.
template <class B>
std::function<Hit()> RayHit(const R2Ray& ray, const B& solid) {
  return [=] {
    Hit h;
    h.code = R2Intersects(ray, solid, &h.point, &h.normal, &h.t);
    return h;
  };
}

template <class A, class B>
std::function<Hit()> Code(const A& a, const B& b) {
  return [=] {
    Hit h;
    h.code = R2Intersects(a, b);
    return h;
  };
}

R2Span S(double x1, double y1, double x2, double y2) { return R2Span(x1, y1, x2, y2); }
R2Ray R(double x, double y, double dx, double dy) { return R2Ray(R2Point(x, y), R2Vector(dx, dy)); }

// Distances are lengths, not fractions: the point (1, 0) on the span from (0, 0) to (2, 0) gives
// 1, not 0.5. Points 1e-7 apart count as equal, while 0.1 apart do not. On the unit circle, 0.36 +
// 0.64 is exactly the radius squared, and 0.49 + 0.64 is outside.
TEST(R2Intersects, Points) {
  CheckAll({
      {"point point", Code(R2Point(1, 2), R2Point(1, 2 + 1e-7)), 1},
      {"point point apart", Code(R2Point(1, 2), R2Point(1, 2.1)), 0},
      {"point line", Code(R2Point(5, 0), R2posx_line), 1},
      {"point halfspace", Code(R2Point(-1, 0), R2posx_halfspace), 0},
      {"point box", Code(R2Point(1, 1), R2unit_box), 1},
      {"point circle", Code(R2Point(0.6, 0.8), R2unit_circle), 1},
      {"point circle outside", Code(R2Point(0.7, 0.8), R2unit_circle), 0},
      {"point ray",
       [] {
         Hit h;
         // This overload takes a distance but no point, so none of the helpers above fits and the
         // call is written out.
         h.code = R2Intersects(R2Point(3, 0), R2posx_ray, &h.t);
         return h;
       },
       1, kNoPoint, 3},
      {"point behind ray", Code(R2Point(-3, 0), R2posx_ray), 0},
      {"point span",
       [] {
         Hit h;
         h.code = R2Intersects(R2Point(1, 0), S(0, 0, 2, 0), &h.t);
         return h;
       },
       1, kNoPoint, 1},
  });
}

TEST(R2Intersects, Lines) {
  // The three numbers are a, b and c in ax + by + c = 0, so (1, 0, -1) is x = 1 and (0, 1, -2) is
  // y = 2. The form with four numbers, used for the diagonals, takes two points on the line.
  const R2Line x1(1, 0, -1), y2(0, 1, -2), y0(0, 1, 0);
  // Code 2 means the lines coincide, 3 that a whole ray lies on the line, and 4 that a whole span
  // does. In the last two cases the reported point is the start of the ray or span, at distance 0.
  // A span that merely ends on the line still meets it, with its full length as the distance.
  CheckAll({
      {"x = 1 and y = 2", PointAt(x1, y2), 1, R2Point(1, 2)},
      {"diagonals", PointAt(R2Line(0, 0, 1, 1), R2Line(0, 1, 1, 0)), 1, R2Point(0.5, 0.5)},
      {"same line, opposite normals", PointAt(x1, R2Line(-1, 0, 1)), 2},
      // The second line's point is its foot of the origin whatever its normal's length.
      {"same line, long normal", PointAt(x1, R2Line(2, 0, -2)), 2},
      {"parallel apart", PointAt(x1, R2Line(1, 0, -3)), 0},
      {"line ray crossing", PointAndT(y0, R(1, 2, 0, -1)), 1, R2Point(1, 0), 2},
      {"line ray away", PointAndT(y0, R(1, 2, 0, 1)), 0},
      {"line ray along", PointAndT(y0, R(3, 0, 1, 0)), 3, R2Point(3, 0), 0},
      {"line ray parallel off", PointAndT(y0, R(3, 1, 1, 0)), 0},
      {"line span crossing", PointAndT(y0, S(1, 2, 1, -2)), 1, R2Point(1, 0), 2},
      {"line span ending on it", PointAndT(y0, S(1, 2, 1, 0)), 1, R2Point(1, 0), 2},
      {"line span short", PointAndT(y0, S(1, 2, 1, 1)), 0},
      {"line span on it", PointAndT(y0, S(1, 0, 4, 0)), 4, R2Point(1, 0), 0},
  });
}

TEST(R2Intersects, RaysAndSpans) {
  // Code 1 is a single shared point, 3 an overlap that runs on without end, and 4 an overlap of
  // finite length. For an overlap the point is the first shared one along the first argument. The
  // positive x ray against the span from (5, 0) to (2, 0) reports (2, 0): 2 along the ray, and 3
  // along the span because that starts at 5. Facing rays therefore report a different point once
  // swapped.
  CheckAll({
      {"rays crossing", PointAndTs(R2posx_ray, R(2, -1, 0, 1)), 1, R2Point(2, 0), 2, 1},
      {"rays crossing swapped", PointAndTs(R(2, -1, 0, 1), R2posx_ray), 1, R2Point(2, 0), 1, 2},
      {"second ray past", PointAndTs(R2posx_ray, R(2, 1, 0, 1)), 0},
      {"first ray past", PointAndTs(R(2, 1, 0, 1), R2posx_ray), 0},
      {"rays collinear along", PointAndTs(R2posx_ray, R(3, 0, 1, 0)), 3, R2Point(3, 0), 3, 0},
      {"rays collinear along swapped", PointAndTs(R(3, 0, 1, 0), R2posx_ray), 3, R2Point(3, 0), 0,
       3},
      {"rays facing", PointAndTs(R2posx_ray, R(3, 0, -1, 0)), 4, R2Point(0, 0), 0, 3},
      {"rays facing swapped", PointAndTs(R(3, 0, -1, 0), R2posx_ray), 4, R2Point(3, 0), 0, 3},
      {"rays back to back", PointAndTs(R2posx_ray, R(-1, 0, -1, 0)), 0},
      {"rays sharing a start", PointAndTs(R2posx_ray, R2negx_ray), 1, R2Point(0, 0), 0, 0},
      {"rays parallel apart", PointAndTs(R2posx_ray, R(0, 1, 1, 0)), 0},
      {"ray span crossing", PointAndTs(R2posx_ray, S(2, -1, 2, 1)), 1, R2Point(2, 0), 2, 1},
      {"ray span above", PointAndTs(R2posx_ray, S(2, 1, 2, 3)), 0},
      {"ray span short of it", PointAndTs(R2posx_ray, S(2, -3, 2, -1)), 0},
      // Collinear pieces overlap only where both reach.
      {"ray span behind", PointAndTs(R2posx_ray, S(-2, 0, -1, 0)), 0},
      {"ray span over the start", PointAndTs(R2posx_ray, S(-1, 0, 2, 0)), 4, R2Point(0, 0), 0, 1},
      {"ray span ahead", PointAndTs(R2posx_ray, S(2, 0, 5, 0)), 4, R2Point(2, 0), 2, 0},
      {"ray span ahead reversed", PointAndTs(R2posx_ray, S(5, 0, 2, 0)), 4, R2Point(2, 0), 2, 3},
      {"ray span ending at the start", PointAndTs(R2posx_ray, S(-1, 0, 0, 0)), 1, R2Point(0, 0), 0,
       1},
      {"ray point span", PointAndTs(R2posx_ray, S(4, 0, 4, 0)), 1, R2Point(4, 0), 4, 0},
      {"null ray on span", PointAndTs(R2Ray::Raw(R2null_vector), S(-1, 0, 1, 0)), 1, R2Point(0, 0),
       0, 1},
  });
}

TEST(R2Intersects, SpanSpanTestsBothLengths) {
  struct Case {
    R2Span a, b;
    int code;
    R2Point point;
  };
  // Rows with code 4 name no point, because the end of the overlap that is reported may change
  // with the argument order. The distance checks in the loop still apply to them.
  const Case cases[] = {
      {S(0, 0, 2, 2), S(0, 2, 2, 0), 1, R2Point(1, 1)},
      {S(0, 0, 4, 0), S(2, 1, 2, 3), 0, kNoPoint},
      // The crossing lies within the first span but beyond the second's end.
      {S(0, 0, 4, 0), S(2, 3, 2, 1), 0, kNoPoint},
      {S(0, 0, 4, 0), S(2, 1, 2, -1), 1, R2Point(2, 0)},
      {S(0, 0, 4, 0), S(4, 0, 5, 3), 1, R2Point(4, 0)},
      {S(0, 0, 1, 0), S(2, 0, 3, 0), 0, kNoPoint},
      {S(0, 0, 1, 0), S(1, 0, 2, 0), 1, R2Point(1, 0)},
      {S(0, 0, 2, 0), S(3, 0, 1, 0), 4, kNoPoint},
      // One inside the other: no end of the outer lies on the inner.
      {S(0, 0, 4, 0), S(1, 0, 2, 0), 4, kNoPoint},
      {S(0, 0, 2, 0), S(1, 0, 1, 0), 1, R2Point(1, 0)},
      {S(0, 0, 2, 0), S(1, 1, 1, 1), 0, kNoPoint},
      {S(0, 0, 1, 0), S(0, 1, 1, 1), 0, kNoPoint},
  };
  for (const Case& c : cases) {
    for (int swap = 0; swap < 2; swap++) {
      const R2Span& a = swap ? c.b : c.a;
      const R2Span& b = swap ? c.a : c.b;
      // Fresh NaN values for each order keep results of the previous call from satisfying the
      // checks.
      R2Point p(kNoPoint);
      double t1 = kUnset, t2 = kUnset;
      int code = R2Intersects(a, b, &p, &t1, &t2);
      // The row number comes from pointer subtraction, which works only because c is a reference
      // into the array and not a copy.
      std::string what = "spans " + std::to_string(&c - cases) + (swap ? " swapped" : "");
      EXPECT_EQ(code, c.code) << what;
      // A miss has no point or distances to verify.
      if (code == 0) continue;
      ExpectNearIfSet(p.X(), c.point.X(), 1e-12, what);
      ExpectNearIfSet(p.Y(), c.point.Y(), 1e-12, what);
      // The parameters lead to the reported point along both spans.
      EXPECT_NEAR(R2Distance(a.Point(t1), p), 0.0, 1e-12) << what;
      EXPECT_NEAR(R2Distance(b.Point(t2), p), 0.0, 1e-12) << what;
      // R2Contains must agree with the reported point, so a change to the tolerance of either
      // function can show up here.
      EXPECT_TRUE(R2Contains(a, p) && R2Contains(b, p)) << what;
    }
  }
}

// Whether two integer segments share a point, decided exactly by orientations.
bool SegmentsMeet(const int a[4], const int b[4]) {
  auto orient = [](int ax, int ay, int bx, int by, int cx, int cy) {
    // Sign of the cross product of b - a and c - a: 1 when c is left of the line from a to b, -1
    // when right, 0 when on it. For (0, 0), (4, 0) and (2, 1) it is 4 * 1 - 0 * 2 = 4, so 1.
    // Integer arithmetic makes the zero case exact.
    long v = static_cast<long>(bx - ax) * (cy - ay) - static_cast<long>(by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
  };
  // Tests only the bounding box of a and b, so it proves that c is on the segment only once orient
  // has returned 0 for the same points.
  auto between = [](int ax, int ay, int bx, int by, int cx, int cy) {
    return std::min(ax, bx) <= cx && cx <= std::max(ax, bx) && std::min(ay, by) <= cy &&
           cy <= std::max(ay, by);
  };
  int o1 = orient(a[0], a[1], a[2], a[3], b[0], b[1]);
  int o2 = orient(a[0], a[1], a[2], a[3], b[2], b[3]);
  int o3 = orient(b[0], b[1], b[2], b[3], a[0], a[1]);
  int o4 = orient(b[0], b[1], b[2], b[3], a[2], a[3]);
  // The segments cross when the ends of each are not on the same side of the other's line.
  // Collinear and point-like segments give equal signs and fall through to the end-on-segment
  // tests below.
  if (o1 != o2 && o3 != o4 && o1 * o2 <= 0 && o3 * o4 <= 0 && !(o1 == 0 && o2 == 0)) return true;
  if (o1 == 0 && between(a[0], a[1], a[2], a[3], b[0], b[1])) return true;
  if (o2 == 0 && between(a[0], a[1], a[2], a[3], b[2], b[3])) return true;
  if (o3 == 0 && between(b[0], b[1], b[2], b[3], a[0], a[1])) return true;
  if (o4 == 0 && between(b[0], b[1], b[2], b[3], a[2], a[3])) return true;
  return false;
}

TEST(R2Intersects, SpanSpanAgreesWithExactOrientations) {
  // The fixed seed repeats the same trials on each run, so a failure can be reproduced.
  unsigned state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator have short periods, so higher ones are used. Coordinates
    // from 0 to 6 give just 49 grid points, which makes shared ends, collinear segments and
    // zero-length segments common.
    return static_cast<int>((state >> 16) % 7);
  };
  int met = 0;
  for (int trial = 0; trial < 4000; trial++) {
    int a[4], b[4];
    for (int& v : a) v = next();
    for (int& v : b) v = next();
    R2Span sa(a[0], a[1], a[2], a[3]), sb(b[0], b[1], b[2], b[3]);
    bool expected = SegmentsMeet(a, b);
    met += expected;
    // Only meeting or not is compared, since SegmentsMeet does not tell a crossing from an
    // overlap.
    EXPECT_EQ(R2Intersects(sa, sb) != 0, expected)
        << a[0] << "," << a[1] << "-" << a[2] << "," << a[3] << " and " << b[0] << "," << b[1]
        << "-" << b[2] << "," << b[3];
    EXPECT_EQ(R2Intersects(sb, sa) != 0, expected);
  }
  EXPECT_GT(met, 400);  // both outcomes are well represented
  EXPECT_LT(met, 3600);
}

TEST(R2Intersects, RaysAgainstSolids) {
  const R2Box box(2, -1, 3, 1);
  // At this offset the squared half chord is 1 - (1 + 1e-9)^2, about -2e-9, and still counts as
  // touching. The row at 1.01 gives about -0.02 and is a miss.
  const double graze = 1 + 1e-9;
  // The distance is measured in length even for a slanted ray: from (0, 3) to (2, 1) it is the
  // root of 4 + 4, not 2 steps of (1, -1). That hit is a corner, and the left face supplies the
  // normal. A ray starting inside reports its own start at distance 0, with its direction as the
  // normal.
  CheckAll({
      {"ray box", RayHit(R2posx_ray, box), 4, R2Point(2, 0), 2, kUnset, R2Vector(-1, 0)},
      {"ray box from the right", RayHit(R(5, 0, -1, 0), box), 4, R2Point(3, 0), 2, kUnset,
       R2Vector(1, 0)},
      {"ray box from below", RayHit(R(2.5, -5, 0, 1), box), 4, R2Point(2.5, -1), 4, kUnset,
       R2Vector(0, -1)},
      {"ray box slanted", RayHit(R(0, 3, 1, -1), box), 4, R2Point(2, 1), std::sqrt(8.0), kUnset,
       R2Vector(-1, 0)},
      {"ray box from inside", RayHit(R(2.5, 0, 0, 1), box), 4, R2Point(2.5, 0), 0, kUnset,
       R2Vector(0, 1)},
      {"ray box away", RayHit(R(5, 0, 1, 0), box), 0},
      {"ray box miss", RayHit(R(0, 5, 1, 0), box), 0},
      {"ray empty box", RayHit(R2posx_ray, R2null_box), 0},
      {"ray circle", RayHit(R(0, 5, 0, -1), R2unit_circle), 4, R2Point(0, 1), 4, kUnset,
       R2Vector(0, 1)},
      {"ray circle grazing", RayHit(R(1, 5, 0, -1), R2unit_circle), 1, R2Point(1, 0), 5, kUnset,
       R2Vector(1, 0)},
      // Just outside: the radicand is slightly negative and counts as touching.
      {"ray circle grazing outside", RayHit(R(graze, 5, 0, -1), R2unit_circle), 1,
       R2Point(graze, 0), 5, kUnset, R2Vector(graze, 0)},
      {"ray circle missing", RayHit(R(1.01, 5, 0, -1), R2unit_circle), 0},
      {"ray circle behind", RayHit(R(0, 5, 0, 1), R2unit_circle), 0},
      {"ray circle from inside", RayHit(R(0, 0.5, 1, 0), R2unit_circle), 4, R2Point(0, 0.5), 0,
       kUnset, R2Vector(1, 0)},
      // A radius of 0 leaves no boundary: the normal faces the ray.
      {"ray point circle", RayHit(R2posx_ray, R2Circle(R2Point(3, 0), 0)), 1, R2Point(3, 0), 3,
       kUnset, R2Vector(-1, 0)},
      {"ray empty circle", RayHit(R2posx_ray, R2null_circle), 0},
      {"span box short", PointAndT(S(0, 0, 1, 0), box), 0},
      {"span box", PointAndT(S(0, 0, 5, 0), box), 4, R2Point(2, 0), 2},
      {"span box from inside", PointAndT(S(2.5, 0, 9, 0), box), 4, R2Point(2.5, 0), 0},
      // A span that stops before the circle does not meet it.
      {"span circle short", PointAndT(S(0, 5, 0, 3), R2unit_circle), 0},
      {"span circle", PointAndT(S(0, 5, 0, 0), R2unit_circle), 4, R2Point(0, 1), 4},
      {"span circle grazing", PointAndT(S(1, 5, 1, -5), R2unit_circle), 1, R2Point(1, 0), 5},
  });
  // The normal of a point-like circle is finite and of unit length.
  R2Vector normal;
  // Null pointers are passed for the point and the distance, so the normal has to be computed
  // without them.
  R2Intersects(R(0, 0, 3, 4), R2Circle(R2Point(3, 4), 0), nullptr, &normal, nullptr);
  // The direction (3, 4) has length 5, so the unit vector facing back along the ray is (-0.6,
  // -0.8).
  EXPECT_NEAR(normal.X(), -0.6, 1e-15);
  EXPECT_NEAR(normal.Y(), -0.8, 1e-15);
}

TEST(R2Intersects, RegionsBothWays) {
  // Each row holds the same call with its arguments in both orders, and both must return the one
  // expected code.
  struct Case {
    std::string what;
    std::function<int()> forward, backward;
    int code;
  };
  // A halfspace is the side where ax + by + c is at least 0, so (-1, 0, 1) is x at most 1 and (1,
  // 0, -2) is x at least 2.
  const R2Halfspace x_at_least_0(1, 0, 0), x_at_most_1(-1, 0, 1), x_at_least_2(1, 0, -2);
  auto halfspaces = [](const R2Halfspace& a, const R2Halfspace& b) {
    return std::function<int()>([=] { return R2Intersects(a, b); });
  };
  auto boxes = [](const R2Box& a, const R2Box& b) {
    return std::function<int()>([=] { return R2Intersects(a, b); });
  };
  auto circles = [](const R2Circle& a, const R2Circle& b) {
    return std::function<int()>([=] { return R2Intersects(a, b); });
  };
  // Box a ends at x = 2. Box c starts there and shares an edge with it, while d starts at 2.5 and
  // leaves a gap.
  const R2Box a(0, 0, 2, 2), b(1, 1, 3, 3), c(2, 0, 3, 1), d(2.5, 0, 3, 1);
  const R2Circle one(R2Point(0, 0), 1);
  // Code 1 marks a strip between opposed halfspaces, or circles that only touch, as when the
  // centres are 3 apart with radii 1 and 2. Other meetings give -1, including boxes that share
  // just an edge and a circle wholly inside another.
  const std::vector<Case> cases = {
      {"strip", halfspaces(x_at_least_0, x_at_most_1), halfspaces(x_at_most_1, x_at_least_0), 1},
      {"facing apart", halfspaces(x_at_least_2, x_at_most_1), halfspaces(x_at_most_1, x_at_least_2),
       0},
      {"crossing", halfspaces(x_at_least_0, R2posy_halfspace),
       halfspaces(R2posy_halfspace, x_at_least_0), -1},
      {"boxes overlapping", boxes(a, b), boxes(b, a), -1},
      {"boxes touching", boxes(a, c), boxes(c, a), -1},
      {"boxes apart", boxes(a, d), boxes(d, a), 0},
      {"circles touching", circles(one, R2Circle(R2Point(3, 0), 2)),
       circles(R2Circle(R2Point(3, 0), 2), one), 1},
      {"circles overlapping", circles(one, R2Circle(R2Point(1, 0), 1)),
       circles(R2Circle(R2Point(1, 0), 1), one), -1},
      {"circle inside circle", circles(one, R2Circle(R2Point(0.1, 0), 0.2)),
       circles(R2Circle(R2Point(0.1, 0), 0.2), one), -1},
      {"circles apart", circles(one, R2Circle(R2Point(5, 0), 1)),
       circles(R2Circle(R2Point(5, 0), 1), one), 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.forward(), k.code) << k.what;
    EXPECT_EQ(k.backward(), k.code) << k.what << " swapped";
  }
  // Both start as the empty box, so a call that stored nothing would fail the comparison.
  R2Box overlap(R2null_box), other(R2null_box);
  R2Intersects(a, b, &overlap);
  R2Intersects(b, a, &other);
  EXPECT_EQ(overlap, R2Box(1, 1, 2, 2));
  EXPECT_EQ(other, overlap);
  // The box is reused and must be overwritten. The shared edge comes out as a box of zero width: x
  // from 2 to 2, y from 0 to 1.
  R2Intersects(a, c, &overlap);
  EXPECT_EQ(overlap, R2Box(2, 0, 2, 1));
}

TEST(R2Intersects, HalfspacesAgainstSolids) {
  // The box corner farthest along the normal decides: x = 1 falls short of 2, while x = 2 just
  // reaches it and already gives -1. A circle that only touches gives 1 instead, as with radius 2
  // around the origin.
  const R2Halfspace x_at_least_2(1, 0, -2);
  EXPECT_EQ(R2Intersects(x_at_least_2, R2Box(0, 0, 1, 1)), 0);
  EXPECT_EQ(R2Intersects(x_at_least_2, R2Box(0, 0, 3, 1)), -1);
  EXPECT_EQ(R2Intersects(x_at_least_2, R2Box(0, 0, 2, 1)), -1);
  EXPECT_EQ(R2Intersects(R2Halfspace(-1, 0, 0), R2Box(-3, 0, -2, 1)), -1);
  // The empty box's inverted corners do not reach in.
  EXPECT_EQ(R2Intersects(x_at_least_2, R2null_box), 0);
  EXPECT_EQ(R2Intersects(x_at_least_2, R2Circle(R2Point(0, 0), 2)), 1);
  EXPECT_EQ(R2Intersects(x_at_least_2, R2Circle(R2Point(0, 0), 3)), -1);
  EXPECT_EQ(R2Intersects(x_at_least_2, R2Circle(R2Point(0, 0), 1)), 0);
  const R2Box unit(0, 0, 1, 1);
  // The box point nearest the centre is (1, 0.5), at distance 2, so radius 2 just touches and
  // radius 1 does not. A circle wholly inside the box also gives 1, not -1.
  EXPECT_EQ(R2Intersects(unit, R2Circle(R2Point(3, 0.5), 2)), 1);
  EXPECT_EQ(R2Intersects(unit, R2Circle(R2Point(3, 0.5), 1)), 0);
  EXPECT_EQ(R2Intersects(unit, R2Circle(R2Point(0.5, 0.5), 0.1)), 1);
}

// The DeathTest suffix makes googletest run this suite before the others, as it advises for tests
// that start child processes.
TEST(R2IntersectsDeathTest, UnprovidedMembersStop) {
  const std::function<void()> calls[] = {
      [] { R2Intersects(R2posx_ray, R2posx_halfspace); },
      [] { R2Intersects(S(0, 0, 1, 0), R2posx_halfspace); },
      [] { R2Intersects(R2posx_line, R2posx_halfspace); },
      [] { R2Intersects(R2posx_line, R2unit_box); },
      [] { R2Intersects(R2posx_line, R2unit_circle); },
  };
  // EXPECT_DEATH runs the call in a child process and matches the text against its error output,
  // so both the stop and its message are checked. Providing one of these pairs means removing its
  // row here.
  for (const auto& call : calls) EXPECT_DEATH(call(), "Not implemented");
}

}  // namespace
