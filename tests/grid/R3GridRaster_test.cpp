#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <tuple>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "grid/R3Grid.h"
#include "tests/grid/R3GridReference.h"

namespace {

typedef std::array<int, 3> Voxel;

// Voxels with a nonzero value, in index order.
std::vector<Voxel> Touched(const R3Grid& grid) {
  std::vector<Voxel> out;
  for (int k = 0; k < grid.ZResolution(); k++)
    for (int j = 0; j < grid.YResolution(); j++)
      for (int i = 0; i < grid.XResolution(); i++)
        if (grid.GridValue(i, j, k) != 0) out.push_back({i, j, k});
  return out;
}

bool SameValues(const R3Grid& a, const R3Grid& b) {
  for (int i = 0; i < a.NEntries(); i++)
    if (a.GridValue(i) != b.GridValue(i)) return false;
  return true;
}

}  // namespace

TEST(R3GridRaster, SpansVisitTheDigitalLine) {
  struct Case {
    int p1[3], p2[3];
    std::vector<Voxel> voxels;  // sorted by index
  } cases[] = {
      {{0, 0, 0}, {4, 2, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 2, 0}}},
      {{4, 2, 0}, {0, 0, 0}, {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 2, 0}, {4, 2, 0}}},
      {{2, 2, 2}, {2, 2, 2}, {{2, 2, 2}}},
      // Ties go to x before y, then to x or y before z.
      {{0, 0, 0}, {2, 2, 2}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}},
      {{0, 0, 0}, {1, 0, 3}, {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {1, 0, 3}}},
      {{0, 3, 0}, {1, 0, 1}, {{1, 0, 1}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}}},
      // Leaving the grid: only the voxels inside.
      {{-2, 0, 0}, {2, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {{3, 4, 0}, {3, 9, 0}, {{3, 4, 0}}},
  };
  for (const Case& c : cases) {
    R3Grid grid(5, 5, 5);
    grid.RasterizeGridSpan(c.p1, c.p2, 1.0);
    std::vector<Voxel> expected = c.voxels;
    std::sort(expected.begin(), expected.end(), [](const Voxel& a, const Voxel& b) {
      return std::make_tuple(a[2], a[1], a[0]) < std::make_tuple(b[2], b[1], b[0]);
    });
    EXPECT_EQ(Touched(grid), expected)
        << c.p1[0] << c.p1[1] << c.p1[2] << " to " << c.p2[0] << c.p2[1] << c.p2[2];
    EXPECT_EQ(grid.L1Norm(), (double)expected.size());
  }
}

TEST(R3GridRaster, ClippedSpansMatchTheFullWalk) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> near(-12, 20);
  for (int trial = 0; trial < 3000; trial++) {
    int p1[3], p2[3];
    long long q1[3], q2[3];
    for (int c = 0; c < 3; c++) {
      q1[c] = p1[c] = near(rng);
      q2[c] = p2[c] = near(rng);
    }
    R3Grid fast(9, 7, 8), slow(9, 7, 8);
    fast.RasterizeGridSpan(p1, p2, 1.0);
    reference::Span(slow, q1, q2, 1.0);
    ASSERT_TRUE(SameValues(fast, slow)) << "trial " << trial;
  }
}

TEST(R3GridRaster, FarOffEndsDoNotOverflow) {
  // Ends at the limits of the int range: the products of the walk need 64 bits and more.
  const int cases[][6] = {
      {INT_MIN, 3, 2, INT_MAX, 3, 2},
      {INT_MAX, INT_MIN, 0, INT_MIN, INT_MAX, 7},
      {-2000000000, -1000000000, 5, 2000000000, 1000000001, 5},
      {INT_MIN, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX},
  };
  for (const auto& c : cases) {
    int p1[3] = {c[0], c[1], c[2]}, p2[3] = {c[3], c[4], c[5]};
    long long q1[3] = {c[0], c[1], c[2]}, q2[3] = {c[3], c[4], c[5]};
    R3Grid fast(8, 8, 8), slow(8, 8, 8);
    fast.RasterizeGridSpan(p1, p2, 1.0);
    // The full walk of 2^32 steps is too slow; compare with a walk over the inside only,
    // found from the closed formula at the steps whose driving coordinate is inside.
    long long d[3], s[3];
    for (int k = 0; k < 3; k++) {
      d[k] = std::llabs(q2[k] - q1[k]);
      s[k] = (q2[k] < q1[k]) ? -1 : 1;
    }
    int D = (d[1] > d[0]) ? 1 : 0;
    if (d[2] > d[D]) D = 2;
    long long n = d[D];
    long long t0 = (s[D] > 0) ? -q1[D] : q1[D] - 7;
    for (long long t = std::max(0LL, t0); t <= std::min(n, t0 + 7); t++) {
      long long p[3];
      for (int k = 0; k < 3; k++)
        p[k] = q1[k] + s[k] * (long long)((reference::int128)t * d[k] / n);
      reference::AddVoxel(slow, p[0], p[1], p[2], 1.0);
    }
    EXPECT_TRUE(SameValues(fast, slow)) << c[0] << " " << c[1];
  }
  // The long diagonal passes exactly through the grid's diagonal.
  R3Grid grid(8, 8, 8);
  int a[3] = {INT_MIN + 1, INT_MIN + 1, INT_MIN + 1}, b[3] = {INT_MAX, INT_MAX, INT_MAX};
  grid.RasterizeGridSpan(a, b, 1.0);
  EXPECT_EQ(grid.L1Norm(), 8.0);
  for (int i = 0; i < 8; i++) EXPECT_EQ(grid.GridValue(i, i, i), 1.0);
}

