// Filters: blur, Gaussian of the values, edge detection, connected components and Voronoi
// labels, each against a direct reference or closed-form values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "grid/R3Grid.h"
#include "tests/grid/R3GridFilterReference.h"

namespace {

// Values lie in [-5, 5) and depend only on the seed and the fraction. A sample turned to zero
// takes one draw and any other takes two, so changing fraction_zero also changes the values that
// follow, not just which samples are zero.
R3Grid RandomGrid(int xres, int yres, int zres, unsigned seed, double fraction_zero = 0) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(0, 1);
  R3Grid grid(xres, yres, zres);
  for (int i = 0; i < grid.NEntries(); i++) {
    double u = uniform(random);
    grid.SetGridValue(i, u < fraction_zero ? 0 : uniform(random) * 10 - 5);
  }
  return grid;
}

// Compares bits rather than numbers: 0.0 and -0.0 differ, while a NaN equals a NaN of the same
// bits. The entry counts are compared first so that memcmp stays within both arrays; the shapes
// themselves are not compared.
bool SameValues(const R3Grid& a, const R3Grid& b) {
  return a.NEntries() == b.NEntries() &&
         memcmp(a.GridValues(), b.GridValues(), sizeof(double) * a.NEntries()) == 0;
}

// Components by merging the sets of neighbouring samples above the level, then numbered in
// the order of their first samples.
std::vector<int> ReferenceComponents(const R3Grid& grid, double level) {
  int n = grid.NEntries();
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  // Follows parents up to the sample that is its own parent, pointing each visited sample at its
  // grandparent on the way so that later searches are shorter.
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  for (int k = 0; k < grid.ZResolution(); k++)
    for (int j = 0; j < grid.YResolution(); j++)
      for (int i = 0; i < grid.XResolution(); i++) {
        // Written as a negated comparison so that a NaN sample is left out too, along with samples
        // exactly at the level.
        if (!(grid.GridValue(i, j, k) > level)) continue;
        int here = i + j * grid.RowSize() + k * grid.SheetSize();
        // Looking only at the lower neighbour on each axis is enough, because every pair of face
        // neighbours is met once, from its higher sample. Roots are linked rather than the samples
        // themselves, which would cut a sample off from its set.
        if (i > 0 && grid.GridValue(i - 1, j, k) > level) parent[find(here - 1)] = find(here);
        if (j > 0 && grid.GridValue(i, j - 1, k) > level)
          parent[find(here - grid.RowSize())] = find(here);
        if (k > 0 && grid.GridValue(i, j, k - 1) > level)
          parent[find(here - grid.SheetSize())] = find(here);
      }
  std::vector<int> label(n, -1), number(n, -1);
  int count = 0;
  for (int x = 0; x < n; x++) {
    if (!(grid.GridValue(x) > level)) continue;
    int root = find(x);
    // Which sample ends up as root depends on the order of merging, so numbers are given by the
    // first sample met in storage order, not by the root's own index.
    if (number[root] < 0) number[root] = count++;
    label[x] = number[root];
  }
  return label;
}

}  // namespace

TEST(R3GridFilters, BlurMatchesTheDirectSweepsBitForBit) {
  // Lines longer and shorter than the kernel, widths that are no multiple of the blocks.
  const int shapes[][3] = {{19, 7, 5}, {3, 21, 18}, {1, 1, 9}, {40, 2, 1}};
  // The reach trunc(3 * sigma + 0.5) is 0, 2, 5 and 12 samples for these widths. At 0 the only
  // weight is 1 and every value stays as it was.
  const double sigmas[] = {0.1, 0.7, 1.5, 4};
  unsigned seed = 1;
  for (const auto& s : shapes) {
    for (double sigma : sigmas) {
      R3Grid grid = RandomGrid(s[0], s[1], s[2], seed++);
      // Both blurs work in place, so the copy has to be taken before either runs.
      R3Grid expected(grid);
      reference::Blur(expected, sigma);
      ASSERT_EQ(grid.Blur(sigma), 1);
      EXPECT_TRUE(SameValues(grid, expected))
          << s[0] << " x " << s[1] << " x " << s[2] << " sigma " << sigma;
    }
  }
}

