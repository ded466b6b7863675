#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "grid/R3Grid.h"
#include "planar/R2Grid.h"
#include "tests/planar/R2GridFixtures.h"

using planar_test::ExpectValues;
using planar_test::FromValues;

namespace {

const double U = R2_GRID_UNKNOWN_VALUE;

// Seeds at random with the given probability (values in [1, 9], never 0), and unknown
// samples, which are no seeds, with probability unknown.
R2Grid RandomSeeds(int xres, int yres, double probability, double unknown, unsigned seed) {
  R2Grid grid(xres, yres);
  // Each case passes its own fixed seed, so a failing grid comes back on the next run.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < grid.NEntries(); i++) {
    // One draw decides the kind of sample: with 0.3 and 0.3, a draw of 0.2 makes a seed, 0.45 an
    // unknown sample, and 0.7 leaves the 0 of a new grid. A second draw gives the seed's value,
    // offset by 1 because 0 means empty.
    double p = u(rng);
    if (p < probability)
      grid.SetGridValue(i, 1 + (int)(8 * u(rng)));
    else if (p < probability + unknown)
      grid.SetGridValue(i, U);
  }
  return grid;
}

struct Seed {
  int i, j;
  double value;
};

// Samples that pass `is_seed`.
template <typename IsSeed>
std::vector<Seed> Seeds(const R2Grid& grid, IsSeed is_seed) {
  std::vector<Seed> seeds;
  for (int j = 0; j < grid.YResolution(); j++)
    for (int i = 0; i < grid.XResolution(); i++)
      if (is_seed(grid.GridValue(i, j))) seeds.push_back({i, j, grid.GridValue(i, j)});
  return seeds;
}

// The casts make the products double, so large offsets cannot overflow an int.
double SquaredDistance(int i, int j, const Seed& s) {
  return (double)(i - s.i) * (i - s.i) + (double)(j - s.j) * (j - s.j);
}

// Smallest squared distance from (i, j) to a seed, far without one.
double Nearest(int i, int j, const std::vector<Seed>& seeds, double far) {
  // Starting from far gives a grid without seeds the same value the transform is expected to
  // write.
  double best = far;
  for (const Seed& s : seeds) best = std::min(best, SquaredDistance(i, j, s));
  return best;
}

bool KnownNonzero(double v) { return v != 0 && R2Grid::IsKnown(v); }

struct RandomCase {
  int x, y;
  double probability, unknown;
};
const RandomCase kRandomCases[] = {
    {1, 1, 1, 0},
    {1, 40, 0.1, 0.1},
    {37, 1, 0.05, 0.2},
    {23, 17, 0.01, 0.3},
    {64, 48, 0.002, 0},
    {50, 50, 0.3, 0.3},
    {31, 29, 0, 0.5},
    {40, 45, 0.05, 0.05},
    {300, 260, 0.001, 0.0005},
    {120, 90, 0.2, 0},
    // One and two rows or columns, with seeds so few that whole rows or columns have none.
    {2, 1, 0.5, 0},
    {1, 2, 0.5, 0},
    {2, 2, 0.3, 0},
    {30, 2, 0.04, 0.05},
    {2, 30, 0.04, 0.05},
    {9, 2, 0.1, 0},
    {2, 9, 0.1, 0}};

}  // namespace

TEST(R2GridDistance, SquaredDistanceTransformMatchesBruteForce) {
  unsigned seed = 1;
  for (const RandomCase& c : kRandomCases) {
    R2Grid grid = RandomSeeds(c.x, c.y, c.probability, c.unknown, seed++);
    // Taken before the transform, which replaces the seed values by distances.
    std::vector<Seed> seeds = Seeds(grid, KnownNonzero);
    ASSERT_TRUE(grid.SquaredDistanceTransform());
    for (int j = 0; j < c.y; j++)
      for (int i = 0; i < c.x; i++)
        ASSERT_EQ(grid.GridValue(i, j), Nearest(i, j, seeds, grid.FarValue()))
            << c.x << " x " << c.y << " at " << i << ", " << j;
  }
}

TEST(R2GridDistance, SquaredDistanceTransformAgreesWithTheVoxelGridOfDepthOne) {
  unsigned seed = 11;
  for (const RandomCase& c : kRandomCases) {
    // One seed at least: the two far values differ.
    R2Grid grid = RandomSeeds(c.x, c.y, c.probability, 0, seed++);
    grid.SetGridValue(grid.NEntries() / 3, 1);
    R3Grid voxels(c.x, c.y, 1);
    // Both grids use the same flat index, as the voxel grid has a single layer.
    for (int k = 0; k < grid.NEntries(); k++) voxels.SetGridValue(k, grid.GridValue(k));
    ASSERT_TRUE(grid.SquaredDistanceTransform());
    ASSERT_TRUE(voxels.SquaredDistanceTransform());
    for (int k = 0; k < grid.NEntries(); k++)
      ASSERT_EQ(grid.GridValue(k), voxels.GridValue(k)) << c.x << " x " << c.y << " at " << k;
  }
}

