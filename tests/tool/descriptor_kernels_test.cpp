#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "grid/R3Grid.h"
#include "tool/DescriptorKernels.h"

namespace {

// Every path this machine runs; a machine with AVX-512 runs all three.
std::vector<SamplingPath> Paths() {
  std::vector<SamplingPath> paths;
  for (int path = 0; path < kNumSamplingPaths; path++) {
    if (IsSamplingPathSupported((SamplingPath)path)) paths.push_back((SamplingPath)path);
  }
  return paths;
}

uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof(b));
  return b;
}

// ExpArray must give the C library's exp bit for bit, NaN payloads and signed zeros included.
void ExpectLibraryExp(const std::vector<double>& x) {
  std::vector<double> y(x.size());
  for (SamplingPath path : Paths()) {
    std::fill(y.begin(), y.end(), 0.0);
    ExpArray(x.data(), y.data(), (int)x.size(), path);
    int wrong = 0;
    for (size_t i = 0; i < x.size(); i++) {
      if (Bits(y[i]) != Bits(std::exp(x[i])) && wrong++ < 5) {
        ADD_FAILURE() << SamplingPathName(path) << ": exp(" << std::hexfloat << x[i] << ") gave "
                      << y[i] << ", the C library " << std::exp(x[i]);
      }
    }
    EXPECT_EQ(wrong, 0) << SamplingPathName(path);
  }
}

TEST(ExpArray, SpecialArgumentsGiveTheLibraryBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zeros, tiny and subnormal arguments, both ends of the vector domain |x| < 512, the end of
  // the normal results (-708.4) and of all results (-745.1), overflow, NaN and infinities;
  // groups of four mix them with ordinary lanes.
  std::vector<double> x = {
      0.0,      -0.0,   DBL_MIN, -DBL_MIN, 4.9e-324, -4.9e-324,   0x1p-54,    -0x1p-54, 0x1p-53,
      -0x1p-53, 1e-300, -1e-17,  1.0,      -1.0,     -511.999999, 511.999999, -512.0,   512.0,
      -708.3,   -708.4, -709.9,  -745.1,   -745.2,   -800.0,      709.7,      709.8,    710.0,
      inf,      -inf,   nan,     -nan,     -2.5,     -DBL_MAX,    DBL_MAX,    -63.75,   -0.5};
  for (int shift = 0; shift < 4; shift++) {
    ExpectLibraryExp(x);
    x.insert(x.begin(), -1.0 / 3.0);
  }
}

TEST(ExpArray, RandomArgumentsGiveTheLibraryBits) {
  std::mt19937_64 rng(5);
  std::vector<double> x;
  // The descriptor's range (squared distances over -2 sigma^2), then everything around it.
  std::uniform_real_distribution<double> fill(-130.0, 0.0), wide(-760.0, 720.0);
  for (int i = 0; i < 200000; i++) x.push_back(fill(rng));
  for (int i = 0; i < 50000; i++) x.push_back(wide(rng));
  // Exponents of integer squared distances at the default width, as on grid samples.
  for (int d2 = 0; d2 < 20000; d2++) x.push_back(d2 / -16.000000000000004);
  ExpectLibraryExp(x);
  for (SamplingPath path : Paths()) {
    if (path == SAMPLING_PATH_SSE2) continue;  // two lanes call the library for every value
    // About 2 / 64 of the results lie within 1/64 unit of half-way: a tighter check would
    // be wrong, a much looser one slow.
    const int deferred = ExpDeferredCount(x.data(), 200000, path);
    EXPECT_GT(deferred, 200000 / 64);
    EXPECT_LT(deferred, 200000 / 16);
  }
}

TEST(ExpArray, ResultsNearHalfWayGiveTheLibraryBits) {
  // exp(log1p(t)) with t = (2n + 1) 2^-54 or 2^-53 lands within 2^-10 units of a point half-way
  // between two doubles, just below or above 1: the cases the C library rounds either way.
  std::vector<double> x;
  for (int n = 0; n < 4000; n++) {
    x.push_back((double)log1pl(-(2 * n + 1) * 0x1p-54L));
    x.push_back((double)log1pl((2 * n + 1) * 0x1p-53L));
  }
  ExpectLibraryExp(x);
  for (SamplingPath path : Paths()) {
    if (path != SAMPLING_PATH_SSE2) {
      EXPECT_GT(ExpDeferredCount(x.data(), 8000, path), 7000);
    }
  }
}

