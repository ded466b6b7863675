// The 2D grid: storage, world mappings, sampling around unknown samples, statistics and
// element-wise arithmetic with unknown samples, thresholds and resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "planar/R2Grid.h"
#include "tests/planar/R2ImageTestFiles.h"

using namespace planar_test;

namespace {

// Marks an unknown sample. The loops and tables below recognise it by plain equality, so no known
// test value may equal it.
const double U = R2_GRID_UNKNOWN_VALUE;

// Fills row 0 first: entry k becomes column k % xres of row k / xres. The list must hold at least
// xres * yres values, since the loop does not check its length.
R2Grid GridOf(int xres, int yres, const std::vector<double>& values) {
  R2Grid grid(xres, yres);
  for (int k = 0; k < xres * yres; k++) grid.SetGridValue(k, values[k]);
  return grid;
}

std::vector<double> ValuesOf(const R2Grid& grid) {
  return std::vector<double>(grid.GridValues(), grid.GridValues() + grid.NEntries());
}

// Exact comparison that also matches NaN with NaN.
void ExpectValues(const R2Grid& grid, const std::vector<double>& expected, const char* what) {
  std::vector<double> values = ValuesOf(grid);
  // The assertion leaves only this helper, not the calling test. Without it a shorter list would
  // be indexed past its end below.
  ASSERT_EQ(values.size(), expected.size()) << what;
  for (size_t k = 0; k < values.size(); k++) {
    if (std::isnan(expected[k])) {
      EXPECT_TRUE(std::isnan(values[k])) << what << " at " << k;
    } else {
      EXPECT_DOUBLE_EQ(values[k], expected[k]) << what << " at " << k;
    }
  }
}

}  // namespace

TEST(R2Grid, ConstructionAllocatesZeros) {
  R2Grid grid(3, 2);
  EXPECT_EQ(grid.XResolution(), 3);
  EXPECT_EQ(grid.YResolution(), 2);
  EXPECT_EQ(grid.RowSize(), 3);
  EXPECT_EQ(grid.NEntries(), 6);
  for (double v : ValuesOf(grid)) EXPECT_EQ(v, 0);
  EXPECT_TRUE(grid.WorldToGridTransformation().IsIdentity());
  EXPECT_EQ(grid.WorldToGridScaleFactor(), 1);
  R2Grid empty;
  EXPECT_EQ(empty.NEntries(), 0);
  EXPECT_EQ(empty.GridValues(), nullptr);
  grid.SetGridValue(2, 1, 5);
  EXPECT_EQ(grid.GridValue(5), 5);
}

TEST(R2Grid, InvalidSizesGiveAnEmptyGrid) {
  // 70000 fits an int but 70000 * 70000 = 4.9e9 does not, so the size check cannot rely on an int
  // product.
  const int cases[][2] = {{-1, 2}, {2, -1}, {70000, 70000}};
  for (const auto& c : cases) {
    std::string messages;
    R2Grid* grid = nullptr;
    Capturing(
        [&] {
          grid = new R2Grid(c[0], c[1]);
          return 0;
        },
        &messages);
    EXPECT_EQ(grid->NEntries(), 0) << c[0] << " x " << c[1];
    EXPECT_EQ(grid->XResolution(), 0);
    EXPECT_NE(messages.find("invalid size"), std::string::npos) << messages;
    delete grid;
  }
}

TEST(R2Grid, CopiesAreExact) {
  R2Grid grid(3, 2, R2Box(0, 0, 4, 2));
  grid.SetGridValue(1, 1, 7);
  R2Grid copy(grid);
  R2Grid assigned(5, 5);
  assigned = grid;
  for (const R2Grid* other : {&copy, &assigned}) {
    EXPECT_EQ(ValuesOf(*other), ValuesOf(grid));
    EXPECT_EQ(other->XResolution(), 3);
    EXPECT_EQ(other->WorldToGridTransformation().Matrix(),
              grid.WorldToGridTransformation().Matrix());
    EXPECT_EQ(other->WorldToGridScaleFactor(), grid.WorldToGridScaleFactor());
  }
  copy.SetGridValue(0, 9);
  EXPECT_EQ(grid.GridValue(0), 0);
}