TEST(R2GridDistance, OneSeedGivesSquaredOffsetsAndNoSeedTheFarValue) {
  R2Grid grid(6, 4);
  // A seed is any known nonzero value; 0.5 has no influence on the distances.
  grid.SetGridValue(0, 0, 0.5);
  ASSERT_TRUE(grid.SquaredDistanceTransform());
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 6; i++) EXPECT_EQ(grid.GridValue(i, j), i * i + j * j);

  // (2M + 2)(M + 1) for M = 512; unknown samples are no seeds.
  R2Grid empty(512, 3);
  empty.SetGridValue(100, 1, U);
  ASSERT_TRUE(empty.SquaredDistanceTransform());
  // The far value grows with the larger resolution: (2 * 512 + 2) * (512 + 1) = 1026 * 513 =
  // 526338.
  EXPECT_EQ(empty.FarValue(), 526338);
  for (int k = 0; k < empty.NEntries(); k++) ASSERT_EQ(empty.GridValue(k), 526338);
}

TEST(R2GridDistance, UnknownSamplesAreNoSeedsButGetDistances) {
  R2Grid grid = FromValues(5, 1, {U, 0, 7, U, U});
  ASSERT_TRUE(grid.SquaredDistanceTransform());
  ExpectValues(grid, {4, 1, 0, 1, 4}, "row");
}

TEST(R2GridDistance, LargeResolutionsKeepExactValues) {
  // From 32767 samples on the far value no longer fits 32 bits, and the squared distances of
  // such a line need 64-bit work values.
  const int n = 40000;
  // At 32767 samples the far value is 65536 * 32768 = 2147483648, one more than a signed 32-bit
  // integer holds; 40000 is well past that point.
  R2Grid grid(n, 2);
  grid.SetGridValue(0, 0, 1);
  grid.SetGridValue(n - 1, 1, 1);
  ASSERT_TRUE(grid.SquaredDistanceTransform());
  // The two ends and the samples around the middle, where the nearest seed changes from one to the
  // other. The seeds lie in different rows, so the one in the other row costs 1 more.
  for (int x : {0, 1, n / 2 - 1, n / 2, n - 2, n - 1}) {
    double a = (double)x * x, b = (double)(n - 1 - x) * (n - 1 - x);
    EXPECT_EQ(grid.GridValue(x, 0), std::min(a, b + 1)) << x;
    EXPECT_EQ(grid.GridValue(x, 1), std::min(a + 1, b)) << x;
  }
  R2Grid empty(n, 1);
  ASSERT_TRUE(empty.SquaredDistanceTransform());
  EXPECT_EQ(empty.GridValue(n / 3), (2.0 * n + 2) * (n + 1.0));
  EXPECT_GT(empty.GridValue(n / 3), 2147483647.0);
}

TEST(R2GridDistance, VoronoiMatchesBruteForce) {
  unsigned seed = 21;
  for (const RandomCase& c : kRandomCases) {
    // Unknown samples are seeds with the unknown value here.
    R2Grid grid = RandomSeeds(c.x, c.y, c.probability, c.unknown, seed++);
    std::vector<Seed> seeds = Seeds(grid, [](double v) { return v != 0; });
    // The mapping is set on the labelled grid alone, so the check of world positions below shows
    // that Voronoi hands it on to the distances.
    if (c.x > 1 && c.y > 1) grid.SetWorldToGridTransformation(R2Box(-1, -2, 3, 5));
    R2Grid distances(c.x, c.y);
    ASSERT_TRUE(grid.Voronoi(&distances));
    double m = std::max(c.x, c.y);
    for (int j = 0; j < c.y; j++) {
      for (int i = 0; i < c.x; i++) {
        // Without seeds Voronoi writes a larger far value than the distance transform, with a
        // factor of 3m + 3 in place of 2m + 2.
        double d = Nearest(i, j, seeds, (3 * m + 3) * (m + 1));
        ASSERT_EQ(distances.GridValue(i, j), d) << c.x << " x " << c.y << " at " << i << ", " << j;
        // The value is that of one of the nearest seeds.
        bool found = seeds.empty() && grid.GridValue(i, j) == 0;
        // Several seeds can be equally near, and the value of any one of them is accepted. Without
        // seeds the sample has to remain 0.
        for (const Seed& s : seeds)
          found |= SquaredDistance(i, j, s) == d && s.value == grid.GridValue(i, j);
        ASSERT_TRUE(found) << c.x << " x " << c.y << " at " << i << ", " << j;
      }
    }
    R2Point p = distances.WorldPosition(3, 2), q = grid.WorldPosition(3, 2);
    EXPECT_EQ(p.X(), q.X());
    EXPECT_EQ(p.Y(), q.Y());
  }
}