TEST(ExpArray, TableHoldsPowersOfTwoInTwoParts) {
  for (int j = 0; j < 128; j++) {
    const double hi = kExp2Table[j][0], lo = kExp2Table[j][1];
    // hi keeps 26 significant bits, so that products with 26-bit factors are exact.
    EXPECT_EQ(Bits(hi) & ((1ull << 27) - 1), 0u) << j;
    EXPECT_LT(std::fabs(lo), 0x1p-25) << j;
    const long double exact = exp2l(j / 128.0L);
    EXPECT_LE(std::fabs((long double)hi + (long double)lo - exact), 0x1p-62L) << j;
  }
}

// A small grid of exactly representable values, as floats and as doubles.
struct SmallGrid {
  R3Grid grid{7, 5, 4};
  std::vector<float> floats;
  SmallGrid() {
    for (int i = 0; i < grid.NEntries(); i++) grid.SetGridValue(i, (i * 37) % 23);
    for (int i = 0; i < grid.NEntries(); i++) floats.push_back((float)grid.GridValue(i));
  }
  SampledGrid Sampled(bool as_floats) const {
    return SampledGrid{as_floats ? floats.data() : nullptr,
                       grid.GridValues(),
                       {grid.XResolution(), grid.YResolution(), grid.ZResolution()},
                       grid.RowSize(),
                       grid.SheetSize()};
  }
};

TEST(TrilinearArray, GivesTheGridValuesInsideOnTheFacesAndOutside) {
  const SmallGrid small;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Interior positions, positions on the last sample of each axis (the upper neighbour is the
  // sample itself), just outside each face, and non-finite ones, in groups that mix them.
  std::vector<double> x = {0.5, 1.25, 5.99, 6.0,  6.0, 3.3, -1e-12, 6.0000001, 2.0,  nan,
                           inf, 0.0,  3.5,  1.75, 4.0, 0.0, 2.5,    5.5,       0.25, 6.0};
  std::vector<double> y = {0.5, 2.0, 3.99, 1.0, 4.0,  4.0, 1.0, 1.0,  -0.5, 1.0,
                           1.0, 0.0, 3.5,  2.0, 2.25, 4.0, 1.5, 0.75, 3.0,  4.0};
  std::vector<double> z = {0.5, 1.0, 2.99, 1.0, 3.0, 1.0, 1.0,  1.0, 1.0,  1.0,
                           1.0, 0.0, 2.5,  3.0, 1.5, 3.0, -inf, 0.5, 2.75, 3.0};
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(-0.2, 1.05);
  for (int i = 0; i < 400; i++) {
    x.push_back(u(rng) * 6);
    y.push_back(u(rng) * 4);
    z.push_back(u(rng) * 3);
  }
  const int n = (int)x.size();
  for (bool as_floats : {true, false}) {
    for (SamplingPath path : Paths()) {
      std::vector<double> out(n, -1.0);
      TrilinearArray(small.Sampled(as_floats), x.data(), y.data(), z.data(), out.data(), n, path);
      for (int i = 0; i < n; i++) {
        ASSERT_EQ(Bits(out[i]), Bits(small.grid.GridValue(x[i], y[i], z[i])))
            << SamplingPathName(path) << (as_floats ? " floats" : " doubles") << " at (" << x[i]
            << ", " << y[i] << ", " << z[i] << ")";
      }
    }
  }
}

TEST(SamplingPath, BestIsSupportedAndSse2IsEverywhere) {
  EXPECT_TRUE(IsSamplingPathSupported(SAMPLING_PATH_SSE2));
  EXPECT_TRUE(IsSamplingPathSupported(BestSamplingPath()));
  EXPECT_FALSE(IsSamplingPathSupported((SamplingPath)7));
}

}  // namespace