// A unit spike far from the borders spreads as the product of three normalised 1D kernels.
TEST(R3GridFilters, BlurOfASpikeIsTheNormalisedGaussian) {
  const double sigma = 1.2;
  const int r = 4;  // trunc(3 * 1.2 + 0.5)
  R3Grid grid(21, 21, 21);
  grid.SetGridValue(10, 10, 10, 1);
  ASSERT_EQ(grid.Blur(sigma), 1);
  double norm = 0;
  for (int d = -r; d <= r; d++) norm += std::exp(-d * d / (2 * sigma * sigma));
  auto g = [&](int d) {
    return std::abs(d) > r ? 0 : std::exp(-d * d / (2 * sigma * sigma)) / norm;
  };
  // Samples 4 to 16 have their full reach of 4 inside 0..20, so each is divided by the whole norm
  // and no border correction enters. The spike itself reaches only 6 to 14; the outer samples must
  // be zero.
  for (int k = 4; k <= 16; k++)
    for (int j = 4; j <= 16; j++)
      for (int i = 4; i <= 16; i++)
        ASSERT_NEAR(grid.GridValue(i, j, k), g(i - 10) * g(j - 10) * g(k - 10), 1e-15)
            << i << " " << j << " " << k;
  EXPECT_NEAR(grid.L1Norm(), 1, 1e-13);
}

// Near a border the sum is divided by the weights actually used, so a constant does not fade
// there. With sigma 1e300 the square overflows to infinity and three sigma is far beyond the int
// range, yet the result must still be the constant.
TEST(R3GridFilters, BlurKeepsAConstantGridConstant) {
  for (double sigma : {0.5, 2.0, 30.0, 1e300}) {
    R3Grid grid(9, 6, 4);
    grid.Clear(3.25);
    ASSERT_EQ(grid.Blur(sigma), 1);
    for (int i = 0; i < grid.NEntries(); i++)
      ASSERT_NEAR(grid.GridValue(i), 3.25, 1e-14) << "sigma " << sigma;
  }
}

// These widths count as success with nothing changed, not as an error. 1e-300 is positive, but its
// square underflows to zero.
TEST(R3GridFilters, BlurOfNoWidthLeavesTheGrid) {
  const double widths[] = {0,
                           -1,
                           -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN(),
                           1e-300};
  for (double sigma : widths) {
    R3Grid grid = RandomGrid(7, 5, 3, 42);
    R3Grid before(grid);
    ASSERT_EQ(grid.Blur(sigma), 1);
    EXPECT_TRUE(SameValues(grid, before)) << "sigma " << sigma;
  }
}

TEST(R3GridFilters, GaussTakesValuesAsSquaredDistancesOrDistances) {
  const double sigma = 2;
  const double peak = 1 / std::pow(std::sqrt(2 * RN_PI) * sigma, 3);
  R3Grid squared(3, 1, 1), plain(3, 1, 1);
  const double v[3] = {0, 4, 8};
  for (int i = 0; i < 3; i++) {
    squared.SetGridValue(i, v[i]);
    plain.SetGridValue(i, v[i]);
  }
  // With sigma 2 the divisor 2 sigma^2 is 8. A value of 4 gives exp(-4 / 8) when taken as a
  // squared distance (0) and exp(-16 / 8) when taken as a distance (1).
  squared.Gauss(sigma, 0);
  plain.Gauss(sigma, 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(squared.GridValue(i), peak * std::exp(-v[i] / 8), 1e-17);
    EXPECT_NEAR(plain.GridValue(i), peak * std::exp(-v[i] * v[i] / 8), 1e-17);
  }
}