TEST(R2GridDistance, VoronoiOfTwoSeedsSplitsTheRow) {
  R2Grid grid(10, 1), distances(10, 1);
  grid.SetGridValue(0, 1);
  grid.SetGridValue(9, 2);
  R2Grid without_distances(grid);
  ASSERT_TRUE(grid.Voronoi(&distances));
  ExpectValues(grid, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}, "labels");
  // Sample 4 is 4 from the left seed and 5 from the right one, so the row splits evenly after it
  // without a tie.
  ExpectValues(distances, {0, 1, 4, 9, 16, 16, 9, 4, 1, 0}, "distances");
  ASSERT_TRUE(without_distances.Voronoi());
  ExpectValues(without_distances, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}, "labels without distances");
}

TEST(R2GridDistance, VoronoiRefusesDistancesItCannotHold) {
  R2Grid grid(4, 3);
  grid.SetGridValue(1, 1, 5);
  // This grid also has 12 samples, so comparing the sample count alone would let it through.
  R2Grid wrong(3, 4);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(grid.Voronoi(&wrong));
  // The grid cannot hold labels and distances at once, so it is refused as its own output.
  EXPECT_FALSE(grid.Voronoi(&grid));
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("Voronoi distances need a grid of 4 x 3 samples, not 3 x 4"),
            std::string::npos)
      << messages;
  // Index 5 is (1, 1) in a row length of 4. Neither grid may be touched by a refused call.
  for (int k = 0; k < 12; k++) {
    EXPECT_EQ(grid.GridValue(k), k == 5 ? 5 : 0);
    EXPECT_EQ(wrong.GridValue(k), 0);
  }
}

TEST(R2GridDistance, SignedDistanceTransformOfAHandWorkedRow) {
  // Nearest known nonzero: 2 1 0 0 0 1 0; nearest non-positive or unknown: 0 0 1 2 1 0 0.
  R2Grid grid = FromValues(7, 1, {U, 0, 1, 1, 1, 0, -2});
  ASSERT_TRUE(grid.SignedDistanceTransform());
  // The first row of distances less the second: 0 - 2 = -2 in the middle of the positive run. The
  // last sample, -2, is nonzero and non-positive at once, which gives 0 - 0.
  ExpectValues(grid, {2, 1, -1, -2, -1, 1, 0}, "signed distances");
}

TEST(R2GridDistance, DilateAndErodeByDisks) {
  struct Case {
    double distance;
    int marked;  // samples of the 7 x 7 grid set by Dilate around one seed
  } cases[] = {{0, 1}, {1, 5}, {1.5, 9}, {2, 13}, {-1, 5}};
  // Squared offsets are compared with the squared distance: 1.5 gives 2.25, which admits the
  // diagonal neighbours at 2, and -1 acts like 1. Dilate writes 1 for each marked sample, also
  // over the seed's 4.
  for (const Case& c : cases) {
    R2Grid grid(7, 7);
    grid.SetGridValue(3, 3, 4);
    ASSERT_TRUE(grid.Dilate(c.distance));
    EXPECT_EQ(grid.Cardinality(), c.marked) << c.distance;
    for (int j = 0; j < 7; j++)
      for (int i = 0; i < 7; i++)
        EXPECT_EQ(grid.GridValue(i, j),
                  (i - 3) * (i - 3) + (j - 3) * (j - 3) <= c.distance * c.distance ? 1 : 0);

    // Erosion is the complement of the dilation of the empty samples.
    R2Grid full(7, 7);
    full.Clear(2);
    full.SetGridValue(3, 3, 0);
    ASSERT_TRUE(full.Erode(c.distance));
    EXPECT_EQ(full.Cardinality(), 49 - c.marked) << c.distance;
  }
}

TEST(R2GridDistance, MorphologyKeepsUnknownSamplesAndNoSeedIsInfinitelyFar) {
  // Unknown samples are neither seeds nor empty, and stay unknown.
  R2Grid row = FromValues(5, 1, {1, U, 1, 1, 0});
  // The 1 next to the final 0 is removed, while those beside the unknown sample stay because it
  // does not count as empty.
  ASSERT_TRUE(row.Erode(1));
  ExpectValues(row, {1, U, 1, 0, 0}, "erode");
  row = FromValues(5, 1, {1, U, 0, U, 0});
  ASSERT_TRUE(row.Dilate(1));
  ExpectValues(row, {1, U, 0, U, 0}, "dilate");

  // Beyond the square root of the far value, a grid without seeds would pass for one within
  // reach of a seed everywhere.
  R2Grid none(10, 10);
  // For 10 x 10 the far value is 22 * 11 = 242, whose root is about 15.6, so a distance of 1000
  // lies far beyond it.
  ASSERT_TRUE(none.Dilate(1000));
  EXPECT_EQ(none.Cardinality(), 0);
  R2Grid all(10, 10);
  all.Clear(3);
  ASSERT_TRUE(all.Erode(1000));
  EXPECT_EQ(all.Cardinality(), 100);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  R2Grid kept = FromValues(3, 1, {5, 0, U});
  // Both calls succeed and change nothing; even the 5 is not turned into a 1.
  ASSERT_TRUE(kept.Dilate(nan));
  ASSERT_TRUE(kept.Erode(nan));
  ExpectValues(kept, {5, 0, U}, "NaN distance");
}