TEST(R2Grid, BoxMappingKeepsCellsSquare) {
  // A box twice as wide as high in an 11 x 11 grid: the width sets the scale 10 / 20, and the
  // box is centred vertically.
  R2Grid grid(11, 11, R2Box(0, 0, 20, 10));
  // Eleven samples span 10 intervals. Scale 0.5 turns the box height 10 into 5, which leaves 2.5
  // free below and 2.5 above; hence y runs from 2.5 to 7.5.
  EXPECT_NEAR(grid.WorldToGridScaleFactor(), 0.5, 1e-9);
  R2Point corner = grid.GridPosition(0, 0), far = grid.GridPosition(20, 10);
  EXPECT_DOUBLE_EQ(corner.X(), 0);
  EXPECT_DOUBLE_EQ(corner.Y(), 2.5);
  EXPECT_DOUBLE_EQ(far.X(), 10);
  EXPECT_DOUBLE_EQ(far.Y(), 7.5);
  R2Point back = grid.WorldPosition(grid.GridPosition(3, 4));
  EXPECT_NEAR(back.X(), 3, 1e-12);
  EXPECT_NEAR(back.Y(), 4, 1e-12);
  // Boxes without area and grids without samples leave the mapping alone.
  R2Grid flat(11, 11, R2Box(0, 0, 20, 0));
  EXPECT_TRUE(flat.WorldToGridTransformation().IsIdentity());
}

// Maps the given origin to the grid's centre and the point one radius along the axis to the middle
// of the right edge. World radius 4 onto grid radius 2 makes the scale 0.5, whatever the length of
// the axis.
TEST(R2Grid, DiskMappingTurnsTheAxisToPlusX) {
  // On a 5 x 5 grid the largest centred disk has radius 2 about (2, 2).
  struct Case {
    R2Vector axis;
  } cases[] = {{R2Vector(0, 1)}, {R2Vector(0, -1)}, {R2Vector(-1, 1)}, {R2Vector(3, 0)}};
  for (const Case& c : cases) {
    R2Grid grid(5, 5);
    R2Point origin(1, 2);
    grid.SetWorldToGridTransformation(origin, c.axis, 4.0);
    R2Vector unit = c.axis;
    unit.Normalize();
    R2Point center = grid.GridPosition(origin);
    R2Point tip = grid.GridPosition(origin + 4.0 * unit);
    // The unit axis turned a quarter counter-clockwise, (x, y) to (-y, x); for (0, 1) that is (-1,
    // 0). A mirrored mapping would put this point at (2, 0) instead of (2, 4).
    R2Vector side(-unit.Y(), unit.X());
    R2Point left = grid.GridPosition(origin + 4.0 * side);
    EXPECT_NEAR(center.X(), 2, 1e-12);
    EXPECT_NEAR(center.Y(), 2, 1e-12);
    EXPECT_NEAR(tip.X(), 4, 1e-12) << c.axis.X() << "," << c.axis.Y();
    EXPECT_NEAR(tip.Y(), 2, 1e-12);
    // Counter-clockwise of the axis is +y of the grid: no mirror.
    EXPECT_NEAR(left.X(), 2, 1e-12);
    EXPECT_NEAR(left.Y(), 4, 1e-12);
  }
}

TEST(R2Grid, MappingOfHugeWorldUnitsInverts) {
  // A world box a million times larger than the grid still maps back.
  R2Grid grid(101, 101, R2Box(-1e8, -1e8, 1e8, 1e8));
  // The scale is 100 / 2e8 = 5e-7, so the point lands at (65, 40) and the determinant of the
  // linear part is only 2.5e-13. An inverse that took so small a determinant for zero would fail
  // here.
  R2Point world = grid.WorldPosition(grid.GridPosition(3e7, -2e7));
  EXPECT_NEAR(world.X(), 3e7, 1e-3);
  EXPECT_NEAR(world.Y(), -2e7, 1e-3);
}

