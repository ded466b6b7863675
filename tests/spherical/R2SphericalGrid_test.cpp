/*
 * Checks a latitude-longitude grid on the unit sphere against values known in closed form:
 * harmonic coefficients, surface integrals, positions near the poles and interpolated samples.
 * Sampled builds most of the input by evaluating a function at the grid's own angles, and
 * MaxDifference reduces two arrays to one number to hold against a tolerance. The transform tests
 * pass data from samples to coefficients and back. The refusal tests fill the objects or capture
 * stderr first, then look for a zero or empty result together with the warning text. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "spherical/R2SphericalGrid.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Samples of f(theta, phi) at the grid's own angles.
template <typename F>
R2SphericalGrid Sampled(int xres, int yres, F f) {
  R2SphericalGrid grid(xres, yres);
  for (int j = 0; j < yres; j++) {
    for (int i = 0; i < xres; i++) {
      // Rows sit at the middle of their latitude bands, so no sample falls on a pole: with yres =
      // 6 theta runs from pi/12 to 11 pi/12. Columns start at phi = 0 and stop one step short of 2
      // pi, so the seam is not stored twice.
      double theta = (2 * j + 1) * M_PI / (2 * yres), phi = 2 * M_PI * i / xres;
      grid.SetGridValue(i, j, f(theta, phi));
    }
  }
  return grid;
}

double MaxDifference(const double* a, const double* b, int n) {
  double d = 0;
  for (int k = 0; k < n; k++) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

}  // namespace

TEST(R2SphericalGrid, TransformRoundTripsAtSeveralBandwidths) {
  // Forward of arbitrary samples gives the coefficients of a real function of bandwidth B;
  // inverse and forward again must give them back, and the inverse its samples.
  for (int B : {1, 3, 4, 6, 12, 16, 24, 64}) {
    // Seeding with the bandwidth makes a failure at one B repeatable without running the others.
    std::mt19937 rng(B);
    std::uniform_real_distribution<double> u(-1, 1);
    // The function ignores its angles. Random samples are not band-limited, which is why the first
    // inverse is compared with the second one and not with these samples.
    R2SphericalGrid samples = Sampled(2 * B, 2 * B, [&](double, double) { return u(rng); });
    R2SphericalHarmonics first(B), second(B);
    ASSERT_EQ(samples.ForwardSphericalHarmonicTransform(first), 2 * B) << B;
    R2SphericalGrid band(2 * B, 2 * B), again(2 * B, 2 * B);
    ASSERT_EQ(first.InverseSphericalHarmonicTransform(band), 2 * B) << B;
    ASSERT_EQ(band.ForwardSphericalHarmonicTransform(second), 2 * B) << B;
    ASSERT_EQ(second.InverseSphericalHarmonicTransform(again), 2 * B) << B;
    // Bandwidth B has B * B coefficients of two doubles each, against 4 * B * B samples: for B = 4
    // that is 32 doubles and 64 samples.
    EXPECT_LT(MaxDifference(first.Coefficients(), second.Coefficients(), 2 * B * B), 1e-11) << B;
    EXPECT_LT(MaxDifference(band.GridValues(), again.GridValues(), 4 * B * B), 1e-11) << B;
  }
}

TEST(R2SphericalGrid, TransformOfKnownFunctions) {
  for (int B : {5, 8}) {
    R2SphericalHarmonics h(B);
    ASSERT_TRUE(Sampled(2 * B, 2 * B, [](double, double) {
                  return 1.0;
                }).ForwardSphericalHarmonicTransform(h));
    // With orthonormal harmonics Y00 is 1 / sqrt(4 pi), so the constant 1 projects to 4 pi /
    // sqrt(4 pi) = sqrt(4 pi). The squared norm equals the integral of f squared, here the
    // sphere's area.
    EXPECT_NEAR(h.RealCoefficient(0, 0), std::sqrt(4 * M_PI), 1e-12);
    EXPECT_NEAR(h.L2NormSquared(), 4 * M_PI, 1e-11);
    ASSERT_TRUE(Sampled(2 * B, 2 * B, [](double theta, double) {
                  return std::cos(theta);
                }).ForwardSphericalHarmonicTransform(h));
    // Y10 is sqrt(3 / (4 pi)) cos(theta), so cos(theta) is sqrt(4 pi / 3) times Y10 and nothing
    // else.
    EXPECT_NEAR(h.RealCoefficient(1, 0), std::sqrt(4 * M_PI / 3), 1e-12);
    EXPECT_NEAR(h.L2NormSquared(), 4 * M_PI / 3, 1e-11);
  }
}

TEST(R2SphericalGrid, TransformRefusesSizesThatDoNotFit) {
  struct Case {
    // A grid fits when both sides are twice the bandwidth. The cases are too large, one side
    // short, the other side short, and an odd 7 that integer halving would take for bandwidth 3.
    // The empty grid is refused although 0 is twice 0.
    int xres, yres, bandwidth;
  } cases[] = {{8, 8, 3}, {8, 6, 4}, {6, 8, 4}, {7, 7, 3}, {0, 0, 0}};
  for (const Case& c : cases) {
    R2SphericalGrid grid(c.xres, c.yres);
    // Different fill values, 2 here and 5 for the coefficients, let the loops below show that a
    // refused transform wrote nothing to its target.
    grid.Clear(2);
    R2SphericalHarmonics h(c.bandwidth);
    h.Clear(5);
    testing::internal::CaptureStderr();
    EXPECT_EQ(grid.ForwardSphericalHarmonicTransform(h), 0);
    EXPECT_EQ(h.InverseSphericalHarmonicTransform(grid), 0);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("does not fit spherical harmonics of bandwidth"), std::string::npos)
        << messages;
    for (int k = 0; k < h.NCoefficients(); k++) ASSERT_EQ(h.Coefficients()[k], 5);
    for (int k = 0; k < grid.NEntries(); k++) ASSERT_EQ(grid.GridValue(k), 2);
  }
}

TEST(R2SphericalGrid, ShellCopiesOneShell) {
  R3SphericalGrid grid(8, 6, 4);
  // The value depends on the shell alone, so shell 2 must hold 20.5 throughout and a sample from a
  // neighbouring shell would show.
  for (int k = 0; k < 4; k++)
    for (int j = 0; j < 6; j++)
      for (int i = 0; i < 8; i++) grid.SetGridValue(i, j, k, 10 * k + 0.5);
  for (int k = 0; k < 4; k++) {
    R2SphericalGrid shell = grid.Shell(k);
    ASSERT_EQ(shell.XResolution(), 8);
    ASSERT_EQ(shell.YResolution(), 6);
    for (int s = 0; s < shell.NEntries(); s++) ASSERT_EQ(shell.GridValue(s), 10 * k + 0.5) << k;
    // The qualified call reaches the planar base's mapping, since the spherical grid's own
    // WorldPosition gives a point on the sphere. Grid and world coordinates must coincide there.
    R2Point p = shell.R2Grid::WorldPosition(3, 4);
    EXPECT_EQ(p.X(), 3);
    EXPECT_EQ(p.Y(), 4);
  }
  // The samples of a shell keep their places.
  grid.SetGridValue(5, 2, 3, -7);
  EXPECT_EQ(grid.Shell(3).GridValue(5, 2), -7);
}

TEST(R2SphericalGrid, ShellOutsideTheShellsIsRefused) {
  R3SphericalGrid grid(8, 6, 4);
  // One below the range, one past it, and an index whose offset, at 48 samples a shell, would
  // overflow a 32-bit int.
  for (int k : {-1, 4, 1 << 30}) {
    testing::internal::CaptureStderr();
    R2SphericalGrid shell = grid.Shell(k);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shell.NEntries(), 0) << k;
    EXPECT_NE(messages.find("TALM WARNING"), std::string::npos) << messages;
    EXPECT_NE(messages.find("Spherical grid has no shell " + std::to_string(k) + " (it has 4)"),
              std::string::npos)
        << messages;
  }
}

TEST(R2SphericalGrid, AreaIntegralsOverTheUnitSphere) {
  for (int n : {1, 2, 3, 8, 32, 33}) {
    R2SphericalGrid ones = Sampled(n + 1, n, [](double, double) { return 1.0; });
    // The tolerance is tight even for one row, so the row weights must add up to the exact area.
    // Weighting by sin(theta) at the row's centre would give 2 pi * pi = 19.7 for n = 1 instead of
    // 12.57.
    EXPECT_NEAR(ones.Integral(R2SphericalGrid::L2NormFunction), 4 * M_PI, 1e-12) << n;
    EXPECT_NEAR(ones.Integral(R2SphericalGrid::AreaFunction), 4 * M_PI, 1e-12) << n;
    EXPECT_NEAR(ones.Integral(ones, R2SphericalGrid::DotFunction), 4 * M_PI, 1e-12) << n;
    // The band of each latitude is symmetric to its mirror: an odd function integrates to 0.
    R2SphericalGrid y = Sampled(n + 1, n, [](double theta, double) { return std::cos(theta); });
    EXPECT_NEAR(y.Integral([](double v) { return v; }), 0, 1e-12) << n;
  }
  // The integral of y^2 is 4 pi / 3, here with the error of a midpoint rule.
  R2SphericalGrid y = Sampled(64, 64, [](double theta, double) { return std::cos(theta); });
  EXPECT_NEAR(y.Integral(R2SphericalGrid::L2NormFunction), 4 * M_PI / 3, 1e-3);
  R2SphericalGrid none(0, 0);
  EXPECT_EQ(none.Integral(R2SphericalGrid::AreaFunction), 0);
}

TEST(R2SphericalGrid, TwoGridIntegralRefusesASmallerGrid) {
  R2SphericalGrid grid(8, 8), wide(9, 8);
  grid.Clear(3);
  wide.Clear(2);
  // Only (i, j) of the other grid is read.
  EXPECT_NEAR(grid.Integral(wide, R2SphericalGrid::L1DistanceFunction), 4 * M_PI, 1e-12);
  const R2SphericalGrid smaller[] = {R2SphericalGrid(7, 8), R2SphericalGrid(8, 7),
                                     R2SphericalGrid(0, 0)};
  for (const R2SphericalGrid& other : smaller) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(grid.Integral(other, R2SphericalGrid::DotFunction), 0);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("TALM WARNING"), std::string::npos) << messages;
    EXPECT_NE(messages.find("is too small to integrate with 8 x 8"), std::string::npos) << messages;
  }
}

TEST(R2SphericalGrid, PositionsAtThePoles) {
  const int xres = 8, yres = 6;
  R2SphericalGrid grid(xres, yres);
  struct Case {
    double x, y, z;  // direction
    double i, j;     // grid position
  };
  // Half a row is pi / 12. A direction a quarter row (pi / 24) from the north pole lies a
  // quarter row beyond the first circle: reflected to latitude index 1/4, on its own
  // longitude. From the south pole it is latitude yres - 1/2 - 1/4.
  const double a = M_PI / 24;
  // The polar axis is y, and longitude turns from x towards z. A row index is theta * yres / pi -
  // 1/2, so theta = pi / 24 gives 0.25 - 0.5 = -0.25, reflected to 0.25. The zero vector maps to
  // (0, 0). The vector of length 2 counts as the pole itself; its tiny x and z would otherwise put
  // it at longitude index 7.
  const Case cases[] = {
      {0, -1, 0, 0, yres - 1},
      {0, 1, 0, 0, 0},
      {0, 0, 0, 0, 0},
      {1e-9, 2, -1e-9, 0, 0},
      {std::sin(a), std::cos(a), 0, 0, 0.25},
      {-std::sin(a), std::cos(a), 0, xres / 2.0, 0.25},
      {0, std::cos(a), std::sin(a), xres / 4.0, 0.25},
      {std::sin(a), -std::cos(a), 0, 0, yres - 0.75},
      {std::sin(2 * a), std::cos(2 * a), 0, 0, 0},
  };
  for (const Case& c : cases) {
    R2Point p = grid.GridPosition(c.x, c.y, c.z);
    EXPECT_NEAR(p.X(), c.i, 1e-12) << c.x << " " << c.y << " " << c.z;
    EXPECT_NEAR(p.Y(), c.j, 1e-12) << c.x << " " << c.y << " " << c.z;
  }
  // The spherical grid clamps instead of reflecting.
  R3SphericalGrid shells(xres, yres, 2);
  EXPECT_EQ(shells.GridPosition(std::sin(a), std::cos(a), 0).Y(), 0);

  // The first and last circles lie half a row from the poles.
  const double h = M_PI / (2 * yres);
  // Longitude index xres / 4 is a quarter turn, which moves the sin(h) part from x to z.
  R3Point north = grid.WorldPosition(0, 0), south = grid.WorldPosition(xres / 4.0, yres - 1);
  EXPECT_NEAR(north.X(), std::sin(h), 1e-15);
  EXPECT_NEAR(north.Y(), std::cos(h), 1e-15);
  EXPECT_NEAR(north.Z(), 0, 1e-15);
  EXPECT_NEAR(south.X(), 0, 1e-15);
  EXPECT_NEAR(south.Y(), -std::cos(h), 1e-15);
  EXPECT_NEAR(south.Z(), std::sin(h), 1e-15);

  for (int j = 0; j < yres; j++) {
    for (int i = 0; i < xres; i++) {
      R3Point w = grid.WorldPosition(i, j);
      R2Point p = grid.GridPosition(w.X(), w.Y(), w.Z());
      EXPECT_NEAR(p.X(), i, 1e-12);
      EXPECT_NEAR(p.Y(), j, 1e-12);
    }
  }
}

TEST(R2SphericalGrid, BilinearValuesWrapInLongitude) {
  R2SphericalGrid grid(8, 6);
  // Squares make the values uneven, so interpolating from a wrong neighbour changes the result.
  for (int k = 0; k < grid.NEntries(); k++) grid.SetGridValue(k, 0.1 * k * k);
  for (int j = 0; j < 6; j++) {
    // Position 7.5 lies midway between the last column and column 0, and -0.5 is the same place
    // one turn earlier. The casts select the overload that takes real positions.
    EXPECT_FLOAT_EQ(grid.GridValue(7.5, (double)j),
                    0.5 * (grid.GridValue(7, j) + grid.GridValue(0, j)));
    EXPECT_EQ(grid.GridValue(-0.5, (double)j), grid.GridValue(7.5, (double)j));
    // Interpolation yields single precision, so even a whole position returns the stored double
    // rounded to float.
    EXPECT_EQ(grid.GridValue(3.0, (double)j), (double)(float)grid.GridValue(3, j));
  }
  // Latitude clamps where longitude wraps: -3 reads row 0 and 9 reads row 5.
  EXPECT_EQ(grid.GridValue(2.5, -3.0), grid.GridValue(2.5, 0.0));
  EXPECT_EQ(grid.GridValue(2.5, 9.0), grid.GridValue(2.5, 5.0));
  EXPECT_FLOAT_EQ(grid.GridValue(1.25, 2.5),
                  0.75 * 0.5 * (grid.GridValue(1, 2) + grid.GridValue(1, 3)) +
                      0.25 * 0.5 * (grid.GridValue(2, 2) + grid.GridValue(2, 3)));
  // A position that is not finite has no neighbouring samples to blend and yields 0, as does a
  // grid without samples.
  EXPECT_EQ(grid.GridValue(kNaN, 1.0), 0);
  EXPECT_EQ(grid.GridValue(1.0, kNaN), 0);
  EXPECT_EQ(grid.GridValue(std::numeric_limits<double>::infinity(), 1.0), 0);
  EXPECT_EQ(R2SphericalGrid(0, 0).GridValue(0.0, 0.0), 0);
}

TEST(R2SphericalGrid, Integrands) {
  EXPECT_EQ(R2SphericalGrid::AreaFunction(0.0), 0);
  EXPECT_EQ(R2SphericalGrid::AreaFunction(-0.0), 0);
  // The area integrand counts whatever does not compare equal to zero, so NaN and negative values
  // give 1 while -0.0 gives 0.
  EXPECT_EQ(R2SphericalGrid::AreaFunction(kNaN), 1);
  EXPECT_EQ(R2SphericalGrid::AreaFunction(-3), 1);
  EXPECT_EQ(R2SphericalGrid::L1NormFunction(-3), 3);
  EXPECT_EQ(R2SphericalGrid::L2NormFunction(-3), 9);
  EXPECT_EQ(R2SphericalGrid::DotFunction(2, -3), -6);
  EXPECT_EQ(R2SphericalGrid::L1DistanceFunction(2, -3), 5);
  EXPECT_EQ(R2SphericalGrid::L2DistanceFunction(2, -3), 25);
}