TEST(R3GridRaster, TriangleCases) {
  struct Case {
    int a[3], b[3], c[3];
    double total;  // one per voxel per span
  } cases[] = {
      {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, 1},
      // Sweeps along x from level 4 down to 0: five spans of 1, 1, 2, 2, 3 voxels.
      {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, 9},
      // All on one row: one single-voxel span per level.
      {{0, 1, 1}, {3, 1, 1}, {1, 1, 1}, 4},
  };
  for (const Case& c : cases) {
    R3Grid fast(6, 6, 6), slow(6, 6, 6);
    fast.RasterizeGridTriangle(c.a, c.b, c.c, 1.0);
    reference::Triangle(slow, c.a, c.b, c.c, 1.0);
    EXPECT_TRUE(SameValues(fast, slow));
    EXPECT_EQ(fast.L1Norm(), c.total);
  }
  // Every level of the x sweep is drawn once.
  R3Grid grid(6, 6, 6);
  int a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 2, 0};
  grid.RasterizeGridTriangle(a, b, c, 1.0);
  for (int x = 0; x <= 4; x++) {
    double level = 0;
    for (int y = 0; y < 6; y++) level += grid.GridValue(x, y, 0);
    EXPECT_GE(level, 1) << "level " << x;
  }
  EXPECT_EQ(grid.GridValue(4, 0, 0), 1);
  EXPECT_EQ(grid.GridValue(0, 2, 0), 1);
}

TEST(R3GridRaster, TrianglesMatchTheReferenceInsideAndAcrossTheBorder) {
  std::mt19937 rng(11);
  const int ranges[][2] = {{0, 9}, {-15, 25}, {-60, 60}};
  for (const auto& range : ranges) {
    std::uniform_int_distribution<int> coord(range[0], range[1]);
    for (int trial = 0; trial < 400; trial++) {
      int v[3][3];
      for (auto& p : v)
        for (int& x : p) x = coord(rng);
      R3Grid fast(10, 9, 8), slow(10, 9, 8);
      fast.RasterizeGridTriangle(v[0], v[1], v[2], 1.0);
      reference::Triangle(slow, v[0], v[1], v[2], 1.0);
      ASSERT_TRUE(SameValues(fast, slow)) << "range " << range[1] << " trial " << trial;
    }
  }
}

TEST(R3GridRaster, SlabsOfZTogetherDrawTheWholeTriangle) {
  // Threads that own disjoint slabs of z rasterize a surface together: each slab gets only its
  // own voxels, and every voxel the same sum in the same order as from the whole triangle.
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(-12, 20);
  const int cuts[][4] = {{-5, 0, 4, 30}, {-1, 2, 3, 8}, {-2, 3, 3, 9}};  // one slab empty
  for (int trial = 0; trial < 300; trial++) {
    int v[3][3];
    for (auto& p : v)
      for (int& x : p) x = coord(rng);
    R3Grid whole(9, 10, 8), slabs(9, 10, 8);
    for (int repeat = 0; repeat < 2; repeat++) whole.RasterizeGridTriangle(v[0], v[1], v[2], 0.1);
    const int* cut = cuts[trial % 3];
    for (int s = 0; s < 3; s++) {
      R3Grid slab(9, 10, 8);
      for (int repeat = 0; repeat < 2; repeat++) {
        slab.RasterizeGridTriangle(v[0], v[1], v[2], 0.1, cut[s], cut[s + 1] - 1);
        slabs.RasterizeGridTriangle(v[0], v[1], v[2], 0.1, cut[s], cut[s + 1] - 1);
      }
      for (const Voxel& voxel : Touched(slab)) {
        ASSERT_GE(voxel[2], cut[s]);
        ASSERT_LT(voxel[2], cut[s + 1]);
      }
    }
    ASSERT_TRUE(SameValues(whole, slabs)) << "trial " << trial;
  }
}

