/*
 * Tests the in-place filters of R2Grid in three ways: against slow sample-by-sample definitions on
 * random grids, against small cases worked by hand, and by asking that arguments with no usable
 * width or radius leave the grid bit for bit as it was. Because a filter overwrites its grid, a
 * test that compares with a definition copies the input first, runs the namespace reference on the
 * copy and the filter on the original, then hands both to ExpectNear. Unknown samples hold an
 * ordinary number, so they go through the same comparisons and show whether a filter keeps, makes
 * or fills them. Random inputs come from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "planar/R2Grid.h"
#include "tests/planar/R2GridFixtures.h"

using planar_test::ExpectValues;
using planar_test::FromFunction;
using planar_test::FromValues;
using planar_test::SameBits;

namespace {

// Tests compare this with ==, so a filter has to write exactly this value for an unknown sample.
// The last case of PointSymmetryOfHandWorkedWindows also relies on its number, written there as
// 321 with the sign taken out.
const double U = R2_GRID_UNKNOWN_VALUE;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

bool Known(double v) { return R2Grid::IsKnown(v); }

// Values in [-5, 5] with unknown samples of the given share.
R2Grid RandomGrid(int xres, int yres, double unknown, unsigned seed) {
  // The first draw decides whether a sample is unknown and a second one, made only for known
  // samples, gives its value. A different share therefore changes the later values as well, even
  // with the same seed. A share of 0 gives no unknown samples, since no draw lies below 0.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  return FromFunction(xres, yres, [&](int, int) { return u(rng) < unknown ? U : 10 * u(rng) - 5; });
}

// The tolerance is absolute for expected values up to 1 in size and relative above that; a
// relative of 0 demands equal values. A failed ASSERT leaves only this helper, so the calling test
// goes on with its next case.
void ExpectNear(const R2Grid& grid, const R2Grid& expected, double relative, const char* what) {
  ASSERT_EQ(grid.NEntries(), expected.NEntries());
  for (int k = 0; k < grid.NEntries(); k++) {
    double e = expected.GridValue(k);
    ASSERT_NEAR(grid.GridValue(k), e, relative * std::max(1.0, std::fabs(e)))
        << what << ": sample " << k;
  }
}

// The definitions, sample by sample.
namespace reference {

// One pass of the blur along one axis: the known samples of the line average the known
// samples within r of them, weighted exp(-t^2 / (2 sigma^2)).
void BlurAxis(R2Grid& grid, double sigma, int axis) {
  // Sums read the copy, so samples already averaged in this pass don't feed into later ones.
  const R2Grid copy(grid);
  // The reach is 3 sigma rounded to the nearest sample: sigma 0.1 gives 0, so each sample sees
  // only itself, 0.4 gives 1, 2.5 gives 8 and 7 gives 21, more than the 17 rows of the test grid.
  int r = (int)(3 * sigma + 0.5), n = grid.Resolution(axis);
  for (int j = 0; j < grid.YResolution(); j++) {
    for (int i = 0; i < grid.XResolution(); i++) {
      if (!Known(copy.GridValue(i, j))) continue;
      int at = axis == 0 ? i : j;
      double sum = 0, weight = 0;
      // Both ends are cut to the line, so near a border the window becomes lopsided and no index
      // leaves the grid.
      for (int t = -std::min(r, at); t <= std::min(r, n - 1 - at); t++) {
        double v = axis == 0 ? copy.GridValue(i + t, j) : copy.GridValue(i, j + t);
        if (!Known(v)) continue;
        double k = std::exp(-(double)t * t / (2 * sigma * sigma));
        sum += k * v;
        weight += k;
      }
      // The sample itself is known and adds exp(0) = 1, so the weight is at least 1. Dividing by
      // the weight actually gathered makes up for unknown neighbours and cut windows.
      grid.SetGridValue(i, j, sum / weight);
    }
  }
}

// The order of the passes matters: each one divides by its own line's weights, so with unknown
// samples x then y can differ from y then x.
void Blur(R2Grid& grid, double sigma) {
  BlurAxis(grid, sigma, 0);
  BlurAxis(grid, sigma, 1);
}

// The known values of the disk of the radius around (i, j).
std::vector<double> Disk(const R2Grid& grid, int i, int j, double radius) {
  std::vector<double> found;
  // Offsets are whole numbers, so cutting the radius down loses none that lie in the disk. Radius
  // 1.7 scans the 3 x 3 window and keeps its corners, as 2 <= 2.89; radius 2.5 scans 5 x 5 and
  // drops the corners, as 8 > 6.25. The radius must fit an int, so an infinite one can't be passed
  // here.
  int r = (int)radius;
  for (int dy = -r; dy <= r; dy++)
    for (int dx = -r; dx <= r; dx++)
      if (dx * dx + dy * dy <= radius * radius && grid.IsInside(i + dx, j + dy) &&
          Known(grid.GridValue(i + dx, j + dy)))
        found.push_back(grid.GridValue(i + dx, j + dy));
  return found;
}

void Percentile(R2Grid& grid, double radius, double fraction) {
  const R2Grid copy(grid);
  for (int j = 0; j < grid.YResolution(); j++) {
    for (int i = 0; i < grid.XResolution(); i++) {
      if (!Known(copy.GridValue(i, j))) continue;
      std::vector<double> v = Disk(copy, i, j, radius);
      std::sort(v.begin(), v.end());
      // The index is the count times the fraction, cut down and held within the list: of 5 values,
      // 0.5 picks index 2 and 1 gives 5, which is held to 4. The list is never empty, because the
      // known centre is in its own disk.
      int k = std::max(0, std::min((int)v.size() - 1, (int)(v.size() * fraction)));
      grid.SetGridValue(i, j, v[k]);
    }
  }
}

void Bilateral(R2Grid& grid, double sigma_space, double sigma_value) {
  const R2Grid copy(grid);
  // Unlike the blur's reach, this one is cut down after adding 1: sigma 0.5 gives 2 and 1.3 gives
  // 4.
  int w = (int)(3 * sigma_space + 1);
  for (int j = 0; j < grid.YResolution(); j++) {
    for (int i = 0; i < grid.XResolution(); i++) {
      double g = copy.GridValue(i, j);
      if (!Known(g)) continue;
      double sum = 0, weight = 0;
      for (int dy = -w; dy <= w; dy++) {
        for (int dx = -w; dx <= w; dx++) {
          if (dx * dx + dy * dy > w * w || !grid.IsInside(i + dx, j + dy)) continue;
          double e = copy.GridValue(i + dx, j + dy);
          if (!Known(e)) continue;
          double ws = std::exp(-(dx * dx + dy * dy) / (2 * sigma_space * sigma_space));
          // The difference is taken from the centre's value before filtering, so a neighbour
          // counts less the further its value is from g, however near it lies.
          double wv = std::exp(-(g - e) * (g - e) / (2 * sigma_value * sigma_value));
          sum += e * ws * wv;
          weight += ws * wv;
        }
      }
      grid.SetGridValue(i, j, weight != 0 ? sum / weight : U);
    }
  }
}

}  // namespace reference

}  // namespace

TEST(R2GridFilters, BlurMatchesTheDefinition) {
  unsigned seed = 1;
  for (double sigma : {0.1, 0.4, 1.0, 2.5, 7.0}) {
    for (double unknown : {0.0, 0.25}) {
      R2Grid grid = RandomGrid(23, 17, unknown, seed++);
      R2Grid expected(grid);
      reference::Blur(expected, sigma);
      ASSERT_TRUE(grid.Blur(sigma));
      ExpectNear(grid, expected, 1e-14, "blur");
    }
  }
}

TEST(R2GridFilters, BlurAveragesOnlyKnownNeighbours) {
  R2Grid grid = FromValues(3, 1, {1, U, 3});
  ASSERT_TRUE(grid.Blur(1));
  // The two known samples are 2 apart, which with sigma 1 weighs exp(-4 / 2). The unknown one
  // between them adds neither value nor weight, and the pass along y sees single samples and
  // changes nothing.
  const double k2 = std::exp(-2.0);
  ExpectValues(grid, {(1 + 3 * k2) / (1 + k2), U, (3 + k2) / (1 + k2)}, "row", 1e-15);

  // A constant stays constant, also at the borders and next to unknown samples.
  R2Grid constant = RandomGrid(12, 9, 0.3, 5);
  for (int k = 0; k < constant.NEntries(); k++)
    if (Known(constant.GridValue(k))) constant.SetGridValue(k, 2.5);
  R2Grid before(constant);
  ASSERT_TRUE(constant.Blur(1.7));
  ExpectNear(constant, before, 1e-15, "constant");
}

TEST(R2GridFilters, BlurPreservesTheSumAwayFromBorders) {
  // sigma 1.5 reaches r = 5 samples: spikes 2r from every border spread all their mass over
  // samples with whole windows.
  R2Grid grid(40, 36);
  const int spikes[][2] = {{10, 10}, {29, 25}, {17, 19}, {20, 12}};
  for (const auto& s : spikes) grid.SetGridValue(s[0], s[1], 7 + s[0]);
  double sum = grid.L1Norm();
  ASSERT_TRUE(grid.Blur(1.5));
  // The spikes are positive and the rest of the grid is 0, so the norm is the plain sum, 17 + 36 +
  // 24 + 27 = 104.
  EXPECT_NEAR(grid.L1Norm(), sum, 1e-12 * sum);
  // A blur that did nothing would also keep the sum, so the spike of 17 must have dropped.
  EXPECT_LT(grid.GridValue(10, 10), 17);
}

TEST(R2GridFilters, WidthsThatAreNotPositiveAndFiniteLeaveTheGrid) {
  const R2Grid input = RandomGrid(7, 6, 0.2, 3);
  for (double sigma : {0.0, -1.0, kNaN, kInf, -kInf}) {
    R2Grid grid(input);
    EXPECT_TRUE(grid.Blur(sigma));
    EXPECT_TRUE(SameBits(grid, input)) << "blur " << sigma;
  }
  // A value width of -1 is left out because it asks for the default width, a hundredth of the
  // range of the values, as BilateralMatchesTheDefinitionAndKeepsASharpStep uses it. Other
  // negative widths leave the grid alone.
  const double pairs[][2] = {{0, 1},   {-1, 1}, {kNaN, 1}, {kInf, 1}, {1, 0},
                             {1, -.5}, {1, -2}, {1, kNaN}, {1, kInf}};
  for (const auto& p : pairs) {
    R2Grid grid(input);
    EXPECT_TRUE(grid.BilateralFilter(p[0], p[1]));
    EXPECT_TRUE(SameBits(grid, input)) << "bilateral " << p[0] << " " << p[1];
  }
  // The default value width of a grid of one value is 0, which would divide 0 by 0.
  R2Grid flat(5, 5);
  flat.Clear(4);
  flat.SetGridValue(2, U);
  R2Grid before(flat);
  EXPECT_TRUE(flat.BilateralFilter(1, -1));
  EXPECT_TRUE(SameBits(flat, before));
}

TEST(R2GridFilters, ConvolveIsACorrelationWithAnUnknownBorder) {
  // v(i, j) = 1 + i + 4 j; at (1, 1): 1*1 + 2*2 - 1*6 + 3*9 + 1*11 = 37, and each step adds
  // the filter's sum (6) along x and four times it along y.
  const double filter[3][3] = {{1, 2, 0}, {0, -1, 0}, {3, 0, 1}};
  R2Grid grid = FromFunction(4, 4, [](int i, int j) { return 1.0 + i + 4 * j; });
  ASSERT_TRUE(grid.Convolve(filter));
  ExpectValues(grid, {U, U, U, U, U, 37, 43, U, U, 61, 67, U, U, U, U, U}, "correlation");

  // A sample next to an unknown one becomes unknown.
  R2Grid holed(6, 6);
  holed.Clear(1);
  holed.SetGridValue(1, 1, U);
  ASSERT_TRUE(holed.Convolve(filter));
  // The window of (2, 2) has the hole at its corner, under the coefficient 1. The windows of (3,
  // 2) and (3, 3) start at column 2 and miss it, leaving the filter's sum.
  EXPECT_EQ(holed.GridValue(2, 2), U);
  EXPECT_EQ(holed.GridValue(3, 2), 6);
  EXPECT_EQ(holed.GridValue(3, 3), 6);
}

TEST(R2GridFilters, FixedFiltersOfPolynomials) {
  // Each polynomial is chosen so that the filter gives one value at every sample it can compute,
  // so a single number covers the whole inside. The magnitude and angle cases follow from the two
  // gradients above them: 16^2 + 24^2 = 832 and 24 / 16 = 1.5. A Hessian applies two gradients in
  // turn, and each one loses a ring of samples, hence its border of 2.
  struct Case {
    const char* name;
    std::function<double(int, int)> f;
    std::function<int(R2Grid&)> filter;
    double inside;  // the value wherever the filter reaches no unknown sample
    int border;     // samples from the edge that are unknown
  } cases[] = {
      {"Laplacian of a constant", [](int, int) { return 3.0; },
       [](R2Grid& g) { return g.Laplacian(); }, 0, 1},
      // 8 i^2 - 3 (i - 1)^2 - 3 (i + 1)^2 - 2 i^2
      {"Laplacian of i^2", [](int i, int) { return (double)i * i; },
       [](R2Grid& g) { return g.Laplacian(); }, -6, 1},
      // (v(i + 1) - v(i - 1)) (1 + 2 + 1)
      {"x gradient of 2i + 3j", [](int i, int j) { return 2.0 * i + 3 * j; },
       [](R2Grid& g) { return g.Gradient(0); }, 16, 1},
      {"y gradient of 2i + 3j", [](int i, int j) { return 2.0 * i + 3 * j; },
       [](R2Grid& g) { return g.Gradient(1); }, 24, 1},
      {"gradient magnitude of 2i + 3j", [](int i, int j) { return 2.0 * i + 3 * j; },
       [](R2Grid& g) { return g.GradientMagnitude(); }, std::sqrt(832.0), 1},
      {"gradient angle of 2i + 3j", [](int i, int j) { return 2.0 * i + 3 * j; },
       [](R2Grid& g) { return g.GradientAngle(); }, std::atan(1.5), 1},
      {"gradient angle of a constant", [](int, int) { return 1.0; },
       [](R2Grid& g) { return g.GradientAngle(); }, RN_PI_OVER_TWO, 1},
      // x gradient 16 i, then 4 (16 (i + 1) - 16 (i - 1))
      {"xx Hessian of i^2 + j^2", [](int i, int j) { return (double)i * i + j * j; },
       [](R2Grid& g) { return g.Hessian(0, 0); }, 128, 2},
      // x gradient 8 j, then 4 (8 (j + 1) - 8 (j - 1))
      {"xy Hessian of ij", [](int i, int j) { return (double)i * j; },
       [](R2Grid& g) { return g.Hessian(0, 1); }, 64, 2},
  };
  for (const Case& c : cases) {
    R2Grid grid = FromFunction(8, 7, c.f);
    ASSERT_TRUE(c.filter(grid)) << c.name;
    for (int j = 0; j < 7; j++) {
      for (int i = 0; i < 8; i++) {
        // The distance to the nearest of the four sides of the 8 x 7 grid; a border of 2 leaves
        // columns 2 to 5 and rows 2 to 4.
        bool edge = std::min(std::min(i, 7 - i), std::min(j, 6 - j)) < c.border;
        if (edge)
          EXPECT_EQ(grid.GridValue(i, j), U) << c.name << " at " << i << ", " << j;
        else
          EXPECT_NEAR(grid.GridValue(i, j), c.inside, 1e-12) << c.name << " at " << i << ", " << j;
      }
    }
  }
}

TEST(R2GridFiltersDeathTest, GradientOfAnotherDimensionAborts) {
  R2Grid grid(4, 4);
  // The call runs in a child process, so its abort doesn't end the test program.
  EXPECT_DEATH(grid.Gradient(2), "Invalid dimension");
  EXPECT_DEATH(grid.Hessian(0, -1), "Invalid dimension");
}

TEST(R2GridFilters, PercentileOfThePlusShapedDisk) {
  // The corners of the 3 x 3 window lie outside the disk of radius 1.
  R2Grid grid = FromValues(3, 3, {-9, 20, -9, 10, 50, 40, -9, 30, -9});
  // The disk holds 10, 20, 30, 40 and 50. Fraction 0.2 gives index 1, hence 20, while fractions
  // below 0 or above 1 end at the lowest or highest value. If a corner were counted, fraction 0
  // would return -9.
  struct Case {
    double fraction, centre;
  } cases[] = {{0.5, 30}, {0, 10}, {1, 50}, {-3, 10}, {0.2, 20}, {kInf, 50}};
  for (const Case& c : cases) {
    R2Grid g(grid);
    ASSERT_TRUE(g.PercentileFilter(1, c.fraction));
    EXPECT_EQ(g.GridValue(1, 1), c.centre) << c.fraction;
  }
}

TEST(R2GridFilters, PercentileMatchesTheDefinition) {
  unsigned seed = 7;
  for (double radius : {0.0, 1.0, 1.7, 2.5, 30.0}) {
    for (double fraction : {0.0, 0.3, 0.5, 1.0}) {
      R2Grid grid = RandomGrid(13, 11, 0.2, seed++);
      R2Grid expected(grid);
      reference::Percentile(expected, radius, fraction);
      ASSERT_TRUE(grid.PercentileFilter(radius, fraction));
      // A percentile is one of the input values and not a computed one, so the match has to be
      // exact.
      ExpectNear(grid, expected, 0, "percentile");
    }
  }
  // A disk beyond every grid, also an infinite one, holds every known sample.
  R2Grid everything = RandomGrid(9, 8, 0.2, 3), top(everything);
  ASSERT_TRUE(top.PercentileFilter(kInf, 1));
  const double highest = everything.Range().Max();
  for (int k = 0; k < top.NEntries(); k++)
    EXPECT_EQ(top.GridValue(k), Known(everything.GridValue(k)) ? highest : U);

  // NaN sorts after every number instead of breaking the order.
  R2Grid nan = FromValues(3, 1, {kNaN, 1, 2});
  // NaN counts as a known value here. The window of sample 1 holds all three values, that of
  // sample 2 only 1 and 2.
  ASSERT_TRUE(nan.PercentileFilter(1, 0));
  EXPECT_EQ(nan.GridValue(1), 1);
  EXPECT_EQ(nan.GridValue(2), 1);
  nan = FromValues(3, 1, {kNaN, 1, 2});
  ASSERT_TRUE(nan.PercentileFilter(1, 1));
  EXPECT_TRUE(std::isnan(nan.GridValue(1)));
  EXPECT_EQ(nan.GridValue(2), 2);
}

TEST(R2GridFilters, MaskNonMaximaAndMinima) {
  R2Grid maxima = FromValues(6, 1, {1, 3, 2, 5, 4, U});
  ASSERT_TRUE(maxima.MaskNonMaxima(1));
  ExpectValues(maxima, {0, 3, 0, 5, 0, U}, "maxima");
  // The last 4 stays a minimum because its unknown neighbour is skipped; taken as a number, that
  // neighbour would be lower. Samples that are no extremum become 0.
  R2Grid minima = FromValues(6, 1, {1, 3, 2, 5, 4, U});
  ASSERT_TRUE(minima.MaskNonMinima(1));
  ExpectValues(minima, {1, 0, 2, 0, 4, U}, "minima");

  const R2Grid input = RandomGrid(6, 5, 0.2, 9);
  for (double radius : {-1.0, kNaN}) {
    R2Grid a(input), b(input), c(input);
    EXPECT_TRUE(a.PercentileFilter(radius, 0.5));
    EXPECT_TRUE(b.MaskNonMaxima(radius));
    EXPECT_TRUE(c.MaskNonMinima(radius));
    EXPECT_TRUE(SameBits(a, input) && SameBits(b, input) && SameBits(c, input)) << radius;
  }
}

TEST(R2GridFilters, BilateralMatchesTheDefinitionAndKeepsASharpStep) {
  unsigned seed = 13;
  for (double sigma_space : {0.5, 1.3}) {
    for (double sigma_value : {0.5, 2.0, -1.0}) {
      R2Grid grid = RandomGrid(14, 12, 0.2, seed++);
      R2Grid expected(grid);
      // The default width comes from the values before filtering, so it has to be worked out
      // before the filter runs on the grid.
      double value = sigma_value == -1 ? 0.01 * grid.Range().Diameter() : sigma_value;
      reference::Bilateral(expected, sigma_space, value);
      ASSERT_TRUE(grid.BilateralFilter(sigma_space, sigma_value));
      ExpectNear(grid, expected, 1e-12, "bilateral");
    }
  }
  // With widths beyond the grid every known sample weighs about the same: the mean.
  R2Grid wide = RandomGrid(9, 8, 0.2, 4), mean(wide);
  // The square of 1e200 overflows to infinity, so every distance weighs exp(0) = 1. Values differ
  // by at most 10, so the value weight stays within 100 / 2e12 = 5e-11 of 1.
  ASSERT_TRUE(wide.BilateralFilter(1e200, 1e6));
  int known = 0;
  for (int k = 0; k < mean.NEntries(); k++) known += Known(mean.GridValue(k));
  // The values lie on both sides of 0, so this is the mean only because L1Norm adds the known
  // samples with their signs.
  const double average = mean.L1Norm() / known;
  for (int k = 0; k < wide.NEntries(); k++) {
    if (Known(mean.GridValue(k))) {
      EXPECT_NEAR(wide.GridValue(k), average, 1e-9) << k;
    }
  }

  // exp(-1 / (2 * 0.01^2)) is 0: the two sides do not see each other.
  R2Grid step = FromValues(4, 1, {0, 0, 1, 1});
  ASSERT_TRUE(step.BilateralFilter(1, 0.01));
  ExpectValues(step, {0, 0, 1, 1}, "step");
}

TEST(R2GridFilters, PointSymmetryOfHandWorkedWindows) {
  // Centre of (1, 2, 3): S = 2 (3 + 4 + 3) = 20, T = 10 + 8 + 10 = 28; the ends have windows
  // of one sample.
  R2Grid row = FromValues(3, 1, {1, 2, 3});
  ASSERT_TRUE(row.PointSymmetryTransform(0));
  ExpectValues(row, {1, 20.0 / 28, 1}, "row", 1e-15);

  // Equal values face each other across (4, 3), so each pair adds as much to S as to T and the
  // quotient is 1. In the odd grid below, facing values are opposite and it is -1.
  R2Grid even =
      FromFunction(9, 7, [](int i, int j) { return (i - 4.0) * (i - 4) + (j - 3) * (j - 3); });
  ASSERT_TRUE(even.PointSymmetryTransform(0));
  EXPECT_NEAR(even.GridValue(4, 3), 1, 1e-15);
  R2Grid odd = FromFunction(9, 7, [](int i, int j) { return (i - 4.0) + 2 * (j - 3); });
  ASSERT_TRUE(odd.PointSymmetryTransform(2));
  EXPECT_NEAR(odd.GridValue(4, 3), -1, 1e-15);
  // Here S and T are both 0, so the quotient has no value of its own.
  R2Grid zeros(5, 5);
  ASSERT_TRUE(zeros.PointSymmetryTransform(0));
  EXPECT_EQ(zeros.Cardinality(), 0);

  // The unknown value takes part like any other: 2 (-321) 5 twice over 2 (321^2 + 5^2).
  R2Grid unknown = FromValues(3, 1, {U, 0, 5});
  ASSERT_TRUE(unknown.PointSymmetryTransform(0));
  EXPECT_NEAR(unknown.GridValue(1), -4.0 * 321 * 5 / (2.0 * (321 * 321 + 25)), 1e-15);
}

TEST(R2GridFilters, FillHolesLayerByLayer) {
  R2Grid single(3, 3);
  single.Clear(1);
  single.SetGridValue(1, 1, U);
  ASSERT_TRUE(single.FillHoles());
  EXPECT_NEAR(single.GridValue(1, 1), 1, 1e-15);

  // Samples 1 and 3 are queued first (by 0 and 4) and filled from the known ends only; then
  // sample 2, queued by sample 1, from both ends and both filled samples. A stack would fill 2
  // before 3.
  const double w1 = std::exp(-1 / 4.5), w2 = std::exp(-4 / 4.5);
  R2Grid row = FromValues(5, 1, {0, U, U, U, 10});
  ASSERT_TRUE(row.FillHoles());
  // Sample 3 has 10 beside it and, two samples away, sample 1, already filled with 0: that is
  // where w2 in the divisor comes from. With w1 = 0.801 and w2 = 0.411 this gives 6.61, and v2
  // becomes 3.88. The end three samples away takes no part, or v1 wouldn't be 0.
  const double v1 = 0, v3 = 10 * w1 / (w1 + w2);
  const double v2 = (0 * w2 + v1 * w1 + v3 * w1 + 10 * w2) / (2 * w1 + 2 * w2);
  ExpectValues(row, {0, v1, v2, v3, 10}, "row", 1e-14);

  // Nothing known, or only through a sample holding the queue's mark: nothing to fill from.
  R2Grid none(3, 2);
  none.Clear(U);
  ASSERT_TRUE(none.FillHoles());
  // A range that no known sample has narrowed still has the largest float as its minimum; one
  // filled sample would lower it.
  EXPECT_EQ(none.Range().Min(), 3.4028234663852886e38);
  R2Grid marked = FromValues(3, 1, {U, -46573822.0, 5});
  ASSERT_TRUE(marked.FillHoles());
  ExpectValues(marked, {U, -46573822.0, 5}, "marked");
}

TEST(R2GridFilters, UnknownSamplesStayUnknown) {
  // FillHoles and PointSymmetryTransform are not in the table, because they give unknown samples a
  // value.
  struct Case {
    const char* name;
    std::function<int(R2Grid&)> run;
  } cases[] = {
      {"Blur", [](R2Grid& g) { return g.Blur(1.5); }},
      {"Erode", [](R2Grid& g) { return g.Erode(1); }},
      {"Dilate", [](R2Grid& g) { return g.Dilate(1); }},
      {"Laplacian", [](R2Grid& g) { return g.Laplacian(); }},
      {"Gradient", [](R2Grid& g) { return g.Gradient(0); }},
      {"Hessian", [](R2Grid& g) { return g.Hessian(1, 0); }},
      {"GradientMagnitude", [](R2Grid& g) { return g.GradientMagnitude(); }},
      {"GradientAngle", [](R2Grid& g) { return g.GradientAngle(); }},
      {"PercentileFilter", [](R2Grid& g) { return g.PercentileFilter(2, 0.5); }},
      {"MaskNonMaxima", [](R2Grid& g) { return g.MaskNonMaxima(1.5); }},
      {"MaskNonMinima", [](R2Grid& g) { return g.MaskNonMinima(1.5); }},
      {"BilateralFilter", [](R2Grid& g) { return g.BilateralFilter(1, 1); }},
      {"ConnectedComponentFilter",
       [](R2Grid& g) { return g.ConnectedComponentFilter(0, 3, 10, 7, 8, 9); }},
      {"ConnectedComponentSizeFilter", [](R2Grid& g) { return g.ConnectedComponentSizeFilter(0); }},
      {"ConnectedComponentCentroidFilter",
       [](R2Grid& g) { return g.ConnectedComponentCentroidFilter(0); }},
  };
  const R2Grid input = RandomGrid(11, 9, 0.3, 17);
  for (const Case& c : cases) {
    R2Grid grid(input);
    ASSERT_TRUE(c.run(grid)) << c.name;
    for (int k = 0; k < grid.NEntries(); k++) {
      // Only samples unknown in the input are checked, since filters such as Laplacian also turn
      // known samples at the border unknown.
      if (!Known(input.GridValue(k))) {
        EXPECT_EQ(grid.GridValue(k), U) << c.name << ": sample " << k;
      }
    }
  }
}
