// Near-equality of planar points and vectors for the planar tests.
#ifndef SIGMESH_TESTS_PLANAR_PLANAREXPECT_H
#define SIGMESH_TESTS_PLANAR_PLANAREXPECT_H

#include <gtest/gtest.h>

#include <string>

#include "planar/R2Point.h"
#include "planar/R2Vector.h"

// The tolerance bounds the difference on each axis, not the distance: with 0.1, points 0.09 apart
// in both X and Y pass although they are about 0.127 apart. The label is added to failure output.
inline void ExpectNear(const R2Point& a, const R2Point& b, double tolerance,
                       const std::string& what = "") {
  EXPECT_NEAR(a.X(), b.X(), tolerance) << what;
  EXPECT_NEAR(a.Y(), b.Y(), tolerance) << what;
}

inline void ExpectNear(const R2Vector& a, const R2Vector& b, double tolerance,
                       const std::string& what = "") {
  EXPECT_NEAR(a.X(), b.X(), tolerance) << what;
  EXPECT_NEAR(a.Y(), b.Y(), tolerance) << what;
}

#endif