// For 7e-4 the product is 2 * 4.9e-7 = 9.8e-7, just within the limit; the sign is lost in the
// square.
TEST(R3GridFilters, GaussOfNoWidthLeavesTheGrid) {
  // |2 sigma^2| <= 1e-6 below 7.1e-4; zero, and widths that are not finite.
  for (double sigma : {0.0, 7e-4, -7e-4, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
    R3Grid grid = RandomGrid(4, 3, 2, 7);
    R3Grid before(grid);
    grid.Gauss(sigma, 0);
    EXPECT_TRUE(SameValues(grid, before)) << "sigma " << sigma;
  }
}

TEST(R3GridFilters, DetectEdgesIsTheLaplacianMagnitudeInside) {
  R3Grid constant(5, 4, 6);
  constant.Clear(2);
  ASSERT_EQ(constant.DetectEdges(), 1);
  for (int k = 0; k < 6; k++)
    for (int j = 0; j < 4; j++)
      for (int i = 0; i < 5; i++) {
        // Border samples lack some of their 26 neighbours and keep their value. Inside a constant
        // grid, 26 * 2 minus the neighbours' sum of 52 gives 0.
        bool border = i == 0 || j == 0 || k == 0 || i == 4 || j == 3 || k == 5;
        EXPECT_EQ(constant.GridValue(i, j, k), border ? 2 : 0) << i << " " << j << " " << k;
      }
  R3Grid spike(5, 5, 5);
  spike.SetGridValue(2, 2, 2, 1);
  ASSERT_EQ(spike.DetectEdges(), 1);
  // The centre gives 26 * 1 - 0 = 26. Each of its neighbours, diagonal ones included, gives |0 -
  // 1| = 1, so the 3 x 3 x 3 inner samples are all nonzero. Results fed back into the sweep would
  // break these numbers.
  EXPECT_EQ(spike.GridValue(2, 2, 2), 26);
  EXPECT_EQ(spike.GridValue(1, 1, 1), 1);
  EXPECT_EQ(spike.GridValue(3, 2, 1), 1);
  EXPECT_EQ(spike.GridValue(0, 2, 2), 0);  // border, kept
  EXPECT_EQ(spike.Cardinality(), 27);
}

TEST(R3GridFilters, ComponentsAreFaceConnectedAndNumberedInStorageOrder) {
  R3Grid grid(8, 4, 3);
  // Block B is met first in storage order (lower z-slice comes first only with equal
  // rows: B starts at y 0), block A at y 2; C touches B only along an edge, D touches A only
  // at a corner.
  auto fill = [&](int x0, int x1, int y0, int y1, int z0, int z1) {
    for (int k = z0; k <= z1; k++)
      for (int j = y0; j <= y1; j++)
        for (int i = x0; i <= x1; i++) grid.SetGridValue(i, j, k, 1);
  };
  fill(5, 6, 0, 1, 0, 0);  // B
  fill(0, 1, 2, 3, 0, 1);  // A
  fill(7, 7, 2, 2, 0, 0);  // C: edge contact with B at (6, 1)-(7, 2)
  fill(2, 2, 1, 1, 2, 2);  // D: corner contact with A at (1, 2, 1)
  std::vector<int> labels(grid.NEntries());
  // Room for two components only, though there are four: the limit passed below bounds the seeds
  // and sizes, while the labels and the returned count still cover all of them.
  int seeds[2], sizes[2];
  EXPECT_EQ(grid.ConnectedComponents(0, 2, seeds, sizes, labels.data()), 4);
  EXPECT_EQ(labels[5], 0);
  EXPECT_EQ(seeds[0], 5);
  EXPECT_EQ(sizes[0], 4);
  EXPECT_EQ(seeds[1], 0 + 2 * 8);
  EXPECT_EQ(sizes[1], 8);
  EXPECT_EQ(labels[7 + 2 * 8], 2);
  // The index is 2 + 8 + 64 = 74, the last component in storage order, after B at 5, A at 16 and C
  // at 23.
  EXPECT_EQ(labels[2 + 1 * 8 + 2 * 32], 3);
  EXPECT_EQ(labels[4], -1);
  // Without any output array the count is all there is.
  EXPECT_EQ(grid.ConnectedComponents(0), 4);
  // Samples must lie strictly above the level, so blocks of value 1 vanish at level 1.
  EXPECT_EQ(grid.ConnectedComponents(1), 0);
}

TEST(R3GridFilters, ComponentsMatchAReferenceOnRandomGrids) {
  // Every axis also one and two samples long: a pass that skips a short axis shows there.
  const int shapes[][3] = {{6, 5, 4}, {13, 1, 9}, {1, 1, 30}, {10, 10, 10}, {1, 1, 1},
                           {2, 9, 1}, {9, 2, 1},  {1, 2, 9},  {9, 1, 2},    {2, 1, 7},
                           {5, 5, 2}, {2, 2, 2},  {2, 6, 5},  {6, 2, 5}};
  unsigned seed = 100;
  for (const auto& s : shapes) {
    for (double level : {-1.0, 0.0, 2.0}) {
      R3Grid grid = RandomGrid(s[0], s[1], s[2], seed++);
      std::vector<int> expected = ReferenceComponents(grid, level);
      int count = 0;
      // Reference labels run from 0 without gaps, so the largest plus one is the count; a grid of
      // only -1 gives 0.
      for (int label : expected) count = std::max(count, label + 1);
      std::vector<int> labels(grid.NEntries()), seeds(count), sizes(count);
      ASSERT_EQ(grid.ConnectedComponents(level, count, seeds.data(), sizes.data(), labels.data()),
                count);
      EXPECT_EQ(labels, expected) << s[0] << " x " << s[1] << " x " << s[2] << " level " << level;
      for (int c = 0; c < count; c++) {
        EXPECT_EQ(expected[seeds[c]], c);
        EXPECT_EQ(std::count(expected.begin(), expected.end(), c), sizes[c]);
        // Together with the check that the seed belongs to component c, this makes it the
        // component's first sample in storage order.
        for (int x = 0; x < seeds[c]; x++) ASSERT_NE(expected[x], c);
      }
    }
  }
}

TEST(R3GridFilters, VoronoiOfTwoSeedsOnALine) {
  R3Grid grid(10, 1, 1), distances(10, 1, 1);
  grid.SetGridValue(0, 1);
  grid.SetGridValue(9, 2);
  // Scales by 1, 2, 3 and translates by 1, 2, 3. The distances expected below are still squares of
  // grid steps, and the distance grid must take over this transformation.
  R3Affine shift(R4Matrix(1, 0, 0, 1, 0, 2, 0, 2, 0, 0, 3, 3, 0, 0, 0, 1), 0);
  grid.SetWorldToGridTransformation(shift);
  ASSERT_EQ(grid.Voronoi(&distances), 1);
  const double labels[10] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
  // Sample 4 is 4 steps from the first seed and 5 from the second, and sample 5 the reverse, so no
  // sample is tied.
  const double squares[10] = {0, 1, 4, 9, 16, 16, 9, 4, 1, 0};
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(grid.GridValue(i), labels[i]) << i;
    EXPECT_EQ(distances.GridValue(i), squares[i]) << i;
  }
  EXPECT_EQ(distances.WorldToGridTransformation().Matrix(),
            grid.WorldToGridTransformation().Matrix());
}

