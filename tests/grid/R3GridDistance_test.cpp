/*
 * Checks the grid's squared distance transform, which replaces each sample in place with the
 * squared distance to the nearest nonzero sample, and the Dilate and Erode operations. Results are
 * compared exactly with a windowed reference transform, with a search over all seeds, or with
 * values worked out by formula. Because the transform overwrites its input, the tests copy the
 * grid or compute expectations before running it. Grids without seeds receive a far value that
 * depends on the resolution, and several tests probe that boundary.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "grid/R3Grid.h"
#include "tests/grid/R3GridReference.h"

namespace {

// Seeds at random with the given probability (values in (0, 2], never exactly 0).
R3Grid RandomSeeds(int xres, int yres, int zres, double probability, unsigned seed) {
  // The generator is seeded explicitly, so a failing grid can be rebuilt from its case. Adding
  // 0.25 keeps each drawn value away from zero, which would turn the seed into an empty sample.
  R3Grid grid(xres, yres, zres);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < grid.NEntries(); i++)
    if (u(rng) < probability) grid.SetGridValue(i, 0.25 + 1.75 * u(rng));
  return grid;
}

// Smallest squared distance to a seed, by looking at every seed.
std::vector<double> BruteForce(const R3Grid& grid, double far) {
  // The negated comparison lets NaN count as a seed, while both zeros count as empty.
  std::vector<std::array<int, 3>> seeds;
  for (int k = 0; k < grid.ZResolution(); k++)
    for (int j = 0; j < grid.YResolution(); j++)
      for (int i = 0; i < grid.XResolution(); i++)
        if (!(grid.GridValue(i, j, k) == 0)) seeds.push_back({i, j, k});
  // Results are appended with x fastest, then y, then z, the order of the grid's flat index, so
  // that ExpectValues can compare them by position.
  std::vector<double> out;
  for (int k = 0; k < grid.ZResolution(); k++)
    for (int j = 0; j < grid.YResolution(); j++)
      for (int i = 0; i < grid.XResolution(); i++) {
        // Starting from the far value makes a grid without seeds come out as far throughout. With
        // a seed at (1, 2, 0), sample (3, 2, 1) gets 4 + 0 + 1 = 5.
        double best = far;
        for (const auto& s : seeds) {
          double d = (double)(i - s[0]) * (i - s[0]) + (double)(j - s[1]) * (j - s[1]) +
                     (double)(k - s[2]) * (k - s[2]);
          if (d < best) best = d;
        }
        out.push_back(best);
      }
  return out;
}

void ExpectValues(const R3Grid& grid, const std::vector<double>& expected, const char* what) {
  ASSERT_EQ((int)expected.size(), grid.NEntries());
  // The counter rises only on a mismatch, and just the first five are reported, so a broken
  // transform does not flood the log. Values are compared without tolerance because squared
  // distances between samples are whole numbers.
  int wrong = 0;
  for (int i = 0; i < grid.NEntries(); i++)
    if (grid.GridValue(i) != expected[i] && wrong++ < 5)
      ADD_FAILURE() << what << ": sample " << i << " is " << grid.GridValue(i) << ", expected "
                    << expected[i];
}

}  // namespace

TEST(R3GridDistance, MatchesTheWindowedTransformOnRandomSeeds) {
  struct Case {
    int x, y, z;
    double probability;
  } cases[] = {
      {17, 13, 11, 0.01},
      {17, 13, 11, 0.2},
      {31, 5, 19, 0.002},
      {1, 40, 3, 0.05},
      {64, 64, 1, 0.003},
      {40, 1, 1, 0.1},
      {33, 34, 35, 0.0005},
      {12, 12, 12, 0.9},
      {70, 3, 37, 0.01},
      // Lines longer than the transform's internal chunks and blocks.
      {300, 4, 3, 0.05},
      {3, 260, 5, 0.02},
      {4, 5, 300, 0.01},
      {45, 140, 2, 0.3},
  };
  // The seed advances over repeats and cases alike, so the 13 shapes with 3 repeats use 39
  // different random streams.
  unsigned seed = 1;
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 3; repeat++, seed++) {
      R3Grid fast = RandomSeeds(c.x, c.y, c.z, c.probability, seed);
      // The copy has to be taken before the first transform, which destroys the seeds.
      R3Grid slow(fast);
      ASSERT_TRUE(fast.SquaredDistanceTransform());
      reference::WindowedSquaredDistanceTransform(slow);
      std::vector<double> expected(slow.GridValues(), slow.GridValues() + slow.NEntries());
      ExpectValues(fast, expected, "windowed");
    }
  }
}

TEST(R3GridDistance, MatchesTheWindowedTransformOnEmptyAndOneSeedGrids) {
  struct Case {
    int x, y, z;
    int seed[3];  // x < 0: no seed
  } cases[] = {
      {9, 8, 7, {-1, 0, 0}}, {200, 3, 2, {-1, 0, 0}}, {9, 8, 7, {0, 0, 0}},
      {9, 8, 7, {8, 7, 6}},  {9, 8, 7, {4, 0, 3}},    {150, 130, 2, {149, 65, 1}},
  };
  for (const Case& c : cases) {
    R3Grid fast(c.x, c.y, c.z);
    // A negative x leaves the grid empty; the other cases put the seed in a corner, inside, or at
    // the far end of a long line.
    if (c.seed[0] >= 0) fast.SetGridValue(c.seed[0], c.seed[1], c.seed[2], 1);
    R3Grid slow(fast);
    ASSERT_TRUE(fast.SquaredDistanceTransform());
    reference::WindowedSquaredDistanceTransform(slow);
    std::vector<double> expected(slow.GridValues(), slow.GridValues() + slow.NEntries());
    ExpectValues(fast, expected, "windowed");
  }
}

TEST(R3GridDistance, IsTheExactSquaredDistance) {
  for (unsigned seed = 100; seed < 106; seed++) {
    R3Grid grid = RandomSeeds(9, 14, 7, 0.01 * (seed - 99), seed);
    // The search needs the original seeds, so it runs before the transform. Densities go from 0.01
    // to 0.06 over the six rounds.
    std::vector<double> expected = BruteForce(grid, grid.FarValue());
    ASSERT_TRUE(grid.SquaredDistanceTransform());
    ExpectValues(grid, expected, "brute force");
  }
}

TEST(R3GridDistance, OneSeedGivesSquaredOffsets) {
  R3Grid grid(6, 5, 4);
  grid.SetGridValue(0, 0, 0, 1);
  ASSERT_TRUE(grid.SquaredDistanceTransform());
  for (int k = 0; k < 4; k++)
    for (int j = 0; j < 5; j++)
      for (int i = 0; i < 6; i++) EXPECT_EQ(grid.GridValue(i, j, k), i * i + j * j + k * k);
  // Two seeds: the smaller of the two squared distances.
  R3Grid two(6, 5, 4);
  two.SetGridValue(0, 0, 0, 1);
  two.SetGridValue(5, 4, 3, 1);
  ASSERT_TRUE(two.SquaredDistanceTransform());
  // Sample (1, 1, 1) is 3 from the first seed and 16 + 9 + 4 = 29 from the second; (4, 3, 2) is
  // the mirror case. Sample (3, 2, 2) lies at 17 and 9, so the second seed wins.
  EXPECT_EQ(two.GridValue(1, 1, 1), 3);
  EXPECT_EQ(two.GridValue(4, 3, 2), 3);
  EXPECT_EQ(two.GridValue(3, 2, 2), std::min(9 + 4 + 4, 4 + 4 + 1));
}

TEST(R3GridDistance, EmptyGridGetsTheFarValue) {
  struct Case {
    int x, y, z;
    double far;
  } cases[] = {{512, 1, 1, 405017091.0}, {3, 7, 2, 8.0 * 8 * 24}, {1, 1, 1, 24}};
  // The expected values follow 3 (m + 1)^3 with m the largest of the three resolutions: 3 * 513^3
  // = 405017091 for 512, and 3 * 8^3 = 1536 for 7.
  for (const Case& c : cases) {
    R3Grid grid(c.x, c.y, c.z);
    EXPECT_EQ(grid.FarValue(), c.far);
    ASSERT_TRUE(grid.SquaredDistanceTransform());
    for (int i = 0; i < grid.NEntries(); i++) ASSERT_EQ(grid.GridValue(i), c.far);
  }
  // A grid with no samples has nothing to transform and still counts as success.
  R3Grid none(0, 0, 0);
  EXPECT_TRUE(none.SquaredDistanceTransform());
}

TEST(R3GridDistance, EveryNonzeroValueIsASeed) {
  // What matters is being different from zero, not size or sign. 1e-300 would vanish if the value
  // were squared or narrowed to single precision before the test.
  const double seeds[] = {0.3, -2.0, NAN, INFINITY, 1e-300};
  for (double s : seeds) {
    R3Grid grid(5, 1, 1);
    grid.SetGridValue(2, s);
    grid.SetGridValue(4, -0.0);  // negative zero is empty
    ASSERT_TRUE(grid.SquaredDistanceTransform());
    // If the negative zero at index 4 counted as a seed, the last two values would be 1 and 0.
    const double expected[] = {4, 1, 0, 1, 4};
    for (int i = 0; i < 5; i++) EXPECT_EQ(grid.GridValue(i), expected[i]) << s;
  }
}

TEST(R3GridDistance, LargeResolutionsKeepExactValues) {
  // Beyond 893 samples the far value no longer fits 32 bits; beyond about 19000 the squared
  // distances themselves need wider arithmetic.
  for (int n : {2000, 30000}) {
    R3Grid grid(n, 2, 1);
    grid.SetGridValue(0, 0, 0, 1);
    grid.SetGridValue(n - 1, 1, 0, 1);
    ASSERT_TRUE(grid.SquaredDistanceTransform());
    // Both ends, and the two samples around the middle where the nearest seed changes.
    const int xs[] = {0, 1, n / 2 - 1, n / 2, n - 2, n - 1};
    for (int x : xs) {
      // The seeds sit at opposite ends and on different rows, so the seed on the other row costs 1
      // more. For n = 2000 and x = 1000 on row 0, a is 1000000 and b is 998001, giving 998002.
      double a = (double)x * x, b = (double)(n - 1 - x) * (n - 1 - x);
      EXPECT_EQ(grid.GridValue(x, 0, 0), std::min(a, b + 1)) << n << " " << x;
      EXPECT_EQ(grid.GridValue(x, 1, 0), std::min(a + 1, b)) << n << " " << x;
    }
    R3Grid empty(n, 1, 1);
    ASSERT_TRUE(empty.SquaredDistanceTransform());
    // For n = 2000 this is 3 * 2001^3 = 24036018003, far outside 32 bits.
    EXPECT_EQ(empty.GridValue(n / 3), (n + 1.0) * (n + 1.0) * (3.0 * n + 3.0));
  }
}

TEST(R3GridDistance, DilateMarksTheNeighbourhood) {
  struct Case {
    double distance;
    int count;
  } cases[] = {{0, 1}, {1, 7}, {1.5, 19}, {1.8, 27}, {2, 33}};
  // The counts are the offsets whose squared length is at most the squared distance: 1 for the
  // centre, then 6, 12, 8 and 6 more at squared lengths 1, 2, 3 and 4. The radius stays within the
  // 3 samples between centre and border, so nothing is cut off.
  for (const Case& c : cases) {
    R3Grid grid(7, 7, 7);
    grid.SetGridValue(3, 3, 3, 5);
    ASSERT_TRUE(grid.Dilate(c.distance));
    EXPECT_EQ(grid.Cardinality(), c.count) << c.distance;
    // The sum equals the count because marked samples become 1, whatever the seed's value was.
    EXPECT_EQ(grid.L1Norm(), c.count);
    EXPECT_EQ(grid.GridValue(3, 3, 3), 1);
  }
}

TEST(R3GridDistance, ErodeKeepsSamplesFarFromEmptyOnes) {
  R3Grid grid(9, 9, 9);
  for (int k = 1; k < 8; k++)
    for (int j = 1; j < 8; j++)
      for (int i = 1; i < 8; i++) grid.SetGridValue(i, j, k, 2);
  // The 7^3 block is surrounded by one empty layer: eroding by 1 leaves its 5^3 core,
  // eroding by 2 its 3^3 core.
  R3Grid one(grid), two(grid);
  ASSERT_TRUE(one.Erode(1));
  EXPECT_EQ(one.Cardinality(), 125);
  EXPECT_EQ(one.GridValue(2, 2, 2), 1);
  // This sample is exactly 1 away from an empty one, so a distance equal to the limit is still
  // eroded.
  EXPECT_EQ(one.GridValue(1, 4, 4), 0);
  ASSERT_TRUE(two.Erode(2));
  EXPECT_EQ(two.Cardinality(), 27);
  // Without any empty sample nothing is eroded.
  R3Grid full(4, 4, 4);
  full.Clear(1);
  // The outside of the grid does not count as empty, otherwise the border samples would be lost
  // here.
  ASSERT_TRUE(full.Erode(3));
  EXPECT_EQ(full.Cardinality(), 64);
}

TEST(R3GridDistance, DistancesBeyondTheFarValueReachNoSampleWithoutSeeds) {
  // On a 2^3 grid the far value is 81: distances of 9 and more used to mark every sample.
  for (double distance : {9.0, 10.0, 1e6}) {
    // A distance of 9 squares to 81, the very value a sample without seeds holds, so comparing
    // squares alone would mark it.
    R3Grid empty(2, 2, 2);
    ASSERT_TRUE(empty.Dilate(distance));
    EXPECT_EQ(empty.Cardinality(), 0) << distance;
    R3Grid full(2, 2, 2);
    full.Clear(1);
    ASSERT_TRUE(full.Erode(distance));
    EXPECT_EQ(full.Cardinality(), 8) << distance;
    // With a seed, every sample is within such a distance.
    R3Grid seeded(2, 2, 2);
    // The farthest sample from this corner has a squared distance of 3, well within the limits
    // tried.
    seeded.SetGridValue(0, 0, 0, 1);
    ASSERT_TRUE(seeded.Dilate(distance));
    EXPECT_EQ(seeded.Cardinality(), 8) << distance;
  }
}

TEST(R3GridDistance, ThreadCountDoesNotChangeTheResult) {
  // Large enough for the threaded passes; an odd shape so that the pieces are uneven.
  for (int far_seeds : {0, 1}) {
    R3Grid grid(67, 61, 71);
    srand48(7);
    for (int n = 0; n < 300; n++) {
      grid.SetGridValue((int)(drand48() * 67), (int)(drand48() * 61), (int)(drand48() * 71), 1);
    }
    // With the flag set the seeds are wiped again, so the second round compares threads on a grid
    // without any.
    if (far_seeds) grid.Clear(0);
    R3Grid one(grid);
    ASSERT_TRUE(one.SquaredDistanceTransform(1));
    for (int threads : {2, 3, 7}) {
      // Each thread count starts from the untouched grid, and the result must equal the
      // single-threaded one exactly.
      R3Grid copy(grid);
      ASSERT_TRUE(copy.SquaredDistanceTransform(threads));
      for (int i = 0; i < grid.NEntries(); i++)
        ASSERT_EQ(copy.GridValue(i), one.GridValue(i)) << threads;
    }
  }
}
