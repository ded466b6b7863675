/*
 * Checks the intersection, containment and splitting functions for pairs of geometric primitives.
 * For the ray, line, span and plane tests the returned code names the shape of the common part: 0
 * nothing, 1 a point, 2 a line, 3 a ray, 4 a span, 5 a plane. These rows hold a callable that
 * small adapters turn into a Hit, which Check compares with the expected outputs. Other tables
 * store only a result and an expected value, and there the codes mean something else, as noted at
 * each. Pairs that stop the process are run in death tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "geometry/R3Shapes.h"
#include "support/expect_near.h"

namespace {

// No correct coordinate or parameter is NaN, so an output that was not written can be told from
// one that is zero.
const double kUnset = std::numeric_limits<double>::quiet_NaN();
const R3Point kNoPoint(kUnset, kUnset, kUnset);
const R3Vector kNoVector(kUnset, kUnset, kUnset);
const R3Box kUnitCube(0, 0, 0, 1, 1, 1);

// What an intersection member reported; outputs it did not fill stay NaN.
struct Hit {
  // Lies outside the codes from -1 to 5 that this file expects, so it cannot pass for a real
  // answer.
  int code = -99;
  R3Point point = kNoPoint;
  R3Vector normal = kNoVector;
  double t = kUnset;
};

// The callable delays the library call until Check runs the row. The defaults at the end let a row
// leave out the outputs it has no expectation for, such as those of a miss.
struct IntersectCase {
  std::string what;
  std::function<Hit()> run;
  int code;
  R3Point point = kNoPoint;
  R3Vector normal = kNoVector;
  double t = kUnset;
};

void Check(const IntersectCase& c) {
  // The row is run once, so the code and the outputs compared below come from the same call.
  Hit hit = c.run();
  // An EXPECT rather than an ASSERT, so a wrong code does not hide what the outputs were.
  EXPECT_EQ(hit.code, c.code) << c.what;
  for (int k = 0; k < 3; k++) {
    ExpectNearIfSet(hit.point[k], c.point[k], 1e-9, c.what + " (point)");
    ExpectNearIfSet(hit.normal[k], c.normal[k], 1e-9, c.what + " (normal)");
  }
  ExpectNearIfSet(hit.t, c.t, 1e-9, c.what + " (t)");
}

// This and the following adapters fit the different output arguments of the R3Intersects overloads
// into one Hit. An output that an overload does not offer stays NaN.
Hit RaySphere(const R3Ray& ray, const R3Sphere& sphere) {
  Hit h;
  h.code = R3Intersects(ray, sphere, &h.point, &h.normal, &h.t);
  return h;
}

Hit RayBox(const R3Ray& ray, const R3Box& box) {
  Hit h;
  h.code = R3Intersects(ray, box, &h.point, &h.normal, &h.t);
  return h;
}

Hit RayPlane(const R3Ray& ray, const R3Plane& plane) {
  // A plane overload gives no normal, so Hit::normal keeps its NaN and the rows expect kNoVector.
  Hit h;
  h.code = R3Intersects(ray, plane, &h.point, &h.t);
  return h;
}

Hit RayCircle(const R3Ray& ray, const R3Circle& circle) {
  Hit h;
  h.code = R3Intersects(ray, circle, &h.point, &h.normal, &h.t);
  return h;
}

template <class A, class B>
Hit PointHit(const A& a, const B& b) {
  Hit h;
  h.code = R3Intersects(a, b, &h.point);
  return h;
}

template <class A, class B>
Hit PointAndT(const A& a, const B& b) {
  Hit h;
  h.code = R3Intersects(a, b, &h.point, &h.t);
  return h;
}

// Two parameters: t reports the second argument's.
template <class A, class B>
Hit TwoParameters(const A& a, const B& b) {
  Hit h;
  // The first argument's parameter is received here and dropped. In the row "rays cross" the point
  // (3, 0, 0) is at 3 on the first ray and at 2 on the second, so the expected 2 shows which of
  // them is reported.
  double t1 = kUnset;
  h.code = R3Intersects(a, b, &h.point, &t1, &h.t);
  return h;
}

TEST(R3Intersects, RaysAgainstSolidsAndSurfaces) {
  // Starts at z = 5 and heads down, so t is the height it has lost: it enters the unit sphere at z
  // = 1 with t = 4 and meets the disc, also at z = 1, with t = 4.
  const R3Ray down(R3Point(0, 0, 5), R3negz_vector);
  const R3Circle disc(R3Point(0, 0, 1), 2, R3posz_vector);
  // A ray that passes through a solid shares a span with it, code 4, and the point, normal and t
  // describe where it enters. Touching at one point gives 1. A ray that starts inside reports its
  // own start with t = 0, and as normal its own direction, since it crosses no surface there. A
  // plane or a disc is met only by a ray going against its normal, but a ray lying in the plane
  // counts as well.
  const std::vector<IntersectCase> cases = {
      {"ray enters unit sphere", [&] { return RaySphere(down, R3unit_sphere); }, 4,
       R3Point(0, 0, 1), R3Vector(0, 0, 1), 4},
      {"ray grazes unit sphere",
       [&] { return RaySphere(R3Ray(R3Point(1, 0, 5), R3negz_vector), R3unit_sphere); }, 1,
       R3Point(1, 0, 0), R3Vector(1, 0, 0), 5},
      {"ray starts inside sphere",
       [&] { return RaySphere(R3Ray(R3Point(0, 0, 0.5), R3posx_vector), R3unit_sphere); }, 4,
       R3Point(0, 0, 0.5), R3posx_vector, 0},
      {"sphere behind ray",
       [&] { return RaySphere(R3Ray(R3Point(0, 0, 5), R3posz_vector), R3unit_sphere); }, 0},
      {"ray misses sphere",
       [&] { return RaySphere(R3Ray(R3Point(2, 0, 5), R3negz_vector), R3unit_sphere); }, 0},
      {"empty sphere", [&] { return RaySphere(down, R3null_sphere); }, 0},
      {"ray against the normal meets plane", [&] { return RayPlane(down, R3posxy_plane); }, 1,
       R3null_point, kNoVector, 5},
      {"ray along the normal misses plane",
       [&] { return RayPlane(R3Ray(R3Point(0, 0, -5), R3posz_vector), R3posxy_plane); }, 0},
      {"ray in plane", [&] { return RayPlane(R3posx_ray, R3posxy_plane); }, 3},
      {"ray parallel above plane",
       [&] { return RayPlane(R3Ray(R3Point(0, 0, 1), R3posx_vector), R3posxy_plane); }, 0},
      {"ray enters box face",
       [&] { return RayBox(R3Ray(R3Point(-5, 0.5, 0.5), R3posx_vector), kUnitCube); }, 4,
       R3Point(0, 0.5, 0.5), R3Vector(-1, 0, 0), 5},
      {"ray enters box from above",
       [&] { return RayBox(R3Ray(R3Point(0.5, 0.5, 3), R3negz_vector), kUnitCube); }, 4,
       R3Point(0.5, 0.5, 1), R3Vector(0, 0, 1), 2},
      {"ray starts in box",
       [&] { return RayBox(R3Ray(R3Point(0.5, 0.5, 0.5), R3negy_vector), kUnitCube); }, 4,
       R3Point(0.5, 0.5, 0.5), R3negy_vector, 0},
      {"ray passes box",
       [&] { return RayBox(R3Ray(R3Point(-5, 2, 0.5), R3posx_vector), kUnitCube); }, 0},
      {"box behind ray",
       [&] { return RayBox(R3Ray(R3Point(-5, 0.5, 0.5), R3negx_vector), kUnitCube); }, 0},
      {"empty box", [&] { return RayBox(down, R3null_box); }, 0},
      {"ray through disc", [&] { return RayCircle(down, disc); }, 1, R3Point(0, 0, 1),
       R3posz_vector, 4},
      {"ray beside disc", [&] { return RayCircle(R3Ray(R3Point(3, 0, 5), R3negz_vector), disc); },
       0},
      // Like a plane, a disc is met only from the side its normal points to.
      {"ray from behind disc",
       [&] { return RayCircle(R3Ray(R3Point(0, 0, -5), R3posz_vector), disc); }, 0},
      {"ray in disc plane across it",
       [&] { return RayCircle(R3Ray(R3Point(-5, 0, 1), R3posx_vector), disc); }, 4},
      {"ray in disc plane away from it",
       [&] { return RayCircle(R3Ray(R3Point(-5, 4, 1), R3posx_vector), disc); }, 0},
      {"empty circle", [&] { return RayCircle(down, R3null_circle); }, 0},
  };
  // The callables hold references to the locals above, so they have to be run before the test
  // returns.
  for (const auto& c : cases) Check(c);
}

TEST(R3Intersects, LinesRaysAndSpans) {
  // A line extends both ways, yet its stored point and direction decide which crossing is
  // reported. Coming from z = 5 downwards, this one gives the top of the sphere, (0, 0, 1).
  const R3Line zline(R3Point(0, 0, 5), R3negz_vector);
  const R3Span x03(R3Point(0, 0, 0), R3Point(3, 0, 0));
  // Where two collinear primitives overlap, the reported point is where the common part begins
  // along the first argument, and t is that same point measured on the second. For the span from 0
  // to 3 and the one from 5 back to 2, the common part runs from 2 to 3: the point is (2, 0, 0),
  // and on the second span it lies 5 - 2 = 3 from the start. If they share only an end, the code
  // drops from 4 to 1. A line whose stored point is inside the box reports that point, not a face.
  const std::vector<IntersectCase> cases = {
      {"line through unit sphere", [&] { return PointHit(zline, R3unit_sphere); }, 4,
       R3Point(0, 0, 1)},
      {"line touches unit sphere",
       [&] { return PointHit(R3Line(R3Point(1, 0, 5), R3negz_vector), R3unit_sphere); }, 1,
       R3Point(1, 0, 0)},
      {"line misses unit sphere",
       [&] { return PointHit(R3Line(R3Point(2, 0, 5), R3negz_vector), R3unit_sphere); }, 0},
      {"line through box",
       [&] { return PointHit(R3Line(R3Point(5, 0.5, 0.5), R3negx_vector), kUnitCube); }, 4,
       R3Point(1, 0.5, 0.5)},
      {"line from inside box",
       [&] { return PointHit(R3Line(R3Point(0.2, 0.3, 0.4), R3negx_vector), kUnitCube); }, 4,
       R3Point(0.2, 0.3, 0.4)},
      {"line beside box",
       [&] { return PointHit(R3Line(R3Point(5, 2, 0.5), R3negx_vector), kUnitCube); }, 0},
      {"line crosses plane",
       [&] { return PointHit(R3Line(R3Point(0, 0, 5), R3posz_vector), R3posxy_plane); }, 1,
       R3null_point},
      {"line parallel to plane",
       [&] { return PointHit(R3Line(R3Point(0, 0, 5), R3posx_vector), R3posxy_plane); }, 0},
      {"line in plane", [&] { return PointHit(R3posx_line, R3posxy_plane); }, 2},
      {"crossing lines",
       [&] { return PointHit(R3posx_line, R3Line(R3Point(2, -1, 0), R3posy_vector)); }, 1,
       R3Point(2, 0, 0)},
      {"skew lines",
       [&] { return PointHit(R3posx_line, R3Line(R3Point(2, -1, 1), R3posy_vector)); }, 0},
      {"same line", [&] { return PointHit(R3posx_line, R3Line(R3Point(7, 0, 0), R3negx_vector)); },
       2},
      {"parallel lines",
       [&] { return PointHit(R3posx_line, R3Line(R3Point(0, 1, 0), R3posx_vector)); }, 0},
      {"line meets ray",
       [&] { return PointAndT(R3posx_line, R3Ray(R3Point(3, -2, 0), R3posy_vector)); }, 1,
       R3Point(3, 0, 0), kNoVector, 2},
      {"line behind ray start",
       [&] { return PointAndT(R3posx_line, R3Ray(R3Point(3, 2, 0), R3posy_vector)); }, 0},
      {"ray on line",
       [&] { return PointAndT(R3posx_line, R3Ray(R3Point(3, 0, 0), R3negx_vector)); }, 3},
      {"line meets span",
       [&] { return PointAndT(R3posx_line, R3Span(R3Point(3, -2, 0), R3Point(3, 2, 0))); }, 1,
       R3Point(3, 0, 0), kNoVector, 2},
      {"span stops short of line",
       [&] { return PointAndT(R3posx_line, R3Span(R3Point(3, -2, 0), R3Point(3, -1, 0))); }, 0},
      {"span on line", [&] { return PointAndT(R3posx_line, x03); }, 4},
      {"rays cross",
       [&] { return TwoParameters(R3posx_ray, R3Ray(R3Point(3, -2, 0), R3posy_vector)); }, 1,
       R3Point(3, 0, 0), kNoVector, 2},
      {"rays cross behind one start",
       [&] { return TwoParameters(R3negx_ray, R3Ray(R3Point(3, -2, 0), R3posy_vector)); }, 0},
      {"collinear rays, same way",
       [&] { return TwoParameters(R3posx_ray, R3Ray(R3Point(2, 0, 0), R3posx_vector)); }, 3,
       R3Point(2, 0, 0), kNoVector, 0},
      {"collinear rays facing each other",
       [&] { return TwoParameters(R3posx_ray, R3Ray(R3Point(2, 0, 0), R3negx_vector)); }, 4,
       R3Point(0, 0, 0), kNoVector, 2},
      {"collinear rays facing apart",
       [&] { return TwoParameters(R3posx_ray, R3Ray(R3Point(-2, 0, 0), R3negx_vector)); }, 0},
      {"ray meets span",
       [&] { return TwoParameters(R3posx_ray, R3Span(R3Point(3, -2, 0), R3Point(3, 2, 0))); }, 1,
       R3Point(3, 0, 0), kNoVector, 2},
      {"ray overlaps collinear span",
       [&] { return TwoParameters(R3posx_ray, R3Span(R3Point(-2, 0, 0), R3Point(2, 0, 0))); }, 4,
       R3Point(0, 0, 0), kNoVector, 2},
      {"spans cross",
       [&] { return TwoParameters(x03, R3Span(R3Point(1, 1, 0), R3Point(1, -1, 0))); }, 1,
       R3Point(1, 0, 0), kNoVector, 1},
      {"spans would cross past an end",
       [&] { return TwoParameters(x03, R3Span(R3Point(4, 1, 0), R3Point(4, -1, 0))); }, 0},
      {"collinear spans touching at an end",
       [&] { return TwoParameters(x03, R3Span(R3Point(3, 0, 0), R3Point(5, 0, 0))); }, 1,
       R3Point(3, 0, 0), kNoVector, 0},
      {"collinear spans overlapping",
       [&] { return TwoParameters(x03, R3Span(R3Point(5, 0, 0), R3Point(2, 0, 0))); }, 4,
       R3Point(2, 0, 0), kNoVector, 3},
  };
  for (const auto& c : cases) Check(c);
}

TEST(R3Intersects, SpansAndRaysAgainstPlanesAndHalfspaces) {
  const R3Plane& xy = R3posxy_plane;
  // The region z >= 0, boundary included.
  const R3Halfspace up(R3posxy_plane);
  // Unlike a ray, a span meets a plane from either side, and an end lying on the plane counts as a
  // meeting. Against the halfspace the code tells how far the common part goes: a ray heading
  // deeper keeps an endless part, code 3, while one heading out from z = 1 keeps only the stretch
  // down to the boundary, code 4. The point is where the inside part begins: the span from z = -1
  // to 3 enters at the boundary with t = 1.
  const std::vector<IntersectCase> cases = {
      {"span crosses plane upward",
       [&] { return PointAndT(R3Span(R3Point(0, 0, -1), R3Point(0, 0, 1)), xy); }, 1, R3null_point,
       kNoVector, 1},
      {"span crosses plane downward",
       [&] { return PointAndT(R3Span(R3Point(0, 0, 3), R3Point(0, 0, -1)), xy); }, 1, R3null_point,
       kNoVector, 3},
      {"span above plane",
       [&] { return PointAndT(R3Span(R3Point(0, 0, 3), R3Point(0, 0, 1)), xy); }, 0},
      {"span below plane",
       [&] { return PointAndT(R3Span(R3Point(0, 0, -3), R3Point(0, 0, -1)), xy); }, 0},
      {"span ends on plane",
       [&] { return PointAndT(R3Span(R3Point(0, 0, 3), R3Point(0, 0, 0)), xy); }, 1, R3null_point,
       kNoVector, 3},
      {"span starts on plane",
       [&] { return PointAndT(R3Span(R3Point(0, 0, 0), R3Point(0, 0, -2)), xy); }, 1, R3null_point,
       kNoVector, 0},
      {"span in plane", [&] { return PointAndT(R3Span(R3Point(0, 0, 0), R3Point(4, 0, 0)), xy); },
       4},
      {"ray inside heading deeper",
       [&] { return PointAndT(R3Ray(R3Point(0, 0, 1), R3posz_vector), up); }, 3, R3Point(0, 0, 1),
       kNoVector, 0},
      {"ray inside heading out",
       [&] { return PointAndT(R3Ray(R3Point(0, 0, 1), R3negz_vector), up); }, 4, R3Point(0, 0, 1),
       kNoVector, 0},
      {"ray outside heading in",
       [&] { return PointAndT(R3Ray(R3Point(0, 0, -2), R3posz_vector), up); }, 3, R3null_point,
       kNoVector, 2},
      {"ray outside heading away",
       [&] { return PointAndT(R3Ray(R3Point(0, 0, -2), R3negz_vector), up); }, 0},
      {"span starts inside",
       [&] { return PointAndT(R3Span(R3Point(0, 0, 1), R3Point(0, 0, -3)), up); }, 4,
       R3Point(0, 0, 1), kNoVector, 0},
      {"span enters", [&] { return PointAndT(R3Span(R3Point(0, 0, -1), R3Point(0, 0, 3)), up); }, 4,
       R3null_point, kNoVector, 1},
      {"span stops short",
       [&] { return PointAndT(R3Span(R3Point(0, 0, -3), R3Point(0, 0, -1)), up); }, 0},
  };
  for (const auto& c : cases) Check(c);

  // Begins along x, a direction the next call must not return, so the check of the vector shows
  // that the ray was rewritten.
  R3Ray inside(R3null_point, R3posx_vector);
  // The line points down and away from the halfspace, but a line has no start: its inside part is
  // the ray from the boundary going up, against the stored direction.
  EXPECT_EQ(R3Intersects(R3Line(R3Point(0, 0, -4), R3Vector(0, 0, -1)), up, &inside), 3);
  EXPECT_EQ(inside.Start(), R3null_point);
  EXPECT_EQ(inside.Vector(), R3posz_vector);
  // A line parallel to the boundary is either wholly inside, code 2, or wholly outside, code 0.
  EXPECT_EQ(R3Intersects(R3Line(R3Point(0, 0, 4), R3posx_vector), up, &inside), 2);
  EXPECT_EQ(R3Intersects(R3Line(R3Point(0, 0, -4), R3posx_vector), up, &inside), 0);
}

TEST(R3Intersects, SpansThroughShapes) {
  // Seen as a shape, so the call takes the general route for spans and not the one written for
  // spheres.
  const R3Shape& sphere = R3unit_sphere;
  struct Case {
    R3Span span;
    int code;
    double t;
  };
  // The line x = 1 grazes the sphere at z = 0, which is 5 from the start at z = 5. The first span
  // is 10 long and gets there; the second ends at z = 2 after 3, so the grazing point must be
  // dropped.
  const Case cases[] = {
      {R3Span(R3Point(1, 0, 5), R3Point(1, 0, -5)), 1, 5},  // grazes within the span
      {R3Span(R3Point(1, 0, 5), R3Point(1, 0, 2)), 0, 0},   // grazing point past the end
      {R3Span(R3Point(0, 0, 5), R3Point(0, 0, -5)), 4, 4},
      {R3Span(R3Point(3, 0, 5), R3Point(3, 0, -5)), 0, 0},
  };
  for (const Case& c : cases) {
    // If a hit leaves t unset, the comparison below fails, because a difference with NaN is within
    // no tolerance.
    double t = kUnset;
    EXPECT_EQ(R3Intersects(c.span, sphere, nullptr, &t), c.code);
    // A miss has no meaningful t, and the 0 in those rows only fills the field.
    if (c.code) {
      EXPECT_NEAR(t, c.t, 1e-12);
    }
  }
}

// A shape whose ray answer is a code no ray can give.
class BrokenShape : public R3Solid {
 public:
  using R3Solid::Intersects;
  // Code 2 stands for a whole line, which a ray cannot hold. The using declaration above keeps the
  // base class's other overloads of this name visible, which the override would otherwise hide.
  int Intersects(const R3Ray&, R3Point*, R3Vector*, double*) const override { return 2; }
};

TEST(R3Intersects, ImpossibleShapeCodeStops) {
  BrokenShape shape;
  // The span test relies on the shape's answer for a ray, so the impossible code reaches it there.
  // It has to stop instead of passing the code on to its caller.
  EXPECT_DEATH(R3Intersects(R3Span(R3null_point, R3Point(1, 0, 0)), shape), "Illegal intersection");
}

TEST(R3Intersects, RayHittingPointSphereGetsFiniteNormal) {
  R3Point hit;
  R3Vector normal;
  double t = 0;
  // With radius zero the hit point is the centre itself, so the usual normal, from the centre to
  // the hit point, has length zero, and normalising it would give NaN.
  int code = R3Intersects(R3Ray(R3Point(0, 0, 5), R3negz_vector), R3zero_sphere, &hit, &normal, &t);
  // Either code for a hit is accepted, since a ray through a sphere of no size could fairly be
  // called touching or passing through.
  EXPECT_NE(code, 0);
  EXPECT_TRUE(std::isfinite(normal.X()) && std::isfinite(normal.Y()) && std::isfinite(normal.Z()));
  EXPECT_NEAR(normal.Length(), 1.0, 1e-12);
  // It faces the incoming ray.
  EXPECT_LT(normal.Dot(R3negz_vector), 0.0);
  EXPECT_NEAR(t, 5.0, 1e-12);
}

TEST(R3Intersects, PlanesMeetInALineOnBoth) {
  R3Line line;
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3posyz_plane, &line), 2);
  // Both planes pass through the origin, so the line must as well. The direction is then tested
  // with R3Parallel because it may come out as +y or -y.
  EXPECT_NEAR(R3Distance(R3null_point, line), 0.0, 1e-15);
  EXPECT_TRUE(R3Parallel(line.Vector(), R3posy_vector));

  // Planes at other than right angles: the cross product of the normals is not of
  // unit length, and the line must still lie in both planes.
  struct Case {
    R3Plane a, b;
  };
  // The normals are of unit length but not at right angles. In the first row the planes are x = 1
  // and 0.6x + 0.8y = 2, so the line runs along z through y = (2 - 0.6) / 0.8 = 1.75, and the
  // cross product of the normals has length 0.8.
  const Case cases[] = {
      {R3Plane(1, 0, 0, -1), R3Plane(0.6, 0.8, 0, -2)},
      {R3Plane(R3Point(1, 2, 3), R3Vector(0, 0, 1)),
       R3Plane(R3Point(-1, 0, 2), R3Vector(0, 0.1, 1) / std::sqrt(1.01))},
      {R3Plane(R3Point(4, 4, 4), R3Vector(1, 1, 1) / std::sqrt(3.0)),
       R3Plane(R3Point(1, 0, 0), R3Vector(1, 0.5, 0) / std::sqrt(1.25))},
  };
  for (const Case& c : cases) {
    // An ASSERT, because on any other code the checks below would read the line left by an earlier
    // call.
    ASSERT_EQ(R3Intersects(c.a, c.b, &line), 2);
    // Two positions are needed: with the first alone, a line through the right point but in a
    // wrong direction would pass.
    for (double s : {0.0, 10.0}) {
      R3Point p = line.Point() + line.Vector() * s;
      EXPECT_NEAR(R3SignedDistance(c.a, p), 0.0, 1e-12);
      EXPECT_NEAR(R3SignedDistance(c.b, p), 0.0, 1e-12);
    }
    EXPECT_NEAR(line.Vector().Length(), 1.0, 1e-12);
  }

  // Coinciding planes share a whole plane, code 5, even when their normals are opposite.
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3posxy_plane, &line), 5);
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3negxy_plane, &line), 5);
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3Plane(0, 0, 1, -1), &line), 0);
  // Solved exactly, these planes meet near y = 1e8. A tilt this small counts as parallel, so they
  // are reported as apart.
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3Plane(0, 1e-8, 1, -1), &line), 0);
}

TEST(R3Intersects, ThreePlanes) {
  R3Point p;
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3posyz_plane, R3posxz_plane, &p), 1);
  EXPECT_EQ(p, R3null_point);
  // The planes are x = 1, y = 2 and z = 3, so each coordinate of the result comes from a different
  // plane.
  EXPECT_EQ(R3Intersects(R3Plane(1, 0, 0, -1), R3Plane(0, 1, 0, -2), R3Plane(0, 0, 1, -3), &p), 1);
  EXPECT_NEAR(R3Distance(p, R3Point(1, 2, 3)), 0.0, 1e-15);
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3posxy_plane, R3posxy_plane, &p), 5);
  // The first two planes are parallel and 1 apart, so there is no common point although the third
  // crosses both.
  EXPECT_EQ(R3Intersects(R3posxy_plane, R3Plane(0, 0, 1, -1), R3posyz_plane, &p), 0);
}

TEST(R3Intersects, TouchOverlapOrApart) {
  struct Case {
    std::string what;
    int result;
    int expected;
  };
  const R3Halfspace up(R3posxy_plane);
  // Parallel to the boundary, so it lies entirely at z = -1 however large its radius is.
  const R3Circle flat(R3Point(0, 0, -1), 5, R3posz_vector);
  // Has the same centre and radius as the flat disc but stands on edge, so it reaches up to z = -1
  // + 5 = 4.
  const R3Circle upright(R3Point(0, 0, -1), 5, R3posx_vector);
  // Its top is at -5 + 5 = 0, exactly on the boundary.
  const R3Circle upright_low(R3Point(0, 0, -5), 5, R3posx_vector);
  // Here 0 means apart and, for spheres and discs, 1 means touching and -1 overlapping. Other
  // pairs use the codes differently: a plane wholly inside a halfspace gives 1 and one crossing
  // its boundary -1; halfspaces whose boundaries are parallel but overlap give 1, crossing ones
  // -1; a plane through a box gives 1. Code that looks at the sign must know the pair. The point
  // at z = -1e-7 still counts as in the halfspace, by tolerance.
  const Case cases[] = {
      {"spheres apart", R3Intersects(R3unit_sphere, R3Sphere(R3Point(3, 0, 0), 1)), 0},
      {"spheres touching", R3Intersects(R3unit_sphere, R3Sphere(R3Point(2, 0, 0), 1)), 1},
      {"spheres overlapping", R3Intersects(R3unit_sphere, R3Sphere(R3Point(1, 0, 0), 1)), -1},
      {"plane apart from sphere", R3Intersects(R3Plane(0, 0, 1, -2), R3unit_sphere), 0},
      {"plane touching sphere", R3Intersects(R3Plane(0, 0, 1, -1), R3unit_sphere), 1},
      {"plane cutting sphere", R3Intersects(R3posxy_plane, R3unit_sphere), -1},
      {"sphere outside halfspace", R3Intersects(up, R3Sphere(R3Point(0, 0, -2), 1)), 0},
      {"sphere touching halfspace", R3Intersects(up, R3Sphere(R3Point(0, 0, -1), 1)), 1},
      {"sphere in halfspace", R3Intersects(up, R3Sphere(R3Point(0, 0, 2), 1)), -1},
      // A disc parallel to the boundary reaches nowhere along the normal.
      {"flat disc below halfspace", R3Intersects(up, flat), 0},
      {"upright disc reaching into halfspace", R3Intersects(up, upright), -1},
      {"upright disc touching halfspace", R3Intersects(up, upright_low), 1},
      {"halfspaces facing each other", R3Intersects(up, R3Halfspace(0, 0, -1, 1)), 1},
      {"halfspaces facing apart", R3Intersects(up, R3Halfspace(0, 0, -1, -1)), 0},
      {"halfspaces crossing", R3Intersects(up, R3Halfspace(R3posyz_plane)), -1},
      {"plane in halfspace", R3Intersects(R3Plane(0, 0, 1, -3), up), 1},
      {"plane outside halfspace", R3Intersects(R3Plane(0, 0, 1, 3), up), 0},
      {"plane crossing halfspace", R3Intersects(R3posyz_plane, up), -1},
      {"box in halfspace", R3Intersects(up, kUnitCube), -1},
      {"box outside halfspace", R3Intersects(up, R3Box(0, 0, -3, 1, 1, -2)), 0},
      {"plane through box", R3Intersects(R3Plane(0, 0, 1, -0.5), kUnitCube), 1},
      {"plane above box", R3Intersects(R3Plane(0, 0, 1, -2), kUnitCube), 0},
      {"box touching sphere", R3Intersects(kUnitCube, R3Sphere(R3Point(2, 0.5, 0.5), 1)), 1},
      {"box apart from sphere", R3Intersects(kUnitCube, R3Sphere(R3Point(3, 0.5, 0.5), 1)), 0},
      {"point on ray", R3Intersects(R3Point(2, 0, 0), R3posx_ray), 1},
      {"point behind ray", R3Intersects(R3Point(-2, 0, 0), R3posx_ray), 0},
      {"point in box", R3Intersects(R3Point(1, 1, 1), kUnitCube), 1},
      {"point in halfspace", R3Intersects(R3Point(1, 1, -1e-7), up), 1},
      {"sphere through shape",
       R3Intersects(R3unit_sphere, static_cast<const R3Shape&>(R3Sphere(R3Point(1, 0, 0), 1))), -1},
  };
  // Compared as numbers and not as truth values, because 1 and -1 are both true and the sign is
  // what most of these rows are about.
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  double t = 0;
  // The parameter is the distance from the span's start: 3 - 1 = 2.
  EXPECT_EQ(R3Intersects(R3Point(0, 3, 0), R3Span(R3Point(0, 1, 0), R3Point(0, 5, 0)), &t), 1);
  EXPECT_DOUBLE_EQ(t, 2.0);
}

TEST(R3Intersects, BoxOverlap) {
  R3Box overlap(R3null_box);
  // The common box takes the larger of the two minima and the smaller of the two maxima on each
  // axis, giving 1 to 2.
  EXPECT_TRUE(R3Intersects(R3Box(0, 0, 0, 2, 2, 2), R3Box(1, 1, 1, 3, 3, 3), &overlap));
  EXPECT_EQ(overlap, R3Box(1, 1, 1, 2, 2, 2));
  // Only the return value is checked on a miss; what the output then holds is left open.
  EXPECT_FALSE(R3Intersects(kUnitCube, R3Box(2, 0, 0, 3, 1, 1), &overlap));
  EXPECT_FALSE(R3Intersects(kUnitCube, R3null_box));

  // Abutting means sharing a face and no volume: the second box begins at x = 1, where the cube
  // ends. Boxes that overlap, or that leave a gap as in the last case, do not abut.
  EXPECT_TRUE(R3Abuts(kUnitCube, R3Box(1, 0, 0, 2, 1, 1)));
  EXPECT_TRUE(R3Abuts(kUnitCube, R3Box(0, 0, -1, 1, 1, 0)));
  EXPECT_FALSE(R3Abuts(R3Box(0, 0, 0, 2, 2, 2), R3Box(1, 1, 1, 3, 3, 3)));
  EXPECT_FALSE(R3Abuts(kUnitCube, R3Box(2, 0, 0, 3, 1, 1)));
}

TEST(R3Contains, Table) {
  struct Case {
    std::string what;
    int result;
    bool expected;
  };
  const R3Span x01(R3Point(0, 0, 0), R3Point(1, 0, 0));
  // Start and end coincide, so it is a point in the form of a span. A point, and nothing larger,
  // can be contained in it.
  const R3Span at_origin(R3null_point, R3null_point);
  const R3Halfspace up(R3posxy_plane);
  // A box with no extent along y and z, which makes it a segment from x = 0 to 2. It fits on the x
  // axis, but is too long for x01 and for the cube.
  const R3Box x_segment(0, 0, 0, 2, 0, 0);
  const R3Box flat(0, 0, 0, 1, 1, 0);
  const R3Box cube = kUnitCube;
  // With radius zero it is the point (0.5, 0, 0), which lies on the x axis and inside x01, so even
  // a line or a span can contain it.
  const R3Sphere point_sphere(R3Point(0.5, 0, 0), 0);
  // Each row asks whether the first argument contains the second. Differences of 1e-7 are
  // forgiven, and those of 1e-5 and more in these rows are not. An empty box or sphere contains
  // nothing, not even its centre, but the cube contains both empty ones. Direction matters for
  // like with like, so a line does not contain its reverse, yet it does contain a ray running
  // backwards along it. A plane contains itself; a sphere does not. The flat disc at z = 0.5 is
  // inside the halfspace, while the upright one of radius 5 reaches down to -4.5.
  const Case cases[] = {
      {"vectors within tolerance", R3Contains(R3Vector(1, 0, 0), R3Vector(1 + 1e-7, 0, 0)), true},
      {"different vectors", R3Contains(R3Vector(1, 0, 0), R3Vector(1, 1e-5, 0)), false},
      {"points within tolerance", R3Contains(R3Point(1, 2, 3), R3Point(1, 2, 3 - 1e-7)), true},
      {"point and zero-length span", R3Contains(R3null_point, at_origin), true},
      {"point and span", R3Contains(R3null_point, x01), false},
      {"point and point box", R3Contains(R3null_point, R3zero_box), true},
      {"point and zero sphere", R3Contains(R3null_point, R3zero_sphere), true},
      {"point and unit sphere", R3Contains(R3null_point, R3unit_sphere), false},
      {"point and line", R3Contains(R3null_point, R3posx_line), false},
      {"point and halfspace", R3Contains(R3null_point, up), false},
      {"line and point on it", R3Contains(R3posx_line, R3Point(-7, 0, 0)), true},
      {"line and point off it", R3Contains(R3posx_line, R3Point(-7, 1e-3, 0)), false},
      {"line and same line", R3Contains(R3posx_line, R3Line(R3Point(4, 0, 0), R3posx_vector)),
       true},
      {"line and reversed line", R3Contains(R3posx_line, R3negx_line), false},
      {"line and reversed ray", R3Contains(R3posx_line, R3Ray(R3Point(4, 0, 0), R3negx_vector)),
       true},
      {"line and span on it", R3Contains(R3posx_line, x01), true},
      {"line and linear box", R3Contains(R3posx_line, x_segment), true},
      {"line and flat box", R3Contains(R3posx_line, flat), false},
      {"line and point sphere", R3Contains(R3posx_line, point_sphere), true},
      {"line and plane", R3Contains(R3posx_line, R3posxy_plane), false},
      {"ray and point ahead", R3Contains(R3posx_ray, R3Point(3, 0, 0)), true},
      {"ray and point behind", R3Contains(R3posx_ray, R3Point(-3, 0, 0)), false},
      {"null ray and its start", R3Contains(R3null_ray, R3null_point), false},
      {"ray and ray ahead", R3Contains(R3posx_ray, R3Ray(R3Point(2, 0, 0), R3posx_vector)), true},
      {"ray and ray behind", R3Contains(R3posx_ray, R3Ray(R3Point(-2, 0, 0), R3posx_vector)),
       false},
      {"ray and reversed ray", R3Contains(R3posx_ray, R3Ray(R3Point(2, 0, 0), R3negx_vector)),
       false},
      {"ray and span ahead", R3Contains(R3posx_ray, x01), true},
      {"ray and span across start",
       R3Contains(R3posx_ray, R3Span(R3Point(-1, 0, 0), R3Point(1, 0, 0))), false},
      {"ray and box ahead", R3Contains(R3posx_ray, x_segment), true},
      {"ray and box across start", R3Contains(R3posx_ray, R3Box(-1, 0, 0, 1, 0, 0)), false},
      {"ray and point sphere", R3Contains(R3posx_ray, point_sphere), true},
      {"ray and line", R3Contains(R3posx_ray, R3posx_line), false},
      {"span and inner point", R3Contains(x01, R3Point(0.5, 0, 0)), true},
      {"span and point past end", R3Contains(x01, R3Point(1.5, 0, 0)), false},
      {"zero-length span and its start", R3Contains(at_origin, R3null_point), true},
      {"zero-length span and another point", R3Contains(at_origin, R3Point(0, 1, 0)), false},
      {"span and inner span", R3Contains(x01, R3Span(R3Point(0.2, 0, 0), R3Point(0.7, 0, 0))),
       true},
      {"span and longer span", R3Contains(x01, R3Span(R3Point(0.2, 0, 0), R3Point(1.7, 0, 0))),
       false},
      {"span and inner box", R3Contains(x01, R3Box(0.2, 0, 0, 0.7, 0, 0)), true},
      {"span and longer box", R3Contains(x01, x_segment), false},
      {"span and point sphere", R3Contains(x01, point_sphere), true},
      {"span and ray", R3Contains(x01, R3posx_ray), false},
      {"plane and point", R3Contains(R3posxy_plane, R3Point(5, 6, 0)), true},
      {"plane and line in it", R3Contains(R3posxy_plane, R3posx_line), true},
      {"plane and line across", R3Contains(R3posxy_plane, R3posz_line), false},
      {"plane and ray in it", R3Contains(R3posxy_plane, R3posy_ray), true},
      {"plane and span", R3Contains(R3posxy_plane, x01), true},
      {"plane and itself", R3Contains(R3posxy_plane, R3Plane(0, 0, 1, 1e-7)), true},
      {"plane and opposite plane", R3Contains(R3posxy_plane, R3negxy_plane), false},
      {"plane and flat box", R3Contains(R3posxy_plane, flat), true},
      {"plane and cube", R3Contains(R3posxy_plane, cube), false},
      {"plane and zero sphere", R3Contains(R3posxy_plane, R3zero_sphere), true},
      {"plane and halfspace", R3Contains(R3posxy_plane, up), false},
      {"halfspace and point inside", R3Contains(up, R3Point(0, 0, -1e-7)), true},
      {"halfspace and point outside", R3Contains(up, R3Point(0, 0, -1e-3)), false},
      {"halfspace and parallel line", R3Contains(up, R3Line(R3Point(0, 0, 1), R3posx_vector)),
       true},
      {"halfspace and crossing line", R3Contains(up, R3Line(R3Point(0, 0, 1), R3Vector(1, 0, 1))),
       false},
      {"halfspace and ray heading in", R3Contains(up, R3Ray(R3Point(0, 0, 1), R3Vector(1, 0, 1))),
       true},
      {"halfspace and ray heading out", R3Contains(up, R3Ray(R3Point(0, 0, 1), R3Vector(1, 0, -1))),
       false},
      {"halfspace and span", R3Contains(up, R3Span(R3Point(0, 0, 1), R3Point(5, 0, 0))), true},
      {"halfspace and parallel plane", R3Contains(up, R3Plane(0, 0, -1, 2)), true},
      {"halfspace and plane below", R3Contains(up, R3Plane(0, 0, 1, 2)), false},
      {"halfspace and narrower halfspace", R3Contains(up, R3Halfspace(0, 0, 1, -2)), true},
      {"halfspace and wider halfspace", R3Contains(up, R3Halfspace(0, 0, 1, 2)), false},
      {"halfspace and cube", R3Contains(up, cube), true},
      {"halfspace and lower box", R3Contains(up, R3Box(0, 0, -1, 1, 1, 1)), false},
      {"halfspace and sphere", R3Contains(up, R3Sphere(R3Point(0, 0, 1), 1)), true},
      {"halfspace and low sphere", R3Contains(up, R3Sphere(R3Point(0, 0, 0.5), 1)), false},
      {"halfspace and flat disc", R3Contains(up, R3Circle(R3Point(0, 0, 0.5), 5, R3posz_vector)),
       true},
      {"halfspace and upright disc", R3Contains(up, R3Circle(R3Point(0, 0, 0.5), 5, R3posy_vector)),
       false},
      {"box and point within tolerance", R3Contains(cube, R3Point(1 + 1e-7, 0.5, 0)), true},
      {"box and point outside", R3Contains(cube, R3Point(1.01, 0.5, 0)), false},
      {"empty box and point", R3Contains(R3null_box, R3null_point), false},
      {"box and span", R3Contains(cube, x01), true},
      {"box and inner box", R3Contains(cube, flat), true},
      {"box and empty box", R3Contains(cube, R3null_box), true},
      {"empty box and box", R3Contains(R3null_box, cube), false},
      {"box and overhanging box", R3Contains(cube, x_segment), false},
      {"box and sphere", R3Contains(R3unit_box, R3unit_sphere), true},
      {"box and empty sphere", R3Contains(cube, R3null_sphere), true},
      {"finite box and line", R3Contains(cube, R3posx_line), false},
      {"finite box and halfspace", R3Contains(cube, up), false},
      {"sphere and surface point", R3Contains(R3unit_sphere, R3Point(0, 0, 1)), true},
      {"sphere and outer point", R3Contains(R3unit_sphere, R3Point(0, 0, 1.01)), false},
      {"empty sphere and its centre", R3Contains(R3null_sphere, R3null_point), false},
      {"infinite sphere and line", R3Contains(R3infinite_sphere, R3posx_line), true},
      {"unit sphere and line", R3Contains(R3unit_sphere, R3posx_line), false},
      {"sphere and chord", R3Contains(R3unit_sphere, R3Span(R3Point(-1, 0, 0), R3Point(0, 1, 0))),
       true},
      {"sphere and inner box", R3Contains(R3unit_sphere, R3Box(-0.5, -0.5, -0.5, 0.5, 0.5, 0.5)),
       true},
      {"sphere and cube reaching out", R3Contains(R3unit_sphere, cube), false},
      {"sphere and itself", R3Contains(R3unit_sphere, R3unit_sphere), false},
      {"sphere and smaller sphere", R3Contains(R3unit_sphere, R3Sphere(R3Point(0.2, 0, 0), 0.5)),
       true},
      {"shape and point", R3Contains(static_cast<const R3Shape&>(cube), R3Point(0.5, 0.5, 0.5)),
       true},
      {"point inside shape", R3Contains(R3Point(0.5, 0.5, 0.5), static_cast<const R3Shape&>(cube)),
       false},
      {"shape and shape",
       R3Contains(static_cast<const R3Shape&>(R3unit_box),
                  static_cast<const R3Shape&>(R3unit_sphere)),
       true},
  };
  // The functions return int, so the result is reduced to yes or no before it is compared.
  for (const Case& c : cases) EXPECT_EQ(c.result != 0, c.expected) << c.what;
}

TEST(R3Contains, UnboundedInNonFiniteBoxStops) {
  // The table above shows that a finite box simply answers no to unbounded arguments. For an
  // infinite box the answer is not worked out, and the call stops the process. The calls are
  // wrapped so that each runs only inside its own death test.
  const std::function<void()> calls[] = {
      [] { R3Contains(R3infinite_box, R3posx_line); },
      [] { R3Contains(R3infinite_box, R3posx_ray); },
      [] { R3Contains(R3infinite_box, R3posxy_plane); },
      [] { R3Contains(R3infinite_box, R3Halfspace(R3posxy_plane)); },
  };
  for (const auto& call : calls) EXPECT_DEATH(call(), "Not Implemented");
}

TEST(R3Splits, SpanAgainstPlane) {
  struct Case {
    R3Span span;
    int code;
  };
  // The code is a sum of 1 for a part below the plane and 2 for a part above it, so 3 means the
  // span is cut. An end that merely touches the plane adds nothing: from z = -1 to 0 gives 1. In
  // this form, without outputs, a span lying in the plane gives 0.
  const Case cases[] = {
      {R3Span(R3Point(0, 0, -1), R3Point(0, 0, 1)), 3},
      {R3Span(R3Point(0, 0, 1), R3Point(0, 0, 2)), 2},
      {R3Span(R3Point(0, 0, -1), R3Point(0, 0, 0)), 1},
      {R3Span(R3Point(0, 0, 0), R3Point(1, 0, 0)), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(R3Splits(R3posxy_plane, c.span), c.code);

  // Both begin as the null span, so a piece that was not written can be recognised.
  R3Span below(R3null_span), above(R3null_span);
  EXPECT_EQ(R3Splits(R3posxy_plane, R3Span(R3Point(0, 0, -1), R3Point(0, 0, 1)), &below, &above),
            3);
  EXPECT_EQ(below, R3Span(R3Point(0, 0, -1), R3Point(0, 0, 0)));
  EXPECT_EQ(above, R3Span(R3Point(0, 0, 0), R3Point(0, 0, 1)));

  // Starting above: the first piece is the upper one, both keep the direction.
  EXPECT_EQ(R3Splits(R3posxy_plane, R3Span(R3Point(0, 0, 3), R3Point(0, 0, -1)), &below, &above),
            3);
  EXPECT_EQ(above, R3Span(R3Point(0, 0, 3), R3Point(0, 0, 0)));
  EXPECT_EQ(below, R3Span(R3Point(0, 0, 0), R3Point(0, 0, -1)));

  R3Span lower(R3Point(1, 0, -1), R3Point(0, 0, 0));
  // The calls before this one filled both spans, so they are cleared; otherwise the check that the
  // upper one stays untouched would fail.
  below = above = R3null_span;
  EXPECT_EQ(R3Splits(R3posxy_plane, lower, &below, &above), 1);
  // A span that is not cut is handed over whole, to the output for its side, and the other output
  // is left alone.
  EXPECT_EQ(below, lower);
  EXPECT_EQ(above, R3null_span);

  R3Span flat(R3Point(0, 0, 0), R3Point(1, 0, 0));
  below = above = R3null_span;
  // With the output arguments, a span in the plane counts as above and gives 2, where the form
  // without them gave 0.
  EXPECT_EQ(R3Splits(R3posxy_plane, flat, &below, &above), 2);
  EXPECT_EQ(above, flat);
  EXPECT_EQ(below, R3null_span);
  // Null outputs are accepted and leave the code at 2, so it is the form of the call that decides
  // between 0 and 2, not whether the pieces are wanted.
  EXPECT_EQ(R3Splits(R3posxy_plane, flat, nullptr, nullptr), 2);
}

}  // namespace