TEST(R3GridFilters, VoronoiMatchesBruteForceOnRandomGrids) {
  // Every axis also one and two samples long, with seeds so few that whole rows, columns
  // or slices have none.
  const int shapes[][3] = {{7, 6, 5}, {12, 1, 8}, {1, 15, 1}, {9, 9, 9}, {20, 3, 2},
                           {1, 1, 1}, {2, 8, 1},  {8, 2, 1},  {1, 2, 8}, {8, 1, 2},
                           {2, 1, 8}, {6, 2, 3},  {3, 6, 2},  {2, 3, 6}, {2, 2, 2}};
  unsigned seed = 200;
  for (const auto& s : shapes) {
    for (double zeros : {0.5, 0.9, 0.99}) {
      R3Grid grid = RandomGrid(s[0], s[1], s[2], seed++, zeros);
      // At 99 percent zeros a small grid may have no seed, and the brute force would then find no
      // finite distance.
      if (grid.Cardinality() == 0) grid.SetGridValue(0, 0, 0, 1);
      // The copy is taken after the seed is planted and before Voronoi overwrites the values with
      // labels.
      R3Grid original(grid), distances(s[0], s[1], s[2]);
      ASSERT_EQ(grid.Voronoi(&distances), 1);
      for (int k = 0; k < s[2]; k++)
        for (int j = 0; j < s[1]; j++)
          for (int i = 0; i < s[0]; i++) {
            double best = std::numeric_limits<double>::infinity();
            for (int c = 0; c < s[2]; c++)
              for (int b = 0; b < s[1]; b++)
                for (int a = 0; a < s[0]; a++)
                  if (original.GridValue(a, b, c) != 0)
                    best = std::min(
                        best, (double)((i - a) * (i - a) + (j - b) * (j - b) + (k - c) * (k - c)));
            // Exact equality is fair because squared grid distances are small integers, which a
            // double holds exactly.
            ASSERT_EQ(distances.GridValue(i, j, k), best) << i << " " << j << " " << k;
            // The label is the value of a seed at that distance.
            bool found = false;
            // Several seeds can be equally near, so any of their values is accepted. All three
            // loops stop on found, since the next sample tested would overwrite it.
            for (int c = 0; c < s[2] && !found; c++)
              for (int b = 0; b < s[1] && !found; b++)
                for (int a = 0; a < s[0] && !found; a++) {
                  double d2 = (i - a) * (i - a) + (j - b) * (j - b) + (k - c) * (k - c);
                  found = original.GridValue(a, b, c) != 0 && d2 == best &&
                          original.GridValue(a, b, c) == grid.GridValue(i, j, k);
                }
            ASSERT_TRUE(found) << i << " " << j << " " << k;
          }
    }
  }
}

