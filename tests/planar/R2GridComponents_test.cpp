/*
 * Connected regions of samples above a threshold are checked in two ways: against an independent
 * union-find labelling on random grids, and against a small picture with labels, seeds and sizes
 * worked out by hand. The filters built on those regions overwrite the grid they are called on, so
 * tests that compare their output start from a fresh grid. Samples are indexed as i + j * xres
 * throughout, and unknown samples belong to no region.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "planar/R2Grid.h"
#include "tests/planar/R2GridFixtures.h"

using planar_test::ExpectValues;
using planar_test::FromValues;

namespace {

const double U = R2_GRID_UNKNOWN_VALUE;
// Passed to ConnectedComponentFilter in place of a value, this leaves the samples of that class as
// they are.
const double K = R2_GRID_KEEP_VALUE;

// Row 0 first. Six regions above 0.5: samples that touch only at a corner are apart, and the
// unknown sample at (1, 3) parts the 3s from the 4s.
const std::vector<double> kPicture = {
    1, 1, 0, 0, 2, 2, 0,  //
    1, 0, 0, 2, 0, 2, 0,  //
    0, 0, 3, 0, 0, 2, 0,  //
    4, U, 3, 3, 0, 0, 5,  //
    4, 4, 0, 0, 0, 5, 5,  //
};

// Labels follow the lowest sample index of each region, and -1 marks samples in none. The lone 2
// at (3, 1) has index 10 and gets label 2, ahead of the 3s, which begin at index 16.
const std::vector<int> kLabels = {
    0,  0,  -1, -1, 1,  1,  -1,  //
    0,  -1, -1, 2,  -1, 1,  -1,  //
    -1, -1, 3,  -1, -1, 1,  -1,  //
    4,  -1, 3,  3,  -1, -1, 5,   //
    4,  4,  -1, -1, -1, 5,  5,   //
};

// Regions by merging each member with its member neighbours to the right and above, then
// numbered in the index order of their first samples: no sweep shared with the grid's own.
std::vector<int> ReferenceLabels(const R2Grid& grid, double threshold) {
  const int xres = grid.XResolution(), yres = grid.YResolution(), n = grid.NEntries();
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  // Path halving: each step points k at its grandparent, which shortens later walks without
  // changing which samples are roots.
  auto root = [&](int k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  };
  // The known test comes first because an unknown sample must stay out even when its stored value
  // would exceed the threshold.
  auto member = [&](int i, int j) {
    const double v = grid.GridValue(i, j);
    return R2Grid::IsKnown(v) && v > threshold;
  };
  for (int j = 0; j < yres; j++)
    for (int i = 0; i < xres; i++) {
      if (!member(i, j)) continue;
      // Looking only right and up visits each neighbouring pair once. The bound on i matters,
      // since index i + 1 + j * xres at the last column is already the first sample of the next
      // row.
      if (i + 1 < xres && member(i + 1, j)) parent[root(i + j * xres)] = root(i + 1 + j * xres);
      if (j + 1 < yres && member(i, j + 1)) parent[root(i + j * xres)] = root(i + (j + 1) * xres);
    }
  std::vector<int> labels(n, -1), label_of_root(n, -1);
  int count = 0;
  for (int k = 0; k < n; k++) {
    if (!member(k % xres, k / xres)) continue;
    // A reference, so the number given to a new root is stored for the later samples of the same
    // region.
    int& label = label_of_root[root(k)];
    if (label < 0) label = count++;
    labels[k] = label;
  }
  return labels;
}

}  // namespace

// Random pictures with unknown samples, on grids of every shape down to one and two rows or
// columns, where a region at the end of one row must not reach the start of the next.
TEST(R2GridComponents, MatchAReferenceOnEveryShape) {
  const int shapes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 9}, {9, 2}, {2, 2}, {5, 4}, {13, 11}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  for (const auto& shape : shapes) {
    for (double density : {0.3, 0.6, 0.9}) {
      R2Grid grid(shape[0], shape[1]);
      for (int k = 0; k < grid.NEntries(); k++) {
        const double p = u(rng);
        // About a tenth of the samples are unknown. Members get values from 1 up and the rest at
        // most 0.5, so at density 0.3 roughly 20% are members and at 0.9 roughly 80%.
        grid.SetGridValue(k, p < 0.1 ? U : (p < density ? 1 + u(rng) : u(rng) * 0.5));
      }
      SCOPED_TRACE(std::to_string(shape[0]) + " x " + std::to_string(shape[1]) + ", density " +
                   std::to_string(density));
      const std::vector<int> expected = ReferenceLabels(grid, 0.5);
      const int count = 1 + *std::max_element(expected.begin(), expected.end());
      // The 99s expose labels that were not written. One spare element keeps the seed and size
      // arrays from being empty when there are no regions.
      std::vector<int> labels(grid.NEntries(), 99), seeds(count + 1), sizes(count + 1);
      ASSERT_EQ(grid.ConnectedComponents(0.5, count, seeds.data(), sizes.data(), labels.data()),
                count);
      EXPECT_EQ(labels, expected);
      for (int c = 0; c < count; c++) {
        EXPECT_EQ(seeds[c], std::find(expected.begin(), expected.end(), c) - expected.begin());
        EXPECT_EQ(sizes[c], std::count(expected.begin(), expected.end(), c));
      }
    }
  }
}

TEST(R2GridComponents, LabelsAKnownPicture) {
  R2Grid grid = FromValues(7, 5, kPicture);
  const R2Grid before(grid);
  int seeds[6], sizes[6];
  std::vector<int> labels(35, 99);
  ASSERT_EQ(grid.ConnectedComponents(0.5, 6, seeds, sizes, labels.data()), 6);
  EXPECT_EQ(labels, kLabels);
  const int expected_seeds[] = {0, 4, 10, 16, 21, 27}, expected_sizes[] = {3, 4, 1, 3, 3, 3};
  for (int c = 0; c < 6; c++) {
    EXPECT_EQ(seeds[c], expected_seeds[c]) << c;
    EXPECT_EQ(sizes[c], expected_sizes[c]) << c;
  }
  for (int k = 0; k < 35; k++) EXPECT_EQ(grid.GridValue(k), before.GridValue(k));

  // Beyond max_components nothing is recorded; without a labels array the count is the same.
  int few_seeds[4] = {-7, -7, -7, -7}, few_sizes[4] = {-7, -7, -7, -7};
  // The return value counts every region, 6 here, even though only the first 2 are recorded.
  EXPECT_EQ(grid.ConnectedComponents(0.5, 2, few_seeds, few_sizes), 6);
  EXPECT_EQ(few_seeds[1], 4);
  EXPECT_EQ(few_sizes[1], 4);
  EXPECT_EQ(few_seeds[2], -7);
  EXPECT_EQ(few_sizes[2], -7);

  // An unknown sample is no member whatever the threshold.
  EXPECT_EQ(grid.ConnectedComponents(-400, 1, nullptr, sizes), 1);
  // All zeros pass this threshold too, so the 35 samples less the unknown one form a single
  // region.
  EXPECT_EQ(sizes[0], 34);
}

TEST(R2GridComponents, ARowOfZerosPartsTheGrid) {
  R2Grid grid(6, 5);
  grid.Clear(1);
  for (int i = 0; i < 6; i++) grid.SetGridValue(i, 2, 0);
  int sizes[2];
  EXPECT_EQ(grid.ConnectedComponents(0.5, 2, nullptr, sizes), 2);
  EXPECT_EQ(sizes[0], 12);
  EXPECT_EQ(sizes[1], 12);
  EXPECT_EQ(R2Grid(0, 0).ConnectedComponents(0.5), 0);
}

// The two 3s are the smallest and largest size to keep, both inclusive. Regions of 3 samples stay,
// the single sample takes the small value and the region of 4 takes the large one.
TEST(R2GridComponents, FilterBySizeClass) {
  struct Case {
    const char* name;
    double below, small, large;
    std::vector<double> expected;
  } cases[] = {
      {"all three", -1, -2, -3, {1,  1,  -1, -1, -3, -3, -1, 1,  -1, -1, -2, -1,
                                 -3, -1, -1, -1, 3,  -1, -1, -3, -1, 4,  U,  3,
                                 3,  -1, -1, 5,  4,  4,  -1, -1, -1, 5,  5}},
      {"below kept", K, -2, K, {1, 1, 0, 0, 2, 2, 0, 1, 0, 0, -2, 0, 2, 0, 0, 0, 3, 0,
                                0, 2, 0, 4, U, 3, 3, 0, 0, 5, 4,  4, 0, 0, 0, 5, 5}},
  };
  for (const Case& c : cases) {
    R2Grid grid = FromValues(7, 5, kPicture);
    ASSERT_TRUE(grid.ConnectedComponentFilter(0.5, 3, 3, c.below, c.small, c.large));
    ExpectValues(grid, c.expected, c.name);
  }
}

// Members take the size of their region; the zeros and the unknown sample stay.
TEST(R2GridComponents, SizeFilter) {
  R2Grid grid = FromValues(7, 5, kPicture);
  ASSERT_TRUE(grid.ConnectedComponentSizeFilter(0.5));
  ExpectValues(grid, {3, 3, 0, 0, 4, 4, 0, 3, 0, 0, 1, 0, 4, 0, 0, 0, 3, 0,
                      0, 4, 0, 3, U, 3, 3, 0, 0, 3, 3, 3, 0, 0, 0, 3, 3},
               "sizes");
}

TEST(R2GridComponents, CentroidFilterKeepsTheSampleAtEachCentroid) {
  R2Grid block(5, 5);
  for (int j = 1; j <= 3; j++)
    for (int i = 1; i <= 3; i++) block.SetGridValue(i, j, i + 3 * (j - 1));
  block.SetGridValue(0, 4, U);
  ASSERT_TRUE(block.ConnectedComponentCentroidFilter(0.5));
  // The block is centred on (2, 2), index 2 + 2 * 5 = 12, where the value is 2 + 3 * 1 = 5.
  for (int k = 0; k < 25; k++) EXPECT_EQ(block.GridValue(k), k == 12 ? 5 : (k == 20 ? U : 0)) << k;

  // The centroid (0.6, 0.6) of an L rounds to (1, 1), outside the L: the value there is kept.
  R2Grid corner = FromValues(4, 3, {7, 7, 7, 0, 7, 0.25, 0, 0, 7, 0, 0, 0});
  ASSERT_TRUE(corner.ConnectedComponentCentroidFilter(0.5));
  ExpectValues(corner, {0, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0, 0}, "L");

  // With no region there is no centroid to keep, so the known 0.25 is cleared while the unknown
  // sample stays.
  R2Grid none = FromValues(2, 1, {0.25, U});
  ASSERT_TRUE(none.ConnectedComponentCentroidFilter(0.5));
  ExpectValues(none, {0, U}, "no components");
}

// No value compares greater than NaN, so there are no regions. The filters still report success
// and skip even the samples outside regions, which would otherwise become -1 in the first filter.
// One grid passes through all the calls, so the final comparison covers each of them.
TEST(R2GridComponents, NaNThresholdsLeaveTheGrid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  R2Grid grid = FromValues(7, 5, kPicture);
  EXPECT_EQ(grid.ConnectedComponents(nan), 0);
  EXPECT_TRUE(grid.ConnectedComponentFilter(nan, 3, 3, -1, -2, -3));
  EXPECT_TRUE(grid.ConnectedComponentSizeFilter(nan));
  EXPECT_TRUE(grid.ConnectedComponentCentroidFilter(nan));
  ExpectValues(grid, kPicture, "NaN threshold");
}