TEST(R2Grid, BilinearSamplingSkipsUnknownCorners) {
  R2Grid grid = GridOf(2, 2, {1, 2, 3, U});
  // Each corner weighs 0.25. Dropping the unknown one leaves (1 + 2 + 3) * 0.25 = 1.5, and
  // dividing by the known weight 0.75 gives 2.
  EXPECT_DOUBLE_EQ(grid.GridValue(0.5, 0.5), 2.0);
  // Corner weights 0.75 * 0.25 ... over the three known: (0.375 * 1 + 0.125 * 2 + 0.375 * 3) /
  // 0.875 at (0.25, 0.5).
  EXPECT_DOUBLE_EQ(grid.GridValue(0.25, 0.5), (0.375 + 0.25 + 1.125) / 0.875);
  EXPECT_EQ(grid.GridValue(-0.001, 0.0), 0);
  EXPECT_EQ(grid.GridValue(0.0, 1.001), 0);
  EXPECT_EQ(grid.GridValue((double)NAN, 0.0), 0);
  // The unknown corner alone carries weight at its own position.
  EXPECT_EQ(grid.GridValue(1, 1), U);
  // With no known corner the weights sum to 0, so the unknown value has to be returned instead of
  // a quotient.
  R2Grid unknown = GridOf(2, 2, {U, U, U, U});
  EXPECT_EQ(unknown.GridValue(0.5, 0.5), U);
}

TEST(R2Grid, GaussianSamplingAveragesKnownSamplesInTheWindow) {
  const std::vector<double> v = {4, U, 2, 7, 1, 3, U, 5, 6, 8, 9, U, 2, 2, 1, 3};
  R2Grid grid = GridOf(4, 4, v);
  // sigma 1: the window of 3 samples each way covers the grid.
  double x = 1.3, y = 2.2, sum = 0, weights = 0;
  for (int j = 0; j < 4; j++) {
    for (int i = 0; i < 4; i++) {
      // An unknown sample enters neither sum, so the weights that remain are normalised among
      // themselves.
      if (v[i + 4 * j] == U) continue;
      double w = std::exp(-((x - i) * (x - i) + (y - j) * (y - j)) / 2);
      sum += w * v[i + 4 * j];
      weights += w;
    }
  }
  EXPECT_NEAR(grid.GridValue(x, y, 1.0), sum / weights, 1e-12);
  // sigma 0.3: r = 1, rows trunc(y - 0.5) ... trunc(y + 1.5) = 1 ... 3, columns 0 ... 2.
  sum = weights = 0;
  // The divisor is 2 * 0.3 * 0.3 = 0.18 and the columns run from trunc(0.8) to trunc(2.8). Sample
  // (3, 3), just outside, would weigh about 3e-9, which the tolerance of 1e-12 would show.
  for (int j = 1; j <= 3; j++) {
    for (int i = 0; i <= 2; i++) {
      if (v[i + 4 * j] == U) continue;
      double w = std::exp(-((x - i) * (x - i) + (y - j) * (y - j)) / 0.18);
      sum += w * v[i + 4 * j];
      weights += w;
    }
  }
  EXPECT_NEAR(grid.GridValue(x, y, 0.3), sum / weights, 1e-12);
  EXPECT_EQ(grid.GridValue(4.5, 0, 1.0), 0);
  EXPECT_EQ(GridOf(2, 1, {U, U}).GridValue(0.5, 0, 1.0), U);
  // Sigmas without a window are defined too.
  EXPECT_EQ(grid.GridValue(x, y, -1.0), U);
  EXPECT_EQ(grid.GridValue(x, y, NAN), U);
  // The square of 1e300 overflows to infinity and no int holds such a window radius, so only a
  // finite result is asked for.
  EXPECT_TRUE(std::isfinite(grid.GridValue(x, y, 1e300)));
}

TEST(R2Grid, StatisticsSkipUnknownSamples) {
  R2Grid grid = GridOf(3, 2, {3, U, 1, 0, 2, 5});
  // Counts the known samples other than 0: five are known and one of them is 0.
  EXPECT_EQ(grid.Cardinality(), 4);
  EXPECT_EQ(grid.Range(), RNInterval(0, 5));
  // Known values 3, 1, 0, 2, 5 sorted: 0 1 2 3 5, position 2.
  EXPECT_EQ(grid.Median(), 2);
  // An even count is not averaged: sorted 1 2 3 5, position 4 / 2 = 2, gives 3.
  EXPECT_EQ(GridOf(4, 1, {3, 1, 2, 5}).Median(), 3);
  EXPECT_EQ(GridOf(2, 1, {U, U}).Median(), U);
  EXPECT_EQ(R2Grid().Median(), 0);
  EXPECT_EQ(GridOf(3, 1, {NAN, 1, 2}).Median(), 2);
  // With nothing known the low end stays above the high end, an inverted and so empty interval.
  EXPECT_EQ(GridOf(2, 1, {U, U}).Range(),
            RNInterval(3.4028234663852886e38, -3.4028234663852886e38));
  // The samples are added with their signs: -4 + 1 = -3.
  EXPECT_EQ(GridOf(2, 1, {-4, 1}).L1Norm(), -3);
  EXPECT_DOUBLE_EQ(grid.L2Norm(), std::sqrt(9 + 1 + 4 + 25));
  R2Grid other = GridOf(3, 2, {1, 1, U, 2, 2, 2});
  // Indices 0, 3, 4, 5 are known in both.
  EXPECT_EQ(grid.Dot(other), 3 + 0 + 4 + 10);
  EXPECT_EQ(grid.L1Distance(other), 2 + 2 + 0 + 3);
  EXPECT_EQ(grid.L2DistanceSquared(other), 4 + 4 + 0 + 9);
}

