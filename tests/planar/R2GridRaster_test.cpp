// Rasterization into the 2D grid against hand-worked cases and brute-force coverage: a sample
// (i, j) belongs to a shape when the half-open cell row segment [i - 0.5, i + 0.5) x {j}
// meets the shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "planar/R2Grid.h"

namespace {

using Samples = std::set<std::pair<int, int>>;

// The samples with a nonzero value.
Samples Touched(const R2Grid& grid) {
  Samples samples;
  for (int j = 0; j < grid.YResolution(); j++) {
    for (int i = 0; i < grid.XResolution(); i++)
      if (grid.GridValue(i, j) != 0) samples.insert({i, j});
  }
  return samples;
}

std::string Describe(const Samples& samples) {
  std::string text;
  for (const auto& s : samples)
    text += "(" + std::to_string(s.first) + "," + std::to_string(s.second) + ")";
  return text;
}

// Where the row y = j crosses the polygon's edges: an edge crosses when one end lies below j
// and the other at or above it.
std::vector<double> RowCrossings(const std::vector<R2Point>& corners, int j) {
  std::vector<double> xs;
  size_t n = corners.size();
  for (size_t k = 0; k < n; k++) {
    const R2Point& a = corners[(k + n - 1) % n];
    const R2Point& b = corners[k];
    if ((a.Y() < j) == (b.Y() < j)) continue;
    xs.push_back(a.X() + (b.X() - a.X()) * (j - a.Y()) / (b.Y() - a.Y()));
  }
  return xs;
}

// Brute force for a simple polygon on a grid of xres columns: the cell segment, cut to the
// grid's extent [0, xres - 1], meets the region when a crossing lies in it or its centre is
// inside (an odd number of crossings to its right).
bool PolygonCovers(const std::vector<R2Point>& corners, int i, int j, int xres) {
  double lo = std::max(i - 0.5, 0.0), hi = std::min(i + 0.5, xres - 1.0);
  double middle = 0.5 * (lo + hi);
  int right = 0;
  for (double x : RowCrossings(corners, j)) {
    if (x >= lo && (x < hi || (x == hi && hi == xres - 1))) return true;
    if (x > middle) right++;
  }
  return right % 2 == 1;
}

// A random simple polygon: corners at increasing angles around a centre.
std::vector<R2Point> StarPolygon(std::mt19937* random, double cx, double cy, double rmax,
                                 bool clockwise) {
  std::uniform_real_distribution<double> unit(0, 1);
  int n = 3 + (int)(unit(*random) * 7);
  std::vector<double> angles;
  for (int k = 0; k < n; k++) angles.push_back(unit(*random) * RN_TWO_PI);
  std::sort(angles.begin(), angles.end());
  if (clockwise) std::reverse(angles.begin(), angles.end());
  std::vector<R2Point> corners;
  for (double a : angles) {
    double r = rmax * (0.2 + 0.8 * unit(*random));
    corners.push_back(R2Point(cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  return corners;
}

}  // namespace

TEST(R2GridRaster, PointSplatsBilinearWeights) {
  R2Grid grid(3, 2);
  grid.RasterizeGridPoint(1.25, 0.5, 8);
  EXPECT_DOUBLE_EQ(grid.GridValue(1, 0), 3);
  EXPECT_DOUBLE_EQ(grid.GridValue(1, 1), 3);
  EXPECT_DOUBLE_EQ(grid.GridValue(2, 0), 1);
  EXPECT_DOUBLE_EQ(grid.GridValue(2, 1), 1);
  // On the last sample the whole value stays there; outside nothing happens.
  R2Grid corner(3, 2);
  corner.RasterizeGridPoint(2, 1, 5);
  corner.RasterizeGridPoint(2.01, 1, 5);
  corner.RasterizeGridPoint(-0.01, 0, 5);
  corner.RasterizeGridPoint(NAN, 0, 5);
  EXPECT_EQ(corner.GridValue(2, 1), 5);
  EXPECT_EQ(corner.L1Norm(), 5);
}

TEST(R2GridRaster, SpansStepAlongTheMajorAxis) {
  struct Case {
    int p1[2], p2[2];
    Samples samples;
  } cases[] = {
      {{0, 0}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{4, 2}, {0, 0}, {{4, 2}, {3, 2}, {2, 1}, {1, 1}, {0, 0}}},
      {{1, 0}, {2, 4}, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}}},
      {{3, 3}, {3, 3}, {{3, 3}}},
      {{0, 4}, {4, 0}, {{0, 4}, {1, 3}, {2, 2}, {3, 1}, {4, 0}}},
      // Ends outside the grid: only the samples inside receive the value.
      {{-2, 1}, {6, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {{2, -3}, {2, 9}, {{2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {{-4, -2}, {4, 2}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {{-10, 0}, {-1, 3}, {}},
      // The farthest ends an int holds: the line y = x / 2 through the origin.
      {{INT_MIN, INT_MIN / 2},
       {INT_MAX - 1, (INT_MAX - 1) / 2},
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
  };
  for (const Case& c : cases) {
    R2Grid grid(5, 5);
    grid.RasterizeGridSpan(c.p1, c.p2, 1);
    EXPECT_EQ(Touched(grid), c.samples) << "(" << c.p1[0] << "," << c.p1[1] << ") to (" << c.p2[0]
                                        << "," << c.p2[1] << "): " << Describe(Touched(grid));
    EXPECT_EQ(grid.L1Norm(), (double)c.samples.size()) << "each sample once";
  }
}

TEST(R2GridRaster, CirclesCoverTheCellsTheyMeet) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> position(-3, 11), radius(0, 4);
  for (int trial = 0; trial < 300; trial++) {
    R2Point center(position(random), position(random));
    double r = radius(random);
    R2Grid grid(9, 7);
    grid.RasterizeGridCircle(center, r, 1);
    Samples expected;
    for (int j = 0; j < 7; j++) {
      double dy = j - center.Y();
      if (dy * dy > r * r) continue;
      for (int i = 0; i < 9; i++) {
        double x = std::max(i - 0.5, std::min(i + 0.5, center.X()));
        if ((x - center.X()) * (x - center.X()) + dy * dy <= r * r) expected.insert({i, j});
      }
    }
    EXPECT_EQ(Touched(grid), expected)
        << "centre (" << center.X() << ", " << center.Y() << "), radius " << r;
    EXPECT_EQ(grid.L1Norm(), (double)expected.size());
  }
  // A row just past the disk, which the rounded row range includes, stays empty: its radicand
  // is negative.
  R2Grid grid(5, 5);
  grid.RasterizeGridCircle(R2Point(2, 2.4), 1.0, 1);
  EXPECT_EQ(Touched(grid), (Samples{{1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}));
  for (double bad : {(double)NAN, -1.0, 1e300}) {
    R2Grid other(3, 3);
    other.RasterizeGridCircle(R2Point(1, 1), bad, 1);
    EXPECT_LE(other.L1Norm(), 9) << bad;
  }
}

TEST(R2GridRaster, PolygonsCoverTheCellsTheyMeet) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> position(-2, 12), size(1, 9);
  for (int trial = 0; trial < 300; trial++) {
    std::vector<R2Point> corners =
        StarPolygon(&random, position(random), position(random), size(random), trial % 2 == 1);
    R2Grid grid(11, 9);
    grid.RasterizeGridPolygon(R2Polygon(corners.data(), (int)corners.size()), 1);
    Samples expected;
    for (int j = 0; j < 9; j++) {
      for (int i = 0; i < 11; i++)
        if (PolygonCovers(corners, i, j, 11)) expected.insert({i, j});
    }
    EXPECT_EQ(Touched(grid), expected) << "trial " << trial << ": " << Describe(Touched(grid));
    EXPECT_EQ(grid.L1Norm(), (double)expected.size()) << "trial " << trial;
  }
}

TEST(R2GridRaster, PolygonRowsAreHalfOpen) {
  // A row is crossed by an edge with one end below it and one at or above it: the square on
  // rows 1 to 3 fills rows 2 and 3, columns 1 to 3.
  const R2Point square[4] = {R2Point(1, 1), R2Point(3, 1), R2Point(3, 3), R2Point(1, 3)};
  R2Grid grid(5, 5);
  grid.RasterizeGridPolygon(R2Polygon(square, 4), 1);
  Samples expected;
  for (int j = 2; j <= 3; j++)
    for (int i = 1; i <= 3; i++) expected.insert({i, j});
  EXPECT_EQ(Touched(grid), expected) << Describe(Touched(grid));
  // A polygon larger than the grid covers every sample, row 0 included.
  const R2Point big[4] = {R2Point(-5, -5), R2Point(20, -5), R2Point(20, 20), R2Point(-5, 20)};
  R2Grid all(4, 3);
  all.RasterizeGridPolygon(R2Polygon(big, 4), 1);
  EXPECT_EQ(Touched(all).size(), 12u) << Describe(Touched(all));
  // A triangle from integer corners.
  const int a[2] = {0, 0}, b[2] = {4, 0}, c[2] = {0, 4};
  R2Grid triangle(5, 5);
  triangle.RasterizeGridTriangle(a, b, c, 1);
  std::vector<R2Point> corners = {R2Point(0, 0), R2Point(4, 0), R2Point(0, 4)};
  Samples inside;
  for (int j = 0; j < 5; j++)
    for (int i = 0; i < 5; i++)
      if (PolygonCovers(corners, i, j, 5)) inside.insert({i, j});
  EXPECT_EQ(Touched(triangle), inside) << Describe(Touched(triangle));
}

TEST(R2GridRaster, DegeneratePolygons) {
  // One corner is splatted, two are a span between rounded ends, none outside the grid.
  const R2Point one[1] = {R2Point(1.5, 1)};
  R2Grid grid(4, 4);
  grid.RasterizeGridPolygon(R2Polygon(one, 1), 2);
  EXPECT_EQ(grid.GridValue(1, 1), 1);
  EXPECT_EQ(grid.GridValue(2, 1), 1);
  const R2Point two[2] = {R2Point(0.4, 0.2), R2Point(3.2, 2.6)};
  R2Grid span(4, 4);
  span.RasterizeGridPolygon(R2Polygon(two, 2), 1);
  // Clipped at x = 3, the segment ends at y = 0.2 + 2.6 * 2.4 / 2.8 = 2.43.
  EXPECT_EQ(Touched(span), (Samples{{0, 0}, {1, 1}, {2, 2}, {3, 2}}));
  EXPECT_EQ(span.L1Norm(), 4);
  const R2Point outside[3] = {R2Point(10, 10), R2Point(12, 10), R2Point(11, 12)};
  R2Grid none(4, 4);
  none.RasterizeGridPolygon(R2Polygon(outside, 3), 1);
  EXPECT_EQ(none.L1Norm(), 0);
}

TEST(R2GridRaster, WorldPolygonsGoThroughTheMapping) {
  // World box (0, 0)-(8, 8) on a 5 x 5 grid: world = 2 * grid.
  R2Grid world(5, 5, R2Box(0, 0, 8, 8));
  const R2Point square[4] = {R2Point(2, 2), R2Point(6, 2), R2Point(6, 6), R2Point(2, 6)};
  world.RasterizeWorldPolygon(R2Polygon(square, 4), 1);
  R2Grid grid(5, 5);
  const R2Point grid_square[4] = {R2Point(1, 1), R2Point(3, 1), R2Point(3, 3), R2Point(1, 3)};
  grid.RasterizeGridPolygon(R2Polygon(grid_square, 4), 1);
  EXPECT_EQ(Touched(world), Touched(grid));
  EXPECT_FALSE(Touched(world).empty());
}
