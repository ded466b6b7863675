/*
 * Checks distances, signed distances, direction tests, angles and interpolation for pairs of
 * geometric primitives. Most tests are tables: the library is called while a row is built, and a
 * loop then compares the stored result with the expected one, naming the row on failure. Pairs
 * that have no implementation stop the process, so they are kept out of the tables and run in
 * death tests. The tests share only constants and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "geometry/R3Shapes.h"

namespace {

// One corner is at the origin, so the faces lie at 0 and 1 on each axis and 0.5 is the middle.
const R3Box kUnitCube(0, 0, 0, 1, 1, 1);

// Bounded primitives must measure from their nearest end once the foot of the perpendicular falls
// outside them. The point (-3, 4, 0) is 4 from the x axis but 5 from the x ray, whose start is the
// nearest point it has.
TEST(R3Distance, PrimitivePairs) {
  struct Case {
    std::string what;
    double distance;
    double expected;
  };
  // Runs along x from 0 to 1, so an expected value can be read off the other primitive's
  // coordinates: (4, 4, 0) is 3 past the end and 4 aside, hence 5.
  const R3Span s01(R3Point(0, 0, 0), R3Point(1, 0, 0));
  // A plane or halfspace is given as a, b, c, d with ax + by + cz + d = 0 or >= 0. So (0, 0, 1,
  // -2) is z = 2 and (0, 0, -1, -3) is z = -3, which are 5 apart. For the skew spans, the end (1,
  // 0, 0) is nearest to a point inside the span from (2, -1, 0) along (1, 2, 0): the cross product
  // of (-1, 1) and (1, 2) has size 3, and dividing by the length sqrt(5) gives the expected value.
  const Case cases[] = {
      {"point above unit sphere", R3Distance(R3Point(0, 0, 2), R3unit_sphere), 1},
      {"sphere centre", R3Distance(R3null_point, R3unit_sphere), 0},
      {"point on sphere surface within tolerance",
       R3Distance(R3Point(0, 0, 1 + 1e-7), R3unit_sphere), 0},
      {"point off x axis", R3Distance(R3Point(3, 4, 0), R3posx_line), 4},
      {"point behind ray start", R3Distance(R3Point(-3, 4, 0), R3posx_ray), 5},
      {"point beside ray", R3Distance(R3Point(3, 4, 0), R3posx_ray), 4},
      {"point before span", R3Distance(R3Point(-1, 0, 0), s01), 1},
      {"point past span", R3Distance(R3Point(4, 4, 0), s01), 5},
      {"point beside span", R3Distance(R3Point(0.5, 0, 2), s01), 2},
      {"point and zero-length span",
       R3Distance(R3Point(0, 3, 4), R3Span(R3null_point, R3null_point)), 5},
      {"point below plane", R3Distance(R3Point(1, 2, -3), R3posxy_plane), 3},
      {"point outside halfspace", R3Distance(R3Point(1, 2, -3), R3Halfspace(R3posxy_plane)), 3},
      {"point inside halfspace", R3Distance(R3Point(1, 2, 3), R3Halfspace(R3posxy_plane)), 0},
      {"point and box", R3Distance(R3Point(2, 2, 0.5), kUnitCube), std::sqrt(2.0)},
      {"apart spans on one line", R3Distance(s01, R3Span(R3Point(2, 0, 0), R3Point(3, 0, 0))), 1},
      {"crossed spans", R3Distance(s01, R3Span(R3Point(0.5, 1, 0), R3Point(0.5, 2, 0))), 1},
      {"opposite spans apart", R3Distance(s01, R3Span(R3Point(3, 0, 0), R3Point(2, 0, 0))), 1},
      {"parallel overlapping spans", R3Distance(s01, R3Span(R3Point(0.5, 2, 0), R3Point(3, 2, 0))),
       2},
      // The nearest points are an end of one span and the inside of the other.
      {"skew spans, end to interior", R3Distance(s01, R3Span(R3Point(2, -1, 0), R3Point(3, 1, 0))),
       3 / std::sqrt(5.0)},
      {"ray and span beside it",
       R3Distance(R3posx_ray, R3Span(R3Point(5, 1, -1), R3Point(5, 1, 1))), 1},
      {"ray and span behind it",
       R3Distance(R3posx_ray, R3Span(R3Point(-2, 0, 0), R3Point(-1, 0, 0))), 1},
      {"ray down to plane", R3Distance(R3Ray(R3Point(0, 0, 5), R3negz_vector), R3posxy_plane), 0},
      {"ray away from plane", R3Distance(R3Ray(R3Point(0, 0, 5), R3posz_vector), R3posxy_plane), 5},
      {"ray up from below plane",
       R3Distance(R3Ray(R3Point(0, 0, -5), R3posz_vector), R3posxy_plane), 0},
      {"ray into halfspace",
       R3Distance(R3Ray(R3Point(0, 0, -5), R3posz_vector), R3Halfspace(R3posxy_plane)), 0},
      {"ray away from halfspace",
       R3Distance(R3Ray(R3Point(0, 0, -5), R3negz_vector), R3Halfspace(R3posxy_plane)), 5},
      {"skew lines", R3Distance(R3posx_line, R3Line(R3Point(0, 0, 3), R3Vector(1, 1, 0))), 3},
      {"parallel lines", R3Distance(R3posx_line, R3Line(R3Point(0, 3, 4), R3posx_vector)), 5},
      {"line parallel to plane", R3Distance(R3Line(R3Point(0, 0, 2), R3posx_vector), R3posxy_plane),
       2},
      {"line across plane", R3Distance(R3Line(R3Point(0, 0, 2), R3Vector(1, 0, 1)), R3posxy_plane),
       0},
      {"line and sphere", R3Distance(R3Line(R3Point(0, 3, 0), R3posx_vector), R3unit_sphere), 2},
      {"span across plane", R3Distance(R3Span(R3Point(0, 0, -1), R3Point(0, 0, 1)), R3posxy_plane),
       0},
      {"span above plane", R3Distance(R3Span(R3Point(0, 0, 2), R3Point(0, 0, 7)), R3posxy_plane),
       2},
      {"span outside halfspace",
       R3Distance(R3Span(R3Point(0, 0, -2), R3Point(0, 0, -7)), R3Halfspace(R3posxy_plane)), 2},
      {"parallel planes", R3Distance(R3Plane(0, 0, 1, -2), R3Plane(0, 0, 1, 3)), 5},
      {"opposite planes", R3Distance(R3Plane(0, 0, 1, -2), R3Plane(0, 0, -1, -3)), 5},
      {"crossing planes", R3Distance(R3posxy_plane, R3posyz_plane), 0},
      {"plane and box", R3Distance(R3Plane(0, 0, 1, 2), kUnitCube), 2},
      {"plane and sphere", R3Distance(R3Plane(0, 0, 1, -3), R3unit_sphere), 2},
      {"halfspaces facing apart", R3Distance(R3Halfspace(0, 0, 1, -2), R3Halfspace(0, 0, -1, -1)),
       3},
      {"halfspaces facing the same way",
       R3Distance(R3Halfspace(0, 0, 1, -2), R3Halfspace(0, 0, 1, 5)), 0},
      {"plane outside halfspace", R3Distance(R3Plane(0, 0, 1, 4), R3Halfspace(R3posxy_plane)), 4},
      {"halfspace and sphere", R3Distance(R3Halfspace(0, 0, 1, -5), R3unit_sphere), 4},
      {"box and sphere", R3Distance(kUnitCube, R3Sphere(R3Point(4, 0.5, 0.5), 1)), 2},
      {"spheres apart", R3Distance(R3unit_sphere, R3Sphere(R3Point(5, 0, 0), 2)), 2},
      {"spheres overlapping", R3Distance(R3unit_sphere, R3Sphere(R3Point(1, 0, 0), 2)), 0},
  };
  // This tolerance is far tighter than the library's own. The point at 1 + 1e-7 above the sphere
  // must be reported as exactly on it; a returned 1e-7 would fail here.
  for (const Case& c : cases) EXPECT_NEAR(c.distance, c.expected, 1e-12) << c.what;
}

TEST(R3Distance, ThroughShapes) {
  // The sphere covers z from 8 to 12. From the unit sphere, whose top is at 1, that leaves 10 - 2
  // - 1 = 7; from the origin or the xy plane it leaves 8.
  const R3Sphere sphere(R3Point(0, 0, 10), 2);
  // The base class reference selects the overloads that take a shape, which have to reach the
  // sphere's own answers through virtual calls.
  const R3Shape& shape = sphere;
  // The shape's distance to the sphere's centre minus the radius.
  EXPECT_NEAR(R3Distance(R3unit_sphere, shape), 7.0, 1e-12);
  EXPECT_NEAR(R3Distance(R3Point(0, 0, 0), shape), 8.0, 1e-12);
  EXPECT_NEAR(R3Distance(R3posxy_plane, shape), 8.0, 1e-12);
  const R3Shape& box = kUnitCube;
  EXPECT_NEAR(R3Distance(R3Point(0.5, 0.5, 4), box), 3.0, 1e-12);
  // The plane is z = 5 with its normal pointing down, so the cube is on the positive side and its
  // top face at z = 1 gives +4.
  EXPECT_NEAR(R3SignedDistance(R3Plane(0, 0, -1, 5), box), 4.0, 1e-12);
}

TEST(R3SignedDistance, FromPlane) {
  struct Case {
    std::string what;
    double distance;
    double expected;
  };
  // The normal is +z, so the signed distance of a point is simply its z coordinate.
  const R3Plane& xy = R3posxy_plane;
  // The sign tells the side of the first plane, the size is the nearest approach, and anything
  // that reaches across gives 0. The direction of the second argument's normal does not change the
  // sign: the plane (0, 0, -1, -3) is z = -3 and gives -3. For the tilted plane the nearest box
  // corner is (1, 1, 0), and (1 + 1) / sqrt(2) = sqrt(2).
  const Case cases[] = {
      {"sphere above", R3SignedDistance(xy, R3Sphere(R3Point(0, 0, 3), 1)), 2},
      {"sphere below", R3SignedDistance(xy, R3Sphere(R3Point(0, 0, -3), 1)), -2},
      {"sphere through plane", R3SignedDistance(xy, R3Sphere(R3Point(0, 0, 0.5), 1)), 0},
      {"span above", R3SignedDistance(xy, R3Span(R3Point(0, 0, 4), R3Point(0, 0, 2))), 2},
      {"span below", R3SignedDistance(xy, R3Span(R3Point(0, 0, -4), R3Point(0, 0, -2))), -2},
      {"span across", R3SignedDistance(xy, R3Span(R3Point(0, 0, -4), R3Point(0, 0, 2))), 0},
      {"ray above heading up", R3SignedDistance(xy, R3Ray(R3Point(0, 0, 3), R3posz_vector)), 3},
      {"ray above heading down", R3SignedDistance(xy, R3Ray(R3Point(0, 0, 3), R3negz_vector)), 0},
      {"ray below heading sideways", R3SignedDistance(xy, R3Ray(R3Point(0, 0, -3), R3posx_vector)),
       -3},
      {"parallel line", R3SignedDistance(xy, R3Line(R3Point(0, 0, -3), R3posy_vector)), -3},
      {"crossing line", R3SignedDistance(xy, R3Line(R3Point(0, 0, -3), R3posz_vector)), 0},
      {"plane above", R3SignedDistance(xy, R3Plane(0, 0, 1, -3)), 3},
      {"opposite plane below", R3SignedDistance(xy, R3Plane(0, 0, -1, -3)), -3},
      {"box above", R3SignedDistance(xy, R3Box(0, 0, 2, 1, 1, 3)), 2},
      {"box below", R3SignedDistance(xy, R3Box(0, 0, -3, 1, 1, -2)), -2},
      {"box across", R3SignedDistance(xy, R3Box(0, 0, -3, 1, 1, 2)), 0},
      {"box above a tilted plane",
       R3SignedDistance(R3Plane(R3Vector(1, 1, 0) / std::sqrt(2.0), 0), R3Box(1, 1, 0, 2, 2, 1)),
       std::sqrt(2.0)},
      // A halfspace reaches infinitely far along its normal.
      {"halfspace facing up from above", R3SignedDistance(xy, R3Halfspace(0, 0, 1, -3)), 3},
      {"halfspace facing up from below", R3SignedDistance(xy, R3Halfspace(0, 0, 1, 3)), 0},
      {"halfspace facing down from below", R3SignedDistance(xy, R3Halfspace(0, 0, -1, -3)), -3},
      {"halfspace facing down from above", R3SignedDistance(xy, R3Halfspace(0, 0, -1, 3)), 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.distance, c.expected, 1e-12) << c.what;
}

TEST(R3Distance, UnimplementedPairsStop) {
  const R3Span span(R3Point(0, 0, 0), R3Point(1, 0, 0));
  const R3Halfspace halfspace(R3posxy_plane);
  // The calls are wrapped so that none runs while the array is built; a direct call here would end
  // the whole test program.
  const std::function<void()> calls[] = {
      [&] { R3Distance(halfspace, kUnitCube); },    [&] { R3Distance(span, kUnitCube); },
      [&] { R3Distance(R3posx_ray, kUnitCube); },   [&] { R3Distance(R3posx_ray, R3posy_ray); },
      [&] { R3Distance(R3posx_line, kUnitCube); },  [&] { R3Distance(R3posx_line, span); },
      [&] { R3Distance(R3posx_line, R3posy_ray); },
  };
  // Each call dies in a process of its own and the loop goes on. A pair that gains an
  // implementation makes this fail, and its row then belongs in the tables above.
  for (const auto& call : calls) EXPECT_DEATH(call(), "Not implemented");
}

// Vectors are judged as they are given, without being brought to unit length: (2, 0, 0) is not
// reported as parallel to (1, 0, 0). Callers need to pass unit vectors.
TEST(R3Parallel, DirectionsAsStored) {
  struct Case {
    std::string what;
    int parallel, perpendicular;
    bool expected_parallel, expected_perpendicular;
  };
  const R3Vector x(1, 0, 0);
  // For a plane the test is about the plane itself, not its normal: a vector lying in it is
  // parallel, one along the normal is perpendicular. In the rows "within tolerance" and "planes"
  // the two columns test different pairs, which is how both can be true.
  const Case cases[] = {
      {"opposite", R3Parallel(x, R3Vector(-1, 0, 0)), R3Perpendicular(x, R3Vector(-1, 0, 0)), true,
       false},
      {"same direction, other length", R3Parallel(x, R3Vector(2, 0, 0)),
       R3Perpendicular(x, R3Vector(2, 0, 0)), false, false},
      {"orthogonal", R3Parallel(x, R3posy_vector), R3Perpendicular(x, R3posy_vector), false, true},
      {"within tolerance", R3Parallel(x, R3Vector(1, 1e-7, 0)),
       R3Perpendicular(R3posy_vector, R3Vector(1, 1e-7, 0)), true, true},
      {"vector in plane", R3Parallel(x, R3posxy_plane), R3Perpendicular(x, R3posxy_plane), true,
       false},
      {"vector along normal", R3Parallel(R3negz_vector, R3posxy_plane),
       R3Perpendicular(R3negz_vector, R3posxy_plane), false, true},
      {"line and ray", R3Parallel(R3posx_line, R3negx_ray),
       R3Perpendicular(R3posx_line, R3negx_ray), true, false},
      {"span in plane", R3Parallel(R3Span(R3Point(0, 0, 3), R3Point(0, 2, 3)), R3posxy_plane),
       R3Perpendicular(R3Span(R3Point(0, 0, 3), R3Point(0, 2, 3)), R3posxy_plane), true, false},
      {"planes", R3Parallel(R3posxy_plane, R3negxy_plane),
       R3Perpendicular(R3posxy_plane, R3posyz_plane), true, true},
  };
  for (const Case& c : cases) {
    // The functions return int, and any non-zero value counts as yes.
    EXPECT_EQ(c.parallel != 0, c.expected_parallel) << c.what;
    EXPECT_EQ(c.perpendicular != 0, c.expected_perpendicular) << c.what;
  }
}

TEST(R3InteriorAngle, ToPrimitives) {
  // The length is sqrt(2), so the angles below also show that, unlike in the test above, unit
  // length is not needed.
  const R3Vector v(1, 1, 0);
  EXPECT_NEAR(R3InteriorAngle(v, R3posx_line), RN_PI_OVER_FOUR, 1e-12);
  // The ray's direction counts: against -x the cosine is -1 / sqrt(2), an obtuse angle of 135
  // degrees and not its 45 degree supplement.
  EXPECT_NEAR(R3InteriorAngle(v, R3negx_ray), 3 * RN_PI_OVER_FOUR, 1e-12);
  EXPECT_NEAR(R3InteriorAngle(v, R3Span(R3null_point, R3Point(0, 5, 0))), RN_PI_OVER_FOUR, 1e-12);
  // Angle to a plane: zero for a vector lying in it, a right angle along its normal.
  EXPECT_NEAR(R3InteriorAngle(v, R3posxy_plane), 0.0, 1e-12);
  EXPECT_NEAR(R3InteriorAngle(R3posz_vector, R3posxy_plane), RN_PI_OVER_TWO, 1e-12);
  EXPECT_NEAR(R3InteriorAngle(R3Vector(1, 0, 1), R3posxy_plane), RN_PI_OVER_FOUR, 1e-12);
}

TEST(R3Interpolate, ParameterOnSegment) {
  const R3Point a(0, 0, 0), b(10, 20, 30);
  // The arguments are the parameters at a and b, then the one wanted: (2 - 1) / (3 - 1) = 0.5,
  // halfway.
  EXPECT_EQ(R3Interpolate(a, b, 1, 3, 2), R3Point(5, 10, 15));
  // A parameter outside the range extrapolates and is not clamped: (5 - 1) / (3 - 1) = 2, twice as
  // far as b.
  EXPECT_EQ(R3Interpolate(a, b, 1, 3, 5), R3Point(20, 40, 60));
  EXPECT_EQ(R3Interpolate(a, b, 1, 3, 1), a);
  EXPECT_EQ(R3Interpolate(a, b, 1, 3, 3), b);
  // A degenerate parameter range cannot place c: the first point.
  EXPECT_EQ(R3Interpolate(a, b, 2, 2, 7), a);
  EXPECT_DOUBLE_EQ(R3SquaredDistance(a, b), 1400.0);
}

}  // namespace
