/*
 * Checks distances, signed distances, parallelism and angles between planar shapes against values
 * worked out by hand. Tables of labelled lambdas go to CheckAll, which runs each one and compares
 * within 1e-12; the pairs tried in both argument orders use tables of shapes, and the arc is
 * compared with a dense sampling. The shapes at the top of the namespace are constants that the
 * lambdas use without a capture. The last test covers pairs of types for which the call must end
 * the process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "planar/R2Shapes.h"

namespace {

struct DistanceCase {
  std::string what;
  std::function<double()> run;
  double expected;
};

// A failed row does not stop the rest, and since they all fail at the same source line, the
// streamed label is what tells them apart.
void CheckAll(const std::vector<DistanceCase>& cases) {
  for (const DistanceCase& c : cases) EXPECT_NEAR(c.run(), c.expected, 1e-12) << c.what;
}

const R2Line kXAxis(R2Point(0, 0), R2Point(1, 0));  // normal (0, -1): y < 0 is positive
const R2Line kYEqualsZero(0, 1, 0);                 // normal (0, 1)
const R2Halfspace kXAtLeastOne(1, 0, -1);
const R2Box kUnitSquare(0, 0, 1, 1);
const R2Span kSpan02(R2Point(0, 0), R2Point(2, 0));

TEST(R2Distance, FromPoints) {
  // Many values rest on the 3-4-5 triangle: (4, 5) is offset by (3, 4) from the box corner (1, 1),
  // so 5, and (3, 4) is 5 from the origin less the circle's radius 1, so 4. The row for 5e-7 needs
  // a true 0, as CheckAll's 1e-12 would reject the raw height. For the span of length 1e-8 the
  // value 5 is measured from its start; from its end it would be about 6e-9 less.
  CheckAll({
      {"point point", [] { return R2Distance(R2Point(1, 1), R2Point(4, 5)); }, 5},
      {"squared", [] { return R2SquaredDistance(R2Point(1, 1), R2Point(4, 5)); }, 25},
      {"point line", [] { return R2Distance(R2Point(3, 4), kXAxis); }, 4},
      {"point line below", [] { return R2Distance(R2Point(3, -4), kXAxis); }, 4},
      {"point ray beside", [] { return R2Distance(R2Point(3, 4), R2posx_ray); }, 4},
      {"point ray behind", [] { return R2Distance(R2Point(-3, 4), R2posx_ray); }, 5},
      // A ray without a direction is its start, not a line through every point.
      {"point null ray", [] { return R2Distance(R2Point(4, 5), R2Ray::Raw(R2null_vector)); },
       std::sqrt(41.0)},
      {"point span beside", [] { return R2Distance(R2Point(1, 1), kSpan02); }, 1},
      {"point span before", [] { return R2Distance(R2Point(-3, 4), kSpan02); }, 5},
      {"point span after", [] { return R2Distance(R2Point(5, 4), kSpan02); }, 5},
      {"point span of length 0",
       [] { return R2Distance(R2Point(3, 4), R2Span(R2Point(0, 0), R2Point(0, 0))); }, 5},
      // Shorter than the tolerance the span keeps an unnormalized direction.
      {"point span shorter than epsilon",
       [] { return R2Distance(R2Point(3, 4), R2Span(R2Point(0, 0), R2Point(1e-8, 0))); }, 5},
      {"point halfspace outside", [] { return R2Distance(R2Point(-2, 7), kXAtLeastOne); }, 3},
      {"point halfspace inside", [] { return R2Distance(R2Point(5, 0), kXAtLeastOne); }, 0},
      {"point box corner", [] { return R2Distance(R2Point(4, 5), kUnitSquare); }, 5},
      {"point box side", [] { return R2Distance(R2Point(0.5, 3), kUnitSquare); }, 2},
      {"point box inside", [] { return R2Distance(R2Point(0.5, 0.5), kUnitSquare); }, 0},
      {"point circle", [] { return R2Distance(R2Point(3, 4), R2unit_circle); }, 4},
      {"point circle inside", [] { return R2Distance(R2Point(0.2, 0), R2unit_circle); }, 0},
      // Within the tolerance a distance is 0.
      {"point line within tolerance", [] { return R2Distance(R2Point(2, 5e-7), kXAxis); }, 0},
  });
}

TEST(R2Distance, BetweenPrimitives) {
  // A line's distance to a span is the smaller height of its two ends, 1 for heights 1 and 3, but
  // 0 when they lie on opposite sides, as -2 and 5 do. A circle counts as a filled disk: its
  // radius is taken off the distance to its centre and the result stops at 0. The centre at x = -3
  // is 4 from the halfspace, so radius 1 leaves 3 and radius 5 gives 0.
  CheckAll({
      {"line span above",
       [] { return R2Distance(kYEqualsZero, R2Span(R2Point(0, 1), R2Point(1, 3))); }, 1},
      {"line span below",
       [] { return R2Distance(kYEqualsZero, R2Span(R2Point(0, -2), R2Point(1, -5))); }, 2},
      {"line span across",
       [] { return R2Distance(kYEqualsZero, R2Span(R2Point(0, -2), R2Point(1, 5))); }, 0},
      {"line span touching",
       [] { return R2Distance(kYEqualsZero, R2Span(R2Point(0, 0), R2Point(1, 5))); }, 0},
      {"line circle apart", [] { return R2Distance(kYEqualsZero, R2Circle(R2Point(0, 5), 2)); }, 3},
      {"line circle crossing", [] { return R2Distance(kYEqualsZero, R2Circle(R2Point(0, 5), 6)); },
       0},
      {"ray circle behind", [] { return R2Distance(R2posx_ray, R2Circle(R2Point(-5, 0), 1)); }, 4},
      {"ray circle beside", [] { return R2Distance(R2posx_ray, R2Circle(R2Point(3, 4), 1)); }, 3},
      {"span circle", [] { return R2Distance(kSpan02, R2Circle(R2Point(1, 3), 1)); }, 2},
      {"span circle past the end", [] { return R2Distance(kSpan02, R2Circle(R2Point(5, 4), 1)); },
       4},
      {"span halfspace outside",
       [] { return R2Distance(R2Span(R2Point(-3, 0), R2Point(-2, 5)), kXAtLeastOne); }, 3},
      {"span halfspace across",
       [] { return R2Distance(R2Span(R2Point(-3, 0), R2Point(2, 5)), kXAtLeastOne); }, 0},
      {"halfspace circle", [] { return R2Distance(kXAtLeastOne, R2Circle(R2Point(-3, 0), 1)); }, 3},
      {"halfspace circle reaching in",
       [] { return R2Distance(kXAtLeastOne, R2Circle(R2Point(-3, 0), 5)); }, 0},
      {"box circle", [] { return R2Distance(kUnitSquare, R2Circle(R2Point(4, 5), 2)); }, 3},
      {"box circle inside", [] { return R2Distance(kUnitSquare, R2Circle(R2Point(0.5, 0.5), 2)); },
       0},
  });
}

TEST(R2Distance, SymmetricPairsAgreeBothWays) {
  struct BoxPair {
    R2Box a, b;
    double distance;
  };
  // Gaps of 3 and 4 on the two axes give 5. A gap on one axis counts as it is when the other axis
  // overlaps, and boxes that share just the corner (1, 1) are at distance 0.
  const BoxPair boxes[] = {{kUnitSquare, R2Box(4, 5, 6, 6), 5},
                           {kUnitSquare, R2Box(3, 0, 4, 1), 2},
                           {kUnitSquare, R2Box(0.5, -2, 0.7, -1), 1},
                           {kUnitSquare, R2Box(0.5, 0.5, 3, 3), 0},
                           {kUnitSquare, R2Box(1, 1, 2, 2), 0}};
  for (const BoxPair& c : boxes) {
    EXPECT_NEAR(R2Distance(c.a, c.b), c.distance, 1e-15);
    EXPECT_NEAR(R2Distance(c.b, c.a), c.distance, 1e-15);
  }
  struct CirclePair {
    R2Circle a, b;
    double distance;
  };
  // Centre distance less both radii, held at 0: 5 - 1 - 2 = 2 and 5 - 1 - 1 = 3. The third pair is
  // one circle within the other, the fourth touches from outside.
  const CirclePair circles[] = {{R2unit_circle, R2Circle(R2Point(5, 0), 2), 2},
                                {R2Circle(R2Point(1, 1), 1), R2Circle(R2Point(4, 5), 1), 3},
                                {R2unit_circle, R2Circle(R2Point(0.5, 0), 0.1), 0},
                                {R2unit_circle, R2Circle(R2Point(3, 0), 2), 0}};
  for (const CirclePair& c : circles) {
    EXPECT_NEAR(R2Distance(c.a, c.b), c.distance, 1e-15);
    EXPECT_NEAR(R2Distance(c.b, c.a), c.distance, 1e-15);
  }
}

// The arc's distance against the nearest of many points sampled along it.
TEST(R2Distance, PointArcMatchesSampling) {
  // The last arc runs from 2.0 to 7.5, past a full turn of about 6.28, so a direction whose angle
  // is below the start can still lie on the arc.
  const R2Arc arcs[] = {R2Arc(R2Point(0, 0), 1, 0, RN_PI_OVER_TWO),
                        R2Arc(R2Point(1, -1), 2, RN_PI_OVER_FOUR, RN_PI),
                        R2Arc(R2Point(0, 0), 1.5, -RN_PI_OVER_TWO, RN_PI),
                        R2Arc(R2Point(-1, 2), 0.5, 2.0, 2.0 + 5.5)};
  // The tolerance of 2e-4 depends on this count. The nearest sample is at most half a step along
  // the arc from the true nearest point; the third arc has the longest step, 1.5 * 4.712 / 20000
  // or about 3.5e-4, and half of that just fits.
  const int samples = 20000;
  for (const R2Arc& arc : arcs) {
    for (int i = -6; i <= 6; i++) {
      for (int j = -6; j <= 6; j++) {
        R2Point p(0.5 * i, 0.5 * j);
        double nearest = 1e300;
        // The upper bound is included so that both ends of the arc are sampled; for a point
        // outside the sweep an end can be the nearest.
        for (int k = 0; k <= samples; k++) {
          double angle = arc.StartAngle() + arc.SweepAngle() * k / samples;
          double d = R2Distance(p, arc.Point(angle));
          if (d < nearest) nearest = d;
        }
        EXPECT_NEAR(R2Distance(p, arc), nearest, 2e-4)
            << p.X() << " " << p.Y() << " arc from " << arc.StartAngle();
      }
    }
  }
  // Behind the quarter arc the nearest points are its ends, not the circle.
  R2Arc quarter(R2Point(0, 0), 1, 0, RN_PI_OVER_TWO);
  // The end (1, 0) is offset by (2, 1) and the end (0, 1) by (1, 2), so both give sqrt(5), where
  // the full circle would give sqrt(2) - 1.
  EXPECT_NEAR(R2Distance(R2Point(-1, -1), quarter), std::sqrt(5.0), 1e-15);
  EXPECT_NEAR(R2Distance(R2Point(0, 0), quarter), 1.0, 1e-15);
}

TEST(R2SignedDistance, SidesFollowTheNormal) {
  const R2Line left_to_right(R2Point(0, 3), R2Point(1, 3));  // normal (0, -1), c = 3
  const R2Line right_to_left(R2Point(1, 3), R2Point(0, 3));  // normal (0, 1), c = -3
  // The sign comes from the first line's normal: both versions of y = 3 give 3, whichever way
  // their own normals point. The slanted line x + y = 2 has its normal towards the origin, and the
  // nearest box corner (-1, 0) is (2 + 1) / sqrt(2) away, which is 1.5 * sqrt(2). The lambdas that
  // capture by reference run inside CheckAll, while the two local lines still exist.
  CheckAll({
      {"line point", [] { return R2SignedDistance(kYEqualsZero, R2Point(7, -2)); }, -2},
      {"line line opposite", [&] { return R2SignedDistance(kYEqualsZero, left_to_right); }, 3},
      {"line line same", [&] { return R2SignedDistance(kYEqualsZero, right_to_left); }, 3},
      {"line line crossing", [] { return R2SignedDistance(kYEqualsZero, R2posy_line); }, 0},
      {"line span above",
       [] { return R2SignedDistance(kYEqualsZero, R2Span(R2Point(0, 4), R2Point(0, 1))); }, 1},
      {"line span below",
       [] { return R2SignedDistance(kYEqualsZero, R2Span(R2Point(0, -1), R2Point(0, -4))); }, -1},
      {"line span across",
       [] { return R2SignedDistance(kYEqualsZero, R2Span(R2Point(0, -1), R2Point(0, 4))); }, 0},
      {"line box above", [] { return R2SignedDistance(kYEqualsZero, R2Box(0, 2, 1, 5)); }, 2},
      {"line box below", [] { return R2SignedDistance(kYEqualsZero, R2Box(0, -5, 1, -2)); }, -2},
      {"line box across", [] { return R2SignedDistance(kYEqualsZero, R2Box(0, -5, 1, 2)); }, 0},
      // A slanted normal picks the box's lowest and highest corners along it.
      {"slanted line box",
       [] { return R2SignedDistance(R2Line(R2Point(0, 2), R2Point(2, 0)), R2Box(-3, -2, -1, 0)); },
       std::sqrt(2.0) * 1.5},
      {"line circle above",
       [] { return R2SignedDistance(kYEqualsZero, R2Circle(R2Point(0, 5), 2)); }, 3},
      {"line circle below",
       [] { return R2SignedDistance(kYEqualsZero, R2Circle(R2Point(0, -5), 2)); }, -3},
      {"line circle across",
       [] { return R2SignedDistance(kYEqualsZero, R2Circle(R2Point(0, 1), 2)); }, 0},
  });
}

TEST(R2Parallel, DirectionsAsStored) {
  EXPECT_TRUE(R2Parallel(R2Vector(1, 0), R2Vector(-1, 0)));
  // Bare vectors are compared without being normalized, so callers need unit vectors; opposite
  // directions do count as parallel.
  EXPECT_FALSE(R2Parallel(R2Vector(1, 0), R2Vector(2, 0)));
  EXPECT_FALSE(R2Parallel(R2Vector(1, 0), R2Vector(0, 1)));
  EXPECT_TRUE(R2Parallel(R2posx_vector, R2negx_line));
  EXPECT_TRUE(R2Parallel(R2negy_vector, R2posy_ray));
  // The span is 2 long but takes part with a unit direction, or this would fail like the (2, 0)
  // above.
  EXPECT_TRUE(R2Parallel(R2posx_vector, kSpan02));
  EXPECT_TRUE(R2Parallel(kXAxis, kYEqualsZero));
  EXPECT_FALSE(R2Parallel(kXAxis, R2posy_ray));
  EXPECT_TRUE(R2Parallel(kXAxis, kSpan02));
  EXPECT_TRUE(R2Parallel(R2negx_ray, R2posx_ray));
  EXPECT_TRUE(R2Parallel(R2posx_ray, kSpan02));
  EXPECT_FALSE(R2Parallel(kSpan02, R2Span(R2Point(0, 0), R2Point(1, 1))));
}

// The angle runs from 0 to pi and is not folded at a right angle, so (1, 1) is 135 degrees from
// the negative x direction. The vector may have any length, and a null vector gives 0 instead of
// NaN.
TEST(R2InteriorAngle, ToDirections) {
  EXPECT_NEAR(R2InteriorAngle(R2Vector(1, 1), R2posx_line), RN_PI_OVER_FOUR, 1e-15);
  EXPECT_NEAR(R2InteriorAngle(R2Vector(1, 1), R2negx_ray), 3 * RN_PI_OVER_FOUR, 1e-15);
  EXPECT_EQ(R2InteriorAngle(R2Vector(-5, 0), kSpan02), RN_PI);
  EXPECT_EQ(R2InteriorAngle(R2Vector(5, 0), kSpan02), 0.0);
  EXPECT_EQ(R2InteriorAngle(R2null_vector, kSpan02), 0.0);
  EXPECT_NEAR(R2InteriorAngle(R2Vector(0, 2), R2Vector(3, 0)), RN_PI_OVER_TWO, 1e-15);
}

// EXPECT_DEATH runs each call in a child process and matches the text against its standard error,
// so the loop survives every call.
TEST(R2DistanceDeathTest, UnprovidedMembersStop) {
  const R2Ray ray = R2posx_ray;
  const R2Halfspace h = kXAtLeastOne;
  const std::function<void()> calls[] = {
      [&] { R2Distance(kXAxis, kYEqualsZero); },
      [&] { R2Distance(kXAxis, ray); },
      [&] { R2Distance(kXAxis, h); },
      [&] { R2Distance(kXAxis, kUnitSquare); },
      [&] { R2Distance(ray, ray); },
      [&] { R2Distance(ray, kSpan02); },
      [&] { R2Distance(ray, h); },
      [&] { R2Distance(ray, kUnitSquare); },
      [&] { R2Distance(kSpan02, kSpan02); },
      [&] { R2Distance(kSpan02, kUnitSquare); },
      [&] { R2Distance(h, h); },
      [&] { R2Distance(h, kUnitSquare); },
      [&] { R2SignedDistance(kXAxis, ray); },
      [&] { R2SignedDistance(kXAxis, h); },
  };
  for (const auto& call : calls) EXPECT_DEATH(call(), "Not implemented");
}

}  // namespace