TEST(R3GridRaster, FarOffTrianglesAreClippedCheaply) {
  // Vertices near the int limits: without clipping this would walk billions of levels.
  int a[3] = {INT_MIN, 3, 3}, b[3] = {INT_MAX, 4, 3}, c[3] = {0, INT_MAX, 3};
  R3Grid grid(8, 8, 8);
  grid.RasterizeGridTriangle(a, b, c, 1.0);
  // The plane z = 3 is covered inside the triangle; the grid's slice there is inside it.
  EXPECT_GT(grid.L1Norm(), 0);
  for (int j = 4; j < 8; j++)
    for (int i = 0; i < 8; i++) EXPECT_GE(grid.GridValue(i, j, 3), 1) << i << " " << j;
  EXPECT_EQ(grid.GridValue(0, 0, 0), 0);
  // Entirely outside: nothing.
  int d[3] = {100, 100, 100}, e[3] = {INT_MAX, 200, 100}, f[3] = {150, INT_MAX, 300};
  R3Grid none(8, 8, 8);
  none.RasterizeGridTriangle(d, e, f, 1.0);
  EXPECT_EQ(none.L1Norm(), 0);
}

TEST(R3GridRaster, PointSplats) {
  R3Grid grid(4, 4, 4);
  grid.RasterizeGridPoint(1.25, 2.5, 0.75, 8.0);
  EXPECT_NEAR(grid.L1Norm(), 8.0, 1e-12);
  EXPECT_NEAR(grid.GridValue(1, 2, 0), 8 * 0.75 * 0.5 * 0.25, 1e-12);
  EXPECT_NEAR(grid.GridValue(2, 3, 1), 8 * 0.25 * 0.5 * 0.75, 1e-12);
  // Splatting and sampling use the same weights.
  R3Grid ones(4, 4, 4);
  ones.Clear(1);
  EXPECT_NEAR(ones.GridValue(1.25, 2.5, 0.75), 1.0, 1e-12);
  // On the last index the weight goes to the sample itself.
  R3Grid last(4, 4, 4);
  last.RasterizeGridPoint(3.0, 3.0, 3.0, 2.0);
  EXPECT_EQ(last.GridValue(3, 3, 3), 2.0);
  R3Grid outside(4, 4, 4);
  outside.RasterizeGridPoint(3.5, 1.0, 1.0, 1.0);
  outside.RasterizeGridPoint(NAN, 1.0, 1.0, 1.0);
  outside.RasterizeGridPoint(-0.5, 1.0, 1.0, 1.0, 1.0);
  outside.RasterizeGridPoint(1.0, NAN, 1.0, 1.0, 1.0);
  EXPECT_EQ(outside.L1Norm(), 0.0);
}

TEST(R3GridRaster, GaussianSplatDistributesTheValueAlone) {
  R3Grid grid(12, 12, 12);
  grid.Clear(5);  // values already present do not change the amount added
  grid.RasterizeGridPoint(5.5, 6.0, 6.25, 2.0, 1.5);
  EXPECT_NEAR(grid.L1Norm() - 5 * 12 * 12 * 12, 2.0, 1e-9);
  // Each sample receives w * value / S with the sampling's weights and window.
  R3Grid fresh(12, 12, 12);
  const double x = 5.5, y = 6.0, z = 6.25, sigma = 1.5, value = 2.0;
  fresh.RasterizeGridPoint(x, y, z, value, sigma);
  double denom = std::sqrt(2 * M_PI) * sigma;
  denom = denom * denom * denom;
  auto weight = [&](int i, int j, int k) {
    double dx = x - i, dy = y - j, dz = z - k;
    return std::exp(-(dx * dx + dy * dy + dz * dz) / (2 * sigma * sigma)) / denom;
  };
  double S = 0;
  for (int k = 1; k <= 11; k++)  // r = 5: trunc(z - 4.5) to trunc(z + 5.5)
    for (int j = 1; j <= 11; j++)
      for (int i = 1; i <= 11; i++) S += weight(i, j, k);
  const int samples[][3] = {{5, 6, 6}, {6, 6, 7}, {1, 11, 2}, {11, 1, 11}};
  for (const auto& v : samples)
    EXPECT_EQ(fresh.GridValue(v[0], v[1], v[2]), weight(v[0], v[1], v[2]) * value / S)
        << v[0] << " " << v[1] << " " << v[2];
  EXPECT_EQ(fresh.GridValue(0, 6, 6), 0.0);
  // Near a border the window is cut but the amount added is the same.
  R3Grid edge(12, 12, 12);
  edge.RasterizeGridPoint(0.0, 0.0, 0.0, 3.0, 2.0);
  EXPECT_NEAR(edge.L1Norm(), 3.0, 1e-9);
  EXPECT_GT(edge.GridValue(0, 0, 0), edge.GridValue(1, 0, 0));
  // In world units.
  R3Grid world(12, 12, 12);
  world.SetWorldToGridTransformation(R3Box(0, 0, 0, 11, 11, 11));
  world.RasterizeWorldPoint(4, 4, 4, 1.0, 1.0);
  EXPECT_NEAR(world.L1Norm(), 1.0, 1e-9);
  EXPECT_GT(world.GridValue(4, 4, 4), world.GridValue(5, 4, 4));
}

