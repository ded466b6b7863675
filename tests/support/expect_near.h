// Near-equality of the geometry's values, for the tests: every coordinate or entry within
// the tolerance.
#ifndef SIGMESH_SUPPORT_EXPECT_NEAR_H
#define SIGMESH_SUPPORT_EXPECT_NEAR_H

#include <gtest/gtest.h>

#include <string>

#include "geometry/R3Point.h"
#include "geometry/R3Vector.h"
#include "geometry/R4Matrix.h"
#include "support/expect_near_planar.h"

// The tolerance is an absolute difference: at the default, 1 and 1 + 1e-13 agree, while large
// coordinates may need a wider one. EXPECT_NEAR does not stop the test, so one call can report up
// to three coordinates.
inline void ExpectNear(const R3Point& a, const R3Point& b, double tolerance = 1e-12,
                       const std::string& what = "") {
  EXPECT_NEAR(a.X(), b.X(), tolerance) << what;
  EXPECT_NEAR(a.Y(), b.Y(), tolerance) << what;
  EXPECT_NEAR(a.Z(), b.Z(), tolerance) << what;
}

inline void ExpectNear(const R3Vector& a, const R3Vector& b, double tolerance = 1e-12,
                       const std::string& what = "") {
  EXPECT_NEAR(a.X(), b.X(), tolerance) << what;
  EXPECT_NEAR(a.Y(), b.Y(), tolerance) << what;
  EXPECT_NEAR(a.Z(), b.Z(), tolerance) << what;
}

inline void ExpectNear(const R4Matrix& a, const R4Matrix& b, double tolerance = 1e-12,
                       const std::string& what = "") {
  // A failure names i and j, counted from 0, after the caller's text; one call can report up to 16
  // entries.
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      EXPECT_NEAR(a[i][j], b[i][j], tolerance) << what << " entry " << i << "," << j;
}

#endif
