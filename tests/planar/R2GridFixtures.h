// Small 2D grids for the filter tests, built from their values, and comparisons of the
// values they end with.
#ifndef SIGMESH_TESTS_PLANAR_R2GRIDFIXTURES_H
#define SIGMESH_TESTS_PLANAR_R2GRIDFIXTURES_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "planar/R2Grid.h"

namespace planar_test {

// The values in index order: row 0 first.
inline R2Grid FromValues(int xres, int yres, const std::vector<double>& v) {
  R2Grid grid(xres, yres);
  for (int k = 0; k < xres * yres; k++) grid.SetGridValue(k, v[k]);
  return grid;
}

// Sample (i, j) holds f(i, j).
template <typename F>
R2Grid FromFunction(int xres, int yres, F f) {
  R2Grid grid(xres, yres);
  for (int j = 0; j < yres; j++)
    for (int i = 0; i < xres; i++) grid.SetGridValue(i, j, f(i, j));
  return grid;
}

inline bool SameBits(const R2Grid& a, const R2Grid& b) {
  return a.NEntries() == b.NEntries() &&
         std::memcmp(a.GridValues(), b.GridValues(), sizeof(double) * a.NEntries()) == 0;
}

// Known expected values within tolerance, unknown ones exactly.
inline void ExpectValues(const R2Grid& grid, const std::vector<double>& expected, const char* what,
                         double tolerance = 0) {
  ASSERT_EQ((int)expected.size(), grid.NEntries()) << what;
  for (int k = 0; k < grid.NEntries(); k++) {
    if (tolerance == 0 || !R2Grid::IsKnown(expected[k]))
      EXPECT_EQ(grid.GridValue(k), expected[k]) << what << ": sample " << k;
    else
      EXPECT_NEAR(grid.GridValue(k), expected[k], tolerance) << what << ": sample " << k;
  }
}

}  // namespace planar_test

#endif