TEST(R3GridRaster, SolidSpheres) {
  struct Case {
    double cx, cy, cz, r;
  } cases[] = {{5, 5, 5, 3}, {5.3, 4.6, 5.2, 2.7}, {0.5, 9, 4, 4.2}, {5, 5, 5, 0.4}};
  for (const Case& c : cases) {
    R3Grid grid(11, 10, 9);
    grid.RasterizeGridSphere(R3Point(c.cx, c.cy, c.cz), c.r, 1.0, 1);
    // Every voxel receives at most one value, and the centre voxel is in.
    for (int i = 0; i < grid.NEntries(); i++) ASSERT_LE(grid.GridValue(i), 1.0);
    int ci = (int)(c.cx + 0.5), cj = (int)(c.cy + 0.5), ck = (int)c.cz;
    if (grid.IsInside(ci, cj, ck)) {
      EXPECT_EQ(grid.GridValue(ci, cj, ck), 1.0) << c.r;
    }
    // Every touched voxel is close to the ball (row ends are rounded to the nearest voxel).
    for (const Voxel& v : Touched(grid)) {
      double dx = v[0] - c.cx, dy = v[1] - c.cy, dz = v[2] - c.cz;
      EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), c.r + 2.0);
    }
    // The outline is a subset of the solid ball.
    R3Grid outline(11, 10, 9);
    outline.RasterizeGridSphere(R3Point(c.cx, c.cy, c.cz), c.r, 1.0, 0);
    for (const Voxel& v : Touched(outline)) EXPECT_EQ(grid.GridValue(v[0], v[1], v[2]), 1.0);
    EXPECT_LE(outline.Cardinality(), grid.Cardinality());
  }
}

TEST(R3GridRaster, SphereSlicesBeyondTheRadiusAreSkipped) {
  // Slice 3 has |trunc(3 - 4)| > r: it is skipped, not rooted.
  R3Grid grid(9, 9, 9);
  grid.RasterizeGridSphere(R3Point(4.0, 4.0, 4.0), 0.5, 1.0, 1);
  EXPECT_EQ(Touched(grid), (std::vector<Voxel>{{4, 4, 4}}));
  EXPECT_EQ(grid.L1Norm(), 1.0);
  // Rows whose run lies left of the grid add nothing at x = 0, outline or not: every
  // touched row has a run half-width above 0.7, so dy^2 + dz^2 <= 8.
  for (int solid = 0; solid < 2; solid++) {
    R3Grid side(9, 9, 9);
    side.RasterizeGridSphere(R3Point(-2.2, 4, 4), 3.0, 1.0, solid);
    // A one-voxel run in the middle of an outline slice is both of its ends.
    EXPECT_EQ(side.GridValue(0, 4, 4), solid ? 1.0 : 2.0);
    for (const Voxel& v : Touched(side)) {
      int dy = v[1] - 4, dz = v[2] - 4;
      EXPECT_LE(dy * dy + dz * dz, 8) << v[1] << " " << v[2];
    }
  }
  // Off the grid, NaN or huge: nothing.
  R3Grid none(9, 9, 9);
  none.RasterizeGridSphere(R3Point(-10, 4, 4), 3.0, 1.0, 1);
  none.RasterizeGridSphere(R3Point(NAN, 4, 4), 3.0, 1.0, 1);
  none.RasterizeGridSphere(R3Point(4, 4, 4), NAN, 1.0, 1);
  none.RasterizeGridSphere(R3Point(1e300, 4, 4), 3.0, 1.0, 1);
  EXPECT_EQ(none.L1Norm(), 0.0);
}
