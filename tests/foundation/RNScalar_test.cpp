/*
 * Tests the adjustable tolerances, the sign tests built on them, the mathematical constants, the
 * qsort comparison functions and the seeded random numbers. The tolerances are global variables
 * that a setter changes together, so the fixture restores them after each test. Random values are
 * checked by reseeding and replaying, not against fixed numbers.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "foundation/RNBasics.h"

namespace {

// Puts the start-up tolerances back so other tests see them.
class RNScalarTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // All four are assigned directly, because RNSetEpsilon would derive the others by its own
    // ratios, which differ from the start-up ones.
    RN_EPSILON = RN_INITIAL_EPSILON;
    RN_SMALL_EPSILON = RN_INITIAL_SMALL_EPSILON;
    RN_BIG_EPSILON = RN_INITIAL_BIG_EPSILON;
    RN_INFINITY = RN_INITIAL_INFINITY;
  }
};

TEST_F(RNScalarTest, StartUpTolerances) {
  EXPECT_EQ(RN_SMALL_EPSILON, 1e-9);
  EXPECT_EQ(RN_EPSILON, 1e-6);
  EXPECT_EQ(RN_BIG_EPSILON, 1e-3);
  EXPECT_EQ(RN_INFINITY, 1e6);
}

// Either setter derives the other three values: the big tolerance is 10 times epsilon, the small
// one a tenth of it, and infinity 1e10 times it. An infinity of 1e8 thus gives an epsilon of 1e-2.
// At start-up the big and small tolerances are 1000 times and a thousandth of epsilon instead.
TEST_F(RNScalarTest, SettersKeepTheirRatios) {
  RNSetEpsilon(1e-4);
  EXPECT_DOUBLE_EQ(RN_EPSILON, 1e-4);
  EXPECT_DOUBLE_EQ(RN_INFINITY, 1e6);
  EXPECT_DOUBLE_EQ(RN_BIG_EPSILON, 1e-3);
  EXPECT_DOUBLE_EQ(RN_SMALL_EPSILON, 1e-5);

  RNSetInfinity(1e8);
  EXPECT_DOUBLE_EQ(RN_INFINITY, 1e8);
  EXPECT_DOUBLE_EQ(RN_EPSILON, 1e-2);
  EXPECT_DOUBLE_EQ(RN_BIG_EPSILON, 1e-1);
  EXPECT_DOUBLE_EQ(RN_SMALL_EPSILON, 1e-3);

  // Named intervals keep their start-up bounds.
  EXPECT_EQ(RNpositive_interval.Min(), 1e-9);
  EXPECT_EQ(RNinfinite_interval.Max(), 1e6);
}

TEST_F(RNScalarTest, ZeroToleranceIncludesBothEnds) {
  struct Case {
    double x;
    bool zero, positive, negative;
  } cases[] = {
      {0.0, true, false, false},  {1e-6, true, false, false},  {-1e-6, true, false, false},
      {2e-6, false, true, false}, {-2e-6, false, false, true}, {1.0, false, true, false},
  };
  // Exactly one of zero, positive and negative holds in each row. A value of exactly 1e-6 counts
  // as zero, and 2e-6 is the first one listed beyond it.
  for (const Case& c : cases) {
    EXPECT_EQ(RNIsZero(c.x), c.zero) << c.x;
    EXPECT_EQ(RNIsNotZero(c.x), !c.zero) << c.x;
    EXPECT_EQ(RNIsPositive(c.x), c.positive) << c.x;
    EXPECT_EQ(RNIsNegative(c.x), c.negative) << c.x;
  }
}

TEST_F(RNScalarTest, MathConstantsAgree) {
  EXPECT_DOUBLE_EQ(RN_TWO_PI, 2 * RN_PI);
  EXPECT_DOUBLE_EQ(RN_PI_OVER_TWO, RN_PI / 2);
  EXPECT_DOUBLE_EQ(RN_PI_OVER_FOUR, RN_PI / 4);
  EXPECT_DOUBLE_EQ(RN_THREE_PI_OVER_TWO, 1.5 * RN_PI);
  EXPECT_DOUBLE_EQ(RN_ONE_OVER_PI, 1 / RN_PI);
  EXPECT_DOUBLE_EQ(RN_E, exp(1.0));
  // Eight digits, not the exact roots.
  EXPECT_NE(RN_SQRT_TWO, sqrt(2.0));
  EXPECT_NEAR(RN_SQRT_TWO, sqrt(2.0), 1e-7);
  EXPECT_NEAR(RN_SQRT_THREE, sqrt(3.0), 1e-7);
}

TEST_F(RNScalarTest, CompareFunctionsForQsort) {
  int a = 3, b = 3, c = 2;
  // Different variables with equal values, so the result must come from the pointed-to numbers and
  // not the addresses.
  EXPECT_EQ(RNCompareInts(&a, &b), 0);
  EXPECT_EQ(RNCompareInts(&c, &a), -1);
  EXPECT_EQ(RNCompareInts(&a, &c), 1);
  float f1 = 1.5f, f2 = -2.0f;
  EXPECT_EQ(RNCompareFloats(&f1, &f2), 1);
  double d1 = 0.25, d2 = 0.5;
  EXPECT_EQ(RNCompareDoubles(&d1, &d2), -1);
  EXPECT_EQ(RNCompareScalars(&d2, &d2), 0);

  std::vector<double> values = {3, -1, 2.5, 0, -7, 2.5};
  qsort(values.data(), values.size(), sizeof(double), RNCompareDoubles);
  EXPECT_EQ(values, (std::vector<double>{-7, -1, 0, 2.5, 2.5, 3}));
}

TEST_F(RNScalarTest, SeededRandomSequenceRepeats) {
  RNSeedRandomScalar(1.5);
  // Kept as the reference: the same seed must replay these eight values exactly, and all of them
  // must lie in the range from 0 up to but excluding 1.
  std::vector<double> first;
  for (int i = 0; i < 8; i++) first.push_back(RNRandomScalar());
  RNSeedRandomScalar(1.5);
  for (int i = 0; i < 8; i++) EXPECT_EQ(RNRandomScalar(), first[i]) << i;
  for (double x : first) {
    EXPECT_GE(x, 0.0);
    EXPECT_LT(x, 1.0);
  }
  RNSeedRandomScalar(2.5);
  EXPECT_NE(RNRandomScalar(), first[0]);
}

}  // namespace