TEST(R2Grid, ArithmeticLeavesUnknownSamplesUnknown) {
  const std::vector<double> a = {2, U, 0, -2};
  const R2Grid b = GridOf(4, 1, {1, 5, U, 0});
  const double inf = RN_INFINITY, r8 = std::sqrt(8.0);
  // Each row applies one operation to a fresh copy of a. A sample equal to the threshold counts as
  // low, so 0 against 0 gives 10; a sample whose threshold is unknown stays as it is. Invert
  // leaves 0 at 0, a divisor as small as 1e-7 leaves the grid unchanged, and an unknown sample in
  // the second grid makes sums, products and quotients unknown.
  struct Case {
    const char* name;
    void (*operation)(R2Grid* grid, const R2Grid& b);
    std::vector<double> expected;
  } cases[] = {
      {"clear", [](R2Grid* g, const R2Grid&) { g->Clear(4); }, {4, U, 4, 4}},
      {"abs", [](R2Grid* g, const R2Grid&) { g->Abs(); }, {2, U, 0, 2}},
      {"negate", [](R2Grid* g, const R2Grid&) { g->Negate(); }, {-2, U, 0, 2}},
      {"square", [](R2Grid* g, const R2Grid&) { g->Square(); }, {4, U, 0, 4}},
      {"sqrt", [](R2Grid* g, const R2Grid&) { g->Sqrt(); }, {std::sqrt(2.0), U, 0, NAN}},
      {"pow", [](R2Grid* g, const R2Grid&) { g->Pow(3); }, {8, U, 0, -8}},
      {"invert", [](R2Grid* g, const R2Grid&) { g->Invert(); }, {0.5, U, 0, -0.5}},
      {"add", [](R2Grid* g, const R2Grid&) { g->Add(5); }, {7, U, 5, 3}},
      {"subtract", [](R2Grid* g, const R2Grid&) { g->Subtract(1); }, {1, U, -1, -3}},
      {"multiply", [](R2Grid* g, const R2Grid&) { g->Multiply(-3); }, {-6, U, 0, 6}},
      {"divide", [](R2Grid* g, const R2Grid&) { g->Divide(4); }, {0.5, U, 0, -0.5}},
      {"divide by 0", [](R2Grid* g, const R2Grid&) { g->Divide(1e-7); }, {2, U, 0, -2}},
      {"add grid", [](R2Grid* g, const R2Grid& o) { g->Add(o); }, {3, U, U, -2}},
      {"subtract grid", [](R2Grid* g, const R2Grid& o) { g->Subtract(o); }, {1, U, U, -2}},
      {"multiply grid", [](R2Grid* g, const R2Grid& o) { g->Multiply(o); }, {2, U, U, 0}},
      {"divide grid", [](R2Grid* g, const R2Grid& o) { g->Divide(o); }, {2, U, U, -inf}},
      {"mask", [](R2Grid* g, const R2Grid& o) { g->Mask(o); }, {2, U, U, 0}},
      {"substitute", [](R2Grid* g, const R2Grid&) { g->Substitute(U, 0); }, {2, 0, 0, -2}},
      {"threshold", [](R2Grid* g, const R2Grid&) { g->Threshold(0, 10, 20); }, {20, U, 10, 10}},
      {"threshold keeping high",
       [](R2Grid* g, const R2Grid&) { g->Threshold(0, 10, R2_GRID_KEEP_VALUE); },
       {2, U, 10, 10}},
      {"threshold grid",
       [](R2Grid* g, const R2Grid& o) { g->Threshold(o, 10, 20); },
       {20, U, 0, 10}},
      {"normalize", [](R2Grid* g, const R2Grid&) { g->Normalize(); }, {2 / r8, U, 0, -2 / r8}},
  };
  for (const Case& c : cases) {
    R2Grid grid = GridOf(4, 1, a);
    c.operation(&grid, b);
    ExpectValues(grid, c.expected, c.name);
  }
}