// Having no seeds is still a success: the labels stay zero and every distance is set to the far
// value.
TEST(R3GridFilters, VoronoiWithoutSeedsLeavesTheGridAndFarDistances) {
  R3Grid grid(4, 3, 2), distances(4, 3, 2);
  ASSERT_EQ(grid.Voronoi(&distances), 1);
  EXPECT_EQ(grid.Cardinality(), 0);
  for (int i = 0; i < distances.NEntries(); i++) EXPECT_EQ(distances.GridValue(i), grid.FarValue());
  // Without a distance grid the labels are the same as with one.
  R3Grid a = RandomGrid(6, 6, 6, 9, 0.8), b(a);
  R3Grid d(6, 6, 6);
  ASSERT_EQ(a.Voronoi(&d), 1);
  ASSERT_EQ(b.Voronoi(), 1);
  EXPECT_TRUE(SameValues(a, b));
}

TEST(R3GridFilters, VoronoiRefusesADistanceGridOfAnotherShape) {
  R3Grid grid = RandomGrid(4, 4, 4, 3, 0.5), before(grid);
  R3Grid distances(4, 4, 5);
  // Capturing must be ended by GetCapturedStderr, so the check in between is an EXPECT; an ASSERT
  // that failed would return with stderr still captured.
  testing::internal::CaptureStderr();
  EXPECT_EQ(grid.Voronoi(&distances), 0);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("Voronoi distances need a grid of 4 x 4 x 4 samples"), std::string::npos)
      << messages;
  // The shapes must be compared before any label is written, so that a refused call leaves the
  // grid as it was.
  EXPECT_TRUE(SameValues(grid, before));
}
