// Near-equality of planar values, for the tests: every coordinate within the tolerance.
#ifndef SIGMESH_SUPPORT_EXPECT_NEAR_PLANAR_H
#define SIGMESH_SUPPORT_EXPECT_NEAR_PLANAR_H

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "planar/R2Point.h"
#include "planar/R2Vector.h"
#include "planar/R3Matrix.h"

// The caller's text follows a failure, so a test that compares in a loop can say which round went
// wrong.
inline void ExpectNear(const R2Point& a, const R2Point& b, double tolerance = 1e-12,
                       const std::string& what = "") {
  EXPECT_NEAR(a.X(), b.X(), tolerance) << what;
  EXPECT_NEAR(a.Y(), b.Y(), tolerance) << what;
}

inline void ExpectNear(const R2Vector& a, const R2Vector& b, double tolerance = 1e-12,
                       const std::string& what = "") {
  EXPECT_NEAR(a.X(), b.X(), tolerance) << what;
  EXPECT_NEAR(a.Y(), b.Y(), tolerance) << what;
}

inline void ExpectNear(const R3Matrix& a, const R3Matrix& b, double tolerance = 1e-12,
                       const std::string& what = "") {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      EXPECT_NEAR(a[i][j], b[i][j], tolerance) << what << " entry " << i << "," << j;
}

// A table's expected value; NaN stands for "not checked".
inline void ExpectNearIfSet(double actual, double expected, double tolerance,
                            const std::string& what) {
  // NaN is unequal even to itself, so this needs isnan, not ==. Without the return an unchecked
  // value would fail, since no difference from NaN is within a tolerance. A NaN in actual still
  // fails against an expected value that is set.
  if (std::isnan(expected)) return;
  EXPECT_NEAR(actual, expected, tolerance) << what;
}

#endif
