// The distance of two spans against the minimum over the square of both parameters,
// worked out here independently: the interior critical point or an end of one span
// against the other span.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "geometry/R3Shapes.h"

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Along(const Vec& a, const Vec& d, double t) {
  return {a[0] + d[0] * t, a[1] + d[1] * t, a[2] + d[2] * t};
}
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }

double PointToSegment(const Vec& p, const Vec& a, const Vec& b) {
  Vec d = Sub(b, a);
  double t = std::clamp(Dot(Sub(p, a), d) / Dot(d, d), 0.0, 1.0);
  return Length(Sub(p, Along(a, d, t)));
}

double SegmentToSegment(const Vec& a0, const Vec& a1, const Vec& b0, const Vec& b1) {
  double best = std::min({PointToSegment(a0, b0, b1), PointToSegment(a1, b0, b1),
                          PointToSegment(b0, a0, a1), PointToSegment(b1, a0, a1)});
  Vec d1 = Sub(a1, a0), d2 = Sub(b1, b0), r = Sub(a0, b0);
  double a = Dot(d1, d1), b = Dot(d1, d2), c = Dot(d2, d2), d = Dot(d1, r), e = Dot(d2, r);
  double denominator = a * c - b * b;
  if (denominator > 1e-12 * a * c) {
    double s = (b * e - c * d) / denominator, t = (a * e - b * d) / denominator;
    if ((s >= 0) && (s <= 1) && (t >= 0) && (t <= 1)) {
      best = std::min(best, Length(Sub(Along(a0, d1, s), Along(b0, d2, t))));
    }
  }
  return best;
}

double SpanDistance(const Vec& a0, const Vec& a1, const Vec& b0, const Vec& b1) {
  return R3Distance(R3Span(R3Point(a0[0], a0[1], a0[2]), R3Point(a1[0], a1[1], a1[2])),
                    R3Span(R3Point(b0[0], b0[1], b0[2]), R3Point(b1[0], b1[1], b1[2])));
}

TEST(R3SpanDistance, ClampedEndPullsTheOtherSpanAlong) {
  // The lines meet closest beyond the end (3, 1, 1) of the second span; the nearest
  // point of the first span to that end is (3, 0, 0), not the foot found for the lines.
  const Vec a0 = {0, 0, 0}, a1 = {10, 0, 0}, b0 = {2, 5, 1}, b1 = {3, 1, 1};
  EXPECT_NEAR(SegmentToSegment(a0, a1, b0, b1), std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(SpanDistance(a0, a1, b0, b1), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(SpanDistance(a0, a1, b1, b0), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(SpanDistance(b0, b1, a0, a1), std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(SpanDistance(a1, a0, b1, b0), std::sqrt(2.0), 1e-12);
}

TEST(R3SpanDistance, RandomPairsMatchTheMinimumOverBothParameters) {
  srand48(24);
  auto random_point = [] { return Vec{4 * drand48() - 2, 4 * drand48() - 2, 4 * drand48() - 2}; };
  for (int i = 0; i < 2000; i++) {
    Vec a0 = random_point(), a1 = random_point(), b0 = random_point(), b1 = random_point();
    ASSERT_NEAR(SpanDistance(a0, a1, b0, b1), SegmentToSegment(a0, a1, b0, b1), 1e-9)
        << "pair " << i;
  }
}

}  // namespace