TEST(R2Grid, DivisionByZeroSamplesGivesSignedInfinity) {
  R2Grid grid = GridOf(3, 1, {2, -2, 0});
  // A nonzero sample over 0 takes the sign of the numerator, while 0 over 0 stays 0 instead of
  // NaN.
  grid.Divide(GridOf(3, 1, {0, 0, 0}));
  ExpectValues(grid, {RN_INFINITY, -RN_INFINITY, 0}, "divide");
  // Mask also reaches the unknown samples of this grid.
  R2Grid masked = GridOf(3, 1, {U, U, 1});
  // A mask of 0 writes 0 even over an unknown sample, a mask of 1 keeps the sample, and an unknown
  // mask makes it unknown.
  masked.Mask(GridOf(3, 1, {0, 1, U}));
  ExpectValues(masked, {0, U, U}, "mask");
}

TEST(R2Grid, TwoGridOperationsRefuseOtherSizes) {
  // The other grid's values would otherwise be read past their end.
  R2Grid big = GridOf(3, 1, {1, 2, 3}), small(1, 1);
  std::string messages;
  Capturing(
      [&] {
        big.Add(small);
        big.Divide(small);
        big.Mask(small);
        big.Threshold(small, 0, 1);
        return (int)big.Dot(small);
      },
      &messages);
  EXPECT_NE(messages.find("needs grids of the same size (3 and 1)"), std::string::npos) << messages;
  ExpectValues(big, {1, 2, 3}, "unchanged");
}

TEST(R2Grid, ResampleSamplesTheOldGridBilinearly) {
  // v = i + 10 j is reproduced exactly by bilinear sampling.
  R2Grid grid = GridOf(3, 3, {0, 1, 2, 10, 11, 12, 20, 21, 22});
  grid.SetWorldToGridTransformation(R2Box(0, 0, 1, 1));
  R3Matrix mapping = grid.WorldToGridTransformation().Matrix();
  ASSERT_EQ(grid.Resample(5, 4), 1);
  EXPECT_EQ(grid.XResolution(), 5);
  EXPECT_EQ(grid.YResolution(), 4);
  for (int j = 0; j < 4; j++) {
    for (int i = 0; i < 5; i++)
      EXPECT_NEAR(grid.GridValue(i, j), 0.5 * i + 10 * (2.0 / 3) * j, 1e-12);
  }
  // New column i reads old position i * 2 / 4 and new row j reads j * 2 / 3. If rounding put the
  // last one just above 2, it would count as outside and give 0 instead of 22.
  EXPECT_EQ(grid.GridValue(4, 3), 22) << "last column and row sample exactly";
  EXPECT_EQ(grid.WorldToGridTransformation().Matrix(), mapping);
  ASSERT_EQ(grid.Resample(1, 1), 1);
  EXPECT_EQ(grid.GridValue(0), 22);
  // A zero in one direction succeeds and empties the grid, yet the other resolution is kept.
  ASSERT_EQ(grid.Resample(0, 4), 1);
  EXPECT_EQ(grid.NEntries(), 0);
  EXPECT_EQ(grid.YResolution(), 4);
  std::string messages;
  R2Grid kept = GridOf(2, 1, {1, 2});
  // The product of -2 and -3 is a plausible 6, so each size needs its own sign check.
  EXPECT_EQ(Capturing([&] { return kept.Resample(-2, -3); }, &messages), 0);
  EXPECT_EQ(Capturing([&] { return kept.Resample(70000, 70000); }, &messages), 0);
  ExpectValues(kept, {1, 2}, "unchanged");
}

TEST(R2Grid, PrintWritesARowPerLine) {
  std::string path = TempPath("print.txt");
  FILE* fp = fopen(path.c_str(), "w");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(GridOf(2, 2, {1, 2.5, U, 4}).Print(fp), 4);
  // Closing flushes the stream's buffer; reading the file back earlier could find it empty or cut.
  fclose(fp);
  EXPECT_EQ(ReadBytes(path), "1 2.5 \n-321 4 \n");
  remove(path.c_str());
}
