/*
 * Checks the grid class through small grids whose results can be worked out by hand: storage and
 * copying, world mappings, sampling, statistics, arithmetic, resampling and printing. Each test
 * builds its own grids, so tests share no state and can run in any order; the two helpers supply a
 * predictable ramp and an exact comparison. Equality is exact where a result must be reproduced
 * bit for bit or is exactly representable, and has a tolerance where rounding enters. Tests of
 * refused input capture stderr around the call, and each capture must be collected before the next
 * one starts.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "grid/R3Grid.h"

namespace {

// A grid whose sample (i, j, k) holds i + 10 j + 100 k.
R3Grid RampGrid(int xres, int yres, int zres) {
  // With at most ten samples along x and y, each value spells out its own indices, so a swapped
  // axis or wrong stride shows up. The values are also linear in position, which makes
  // interpolated results easy to predict.
  R3Grid grid(xres, yres, zres);
  for (int k = 0; k < zres; k++)
    for (int j = 0; j < yres; j++)
      for (int i = 0; i < xres; i++) grid.SetGridValue(i, j, k, i + 10.0 * j + 100.0 * k);
  return grid;
}

// Compares by linear index and ignores shape, so a caller that cares about shape must check the
// resolutions too. A NaN makes the grids differ, even from themselves.
bool SameValues(const R3Grid& a, const R3Grid& b) {
  // Without this, a smaller b would be read past its end.
  if (a.NEntries() != b.NEntries()) return false;
  for (int i = 0; i < a.NEntries(); i++)
    if (a.GridValue(i) != b.GridValue(i)) return false;
  return true;
}

}  // namespace

TEST(R3Grid, ConstructionZeroesValuesAndSetsSizes) {
  R3Grid grid(4, 3, 2);
  EXPECT_EQ(grid.XResolution(), 4);
  EXPECT_EQ(grid.YResolution(), 3);
  EXPECT_EQ(grid.ZResolution(), 2);
  EXPECT_EQ(grid.RowSize(), 4);
  // Strides follow from x running fastest: a sheet is 4 * 3 = 12 entries, and two sheets make 24.
  EXPECT_EQ(grid.SheetSize(), 12);
  EXPECT_EQ(grid.NEntries(), 24);
  ASSERT_NE(grid.GridValues(), nullptr);
  for (int i = 0; i < 24; i++) EXPECT_EQ(grid.GridValue(i), 0.0);
  EXPECT_EQ(grid.WorldToGridScaleFactor(), 1.0);
  EXPECT_EQ(grid.GridToWorldScaleFactor(), 1.0);
  // A new grid maps world to grid by the identity, and positions outside the grid are not clamped.
  R3Point p = grid.GridPosition(1.5, -2, 7);
  EXPECT_EQ(p.X(), 1.5);
  EXPECT_EQ(p.Y(), -2);
  EXPECT_EQ(p.Z(), 7);

  // One zero resolution is enough to leave the grid without an array.
  R3Grid empty(0, 5, 5);
  EXPECT_EQ(empty.NEntries(), 0);
  EXPECT_EQ(empty.GridValues(), nullptr);
}

TEST(R3Grid, SizesBeyondThirtyTwoBitsAreRefused) {
  // In 32 bits 65536 * 65536 wraps to 0 and could pass for an empty grid, while 2000 * 2000 * 1000
  // = 4e9 lies above INT_MAX. A negative resolution is refused in the same way.
  const int cases[][3] = {{65536, 65536, 1}, {2000, 2000, 1000}, {-1, 4, 4}, {INT_MAX, 2, 1}};
  for (const auto& c : cases) {
    // The message is written during construction, so capturing has to begin before the grid is
    // declared.
    testing::internal::CaptureStderr();
    R3Grid grid(c[0], c[1], c[2]);
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("Unable to allocate grid"), std::string::npos) << message;
    EXPECT_EQ(grid.NEntries(), 0) << c[0] << " " << c[1] << " " << c[2];
    EXPECT_EQ(grid.GridValues(), nullptr);
    // The refused resolutions must not survive, or loops over them would index a null array.
    EXPECT_EQ(grid.XResolution(), 0);
  }
}

TEST(R3Grid, CopyAndAssignmentAreExact) {
  R3Grid a = RampGrid(5, 4, 3);
  // A mapping other than the identity, so that a copy which forgot it would be noticed.
  a.SetWorldToGridTransformation(R3Box(0, 0, 0, 2, 1, 1));
  R3Grid b(a);
  EXPECT_TRUE(SameValues(a, b));
  EXPECT_EQ(b.WorldToGridScaleFactor(), a.WorldToGridScaleFactor());
  R3Point pa = a.WorldPosition(1, 2, 3), pb = b.WorldPosition(1, 2, 3);
  EXPECT_EQ(pa.X(), pb.X());
  EXPECT_EQ(pa.Y(), pb.Y());
  EXPECT_EQ(pa.Z(), pb.Z());

  R3Grid c(2, 2, 2);  // different size: reallocated
  c = a;
  EXPECT_EQ(c.XResolution(), 5);
  EXPECT_TRUE(SameValues(a, c));
  // 3 * 4 * 5 and 5 * 4 * 3 are both 60 entries.
  R3Grid d(3, 4, 5);  // same size, other shape: array reused, shape copied
  // Taken before the assignment, so an unchanged address shows that the array was kept.
  const double* before = d.GridValues();
  d = a;
  EXPECT_EQ(d.GridValues(), before);
  EXPECT_EQ(d.XResolution(), 5);
  EXPECT_EQ(d.RowSize(), 5);
  EXPECT_TRUE(SameValues(a, d));
  // Assigning an empty grid must also drop the old array, not just set the count to 0.
  R3Grid e(0, 0, 0);
  d = e;
  EXPECT_EQ(d.NEntries(), 0);
  EXPECT_EQ(d.GridValues(), nullptr);
}

TEST(R3Grid, BoxMappingCentresTheBoxWithCubicVoxels) {
  R3Grid grid(64, 32, 16);
  // The tightest axis sets one scale for all three: z has 15 steps for an edge of 1, so 15 voxels
  // per unit. The box then reaches 7.5 voxels either side of each middle: 31.5 in x gives 24 to
  // 39, 15.5 in y gives 8 to 23.
  grid.SetWorldToGridTransformation(R3Box(0, 0, 0, 1, 1, 1));
  R3Point lo = grid.GridPosition(0, 0, 0), hi = grid.GridPosition(1, 1, 1);
  EXPECT_NEAR(lo.X(), 24, 1e-12);
  EXPECT_NEAR(hi.X(), 39, 1e-12);
  EXPECT_NEAR(lo.Y(), 8, 1e-12);
  EXPECT_NEAR(hi.Y(), 23, 1e-12);
  EXPECT_NEAR(lo.Z(), 0, 1e-12);
  EXPECT_NEAR(hi.Z(), 15, 1e-12);
  EXPECT_NEAR(grid.GridToWorldScaleFactor(), 1.0 / 15, 1e-8);
  EXPECT_NEAR(grid.WorldToGridScaleFactor() * grid.GridToWorldScaleFactor(), 1.0, 1e-15);
  for (int dim = 0; dim < 3; dim++) EXPECT_NEAR(grid.WorldSpacing(dim), 1.0 / 15, 1e-12);
  R3Point back = grid.WorldPosition(hi.X(), hi.Y(), hi.Z());
  EXPECT_NEAR(back.X(), 1, 1e-12);
  EXPECT_NEAR(back.Y(), 1, 1e-12);
  EXPECT_NEAR(back.Z(), 1, 1e-12);

  // A flat box leaves the mapping alone.
  R3Grid flat(8, 8, 8);
  // With no extent along z there is no scale to derive, so the identity stays.
  flat.SetWorldToGridTransformation(R3Box(0, 0, 0, 1, 1, 0));
  EXPECT_EQ(flat.WorldToGridScaleFactor(), 1.0);
}

TEST(R3Grid, BallMappingFillsTheGrid) {
  R3Grid grid(21, 11, 31);
  R3Point origin(1, 2, 3);
  grid.SetWorldToGridTransformation(origin, R3Vector(0, 0, -1), R3Vector(0, 1, 0), 2.0);
  // The ball's centre lands in the middle of the samples, (res - 1) / 2 on each axis.
  R3Point c = grid.GridPosition(origin);
  EXPECT_NEAR(c.X(), 10, 1e-12);
  EXPECT_NEAR(c.Y(), 5, 1e-12);
  EXPECT_NEAR(c.Z(), 15, 1e-12);
  // The radius becomes the smallest half extent, 5 voxels.
  R3Point e = grid.GridPosition(3, 2, 3);
  EXPECT_NEAR(e.X(), 15, 1e-12);
  EXPECT_NEAR(grid.WorldToGridScaleFactor(), 2.5, 1e-8);

  // A zero radius would need an infinite scale.
  R3Grid untouched(9, 9, 9);
  untouched.SetWorldToGridTransformation(origin, R3Vector(0, 0, -1), R3Vector(0, 1, 0), 0.0);
  EXPECT_EQ(untouched.WorldToGridScaleFactor(), 1.0);
  // A single sample along y has half extent 0, which would scale the whole ball to a point.
  R3Grid thin(9, 1, 9);
  thin.SetWorldToGridTransformation(origin, R3Vector(0, 0, -1), R3Vector(0, 1, 0), 1.0);
  EXPECT_EQ(thin.WorldToGridScaleFactor(), 1.0);
}

TEST(R3Grid, MappingsInvertExactlyForLargeAndSmallWorlds) {
  // Scales of 1e-3 and below have determinants under the matrix inverse's fixed bound; huge
  // scales overflow its cofactors. The grid-to-world mapping must still undo the mapping.
  struct Case {
    // Chooses between the ball overload and the box overload.
    bool ball;
    double unit;  // the ball's radius or the box's edge, in world units
  } cases[] = {{true, 3e4},  {true, 2e6},   {true, 1e-5},  {true, 1e-120},  {true, 1},
               {false, 1e5}, {false, 1e12}, {false, 1e-7}, {false, 1e-110}, {false, 3}};
  for (const Case& c : cases) {
    R3Grid grid(17, 13, 21);
    // The origin grows with the unit, so each case poses the same problem at another scale.
    R3Point origin(0.3 * c.unit, -2 * c.unit, 0.7 * c.unit);
    testing::internal::CaptureStderr();
    if (c.ball)
      grid.SetWorldToGridTransformation(origin, R3Vector(0.2, -0.3, -1), R3Vector(0.1, 1, 0),
                                        c.unit);
    else
      grid.SetWorldToGridTransformation(R3Box(
          origin, R3Point(origin.X() + c.unit, origin.Y() + 2 * c.unit, origin.Z() + c.unit)));
    std::string messages = testing::internal::GetCapturedStderr();
    // Silence matters here: a mapping reported as singular would fail even if its numbers came out
    // right.
    EXPECT_EQ(messages, "") << c.unit;
    EXPECT_NEAR(grid.WorldToGridScaleFactor() * grid.GridToWorldScaleFactor(), 1, 1e-15);
    // Two opposite corners and a point between samples.
    const R3Point grid_points[] = {R3Point(0, 0, 0), R3Point(16, 12, 20), R3Point(3.5, 9, 1)};
    for (const R3Point& q : grid_points) {
      R3Point w = grid.WorldPosition(q);
      R3Point back = grid.GridPosition(w);
      // The error is measured in voxels, so one tolerance serves worlds of every size.
      for (int dim = 0; dim < 3; dim++) EXPECT_NEAR(back[dim], q[dim], 1e-12) << c.unit;
      // The world point lies as far from the origin as the grid point from its image.
      R3Point o = grid.GridPosition(origin);
      // Lengths are unaffected by rotation, so the check also holds for the ball's tilted axes.
      // Dividing by the unit keeps both sides comparable from 1e-120 to 1e12.
      double world = (w - origin).Length() / c.unit;
      double voxels = (q - o).Length() * grid.WorldSpacing(0) / c.unit;
      EXPECT_NEAR(world, voxels, 1e-12) << c.unit;
    }
    for (int dim = 0; dim < 3; dim++)
      EXPECT_NEAR(grid.WorldSpacing(dim) / grid.GridToWorldScaleFactor(), 1, 1e-7) << c.unit;
  }

  // An ordinary mapping keeps the plain inverse's bits; a singular one its report.
  R4Matrix m(2, 0.5, 0, 3, 0, 1.5, 0.25, -1, 0.125, 0, 0.75, 2, 0, 0, 0, 1);
  R3Grid grid(4, 4, 4);
  grid.SetWorldToGridTransformation(R3Affine(m, 0));
  // Compared with ==, not a tolerance, so the route taken for extreme scales must not alter
  // ordinary results.
  EXPECT_TRUE(grid.GridToWorldTransformation().Matrix() == m.Inverse());
  testing::internal::CaptureStderr();
  // A null matrix has no inverse: the failure is reported and the grid-to-world matrix becomes
  // zero.
  grid.SetWorldToGridTransformation(R3Affine(R4null_matrix, 0));
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("Unable to invert matrix with zero determinant"), std::string::npos);
  EXPECT_TRUE(grid.GridToWorldTransformation().Matrix().IsZero());
}

TEST(R3Grid, TrilinearSamplingInsideOnFacesAndOutside) {
  R3Grid grid = RampGrid(4, 3, 2);
  // The ramp is linear, so trilinear sampling reproduces it inside the grid.
  struct Case {
    // Valid positions run from 0 to the last index inclusive, here (3, 2, 1). Beyond that, even by
    // 1e-12, the sample is 0 and not the nearest face's value; NaN and infinities count as
    // outside.
    double x, y, z, expected;
  } cases[] = {
      {0, 0, 0, 0},
      {1.25, 0.5, 0.75, 1.25 + 5 + 75},
      {3, 2, 1, 3 + 20 + 100},
      {3, 1.5, 0.5, 3 + 15 + 50},
      {2.5, 2, 0, 2.5 + 20},
      {3 + 1e-9, 1, 0, 0},
      {-1e-12, 1, 0, 0},
      {1, 2.0000001, 0, 0},
      {1, 1, 1.5, 0},
      {NAN, 1, 1, 0},
      {1, NAN, 1, 0},
      {1, 1, NAN, 0},
      {INFINITY, 1, 1, 0},
      {-INFINITY, 1, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(grid.GridValue(c.x, c.y, c.z), c.expected, 1e-12)
        << c.x << " " << c.y << " " << c.z;

  // With one sample only the position 0 is inside, and there is no neighbour to blend with.
  R3Grid one(1, 1, 1);
  one.SetGridValue(0, 0, 0, 7);
  EXPECT_EQ(one.GridValue(0.0, 0.0, 0.0), 7);
  EXPECT_EQ(one.GridValue(0.5, 0.0, 0.0), 0);
  EXPECT_EQ(one.GridValue(0.0, 0.0, -0.5), 0);
}

// The packed floats are the samples, read as the doubles are; unpacking restores every
// double, and a grid that single precision cannot hold is left as it is.
TEST(R3Grid, FloatSamplesPackInPlaceAndRestoreExactly) {
  R3Grid grid = RampGrid(5, 4, 3);
  grid.SetGridValue(7, -16777216.0);  // 2^24: still a float
  // Packing overwrites the array, so the expected doubles must be copied first.
  const R3Grid original(grid);
  const int res[3] = {5, 4, 3};
  const double positions[][3] = {{0, 0, 0}, {1.25, 2.5, 0.75}, {4, 3, 2}, {3.9, 0.1, 1.5}};
  {
    // The packed state lasts as long as this object; the grid is compared with the original only
    // after the block has ended.
    R3GridSamples samples(grid);
    ASSERT_NE(samples.FloatValues(), nullptr);
    // Only one of the two pointers is set, which tells the reader which type the array holds.
    EXPECT_EQ(samples.DoubleValues(), nullptr);
    EXPECT_EQ((const void*)samples.FloatValues(), (const void*)grid.GridValues());
    for (int i = 0; i < grid.NEntries(); i++) {
      EXPECT_EQ(samples.FloatValues()[i], (float)original.GridValue(i)) << i;
    }
    for (const auto& p : positions) {
      // The strides are passed in: 5 per row and 5 * 4 = 20 per sheet. Equality can be exact
      // because each packed float converts back to the very same double.
      EXPECT_EQ(R3Grid::TrilinearValue(samples.FloatValues(), res, 5, 20, p[0], p[1], p[2]),
                original.GridValue(p[0], p[1], p[2]));
    }
  }
  EXPECT_TRUE(SameValues(grid, original));

  // One such sample anywhere is enough to refuse the whole grid, since it would come back as
  // 16777216.
  grid.SetGridValue(3, 16777217.0);  // 2^24 + 1 rounds in single precision
  const R3Grid unpackable(grid);
  {
    R3GridSamples samples(grid);
    EXPECT_EQ(samples.FloatValues(), nullptr);
    // The fallback is the grid's own array, not a copy.
    EXPECT_EQ(samples.DoubleValues(), grid.GridValues());
  }
  // The direct call refuses as well, and must do so before it has changed any sample.
  EXPECT_EQ(grid.PackFloatSamples(), nullptr);
  EXPECT_TRUE(SameValues(grid, unpackable));
}

TEST(R3Grid, GaussianSampling) {
  R3Grid grid(9, 9, 9);
  grid.Clear(3);
  // A constant grid has the constant as its weighted mean, near the border too.
  EXPECT_NEAR(grid.GridValue(4.0, 4.0, 4.0, 1.0), 3, 1e-12);
  // Close to three faces the window is cut, so the mean is 3 only if the weights are divided by
  // the sum over the samples really used.
  EXPECT_NEAR(grid.GridValue(0.2, 8.0, 0.0, 2.0), 3, 1e-12);
  EXPECT_EQ(grid.GridValue(-0.1, 4.0, 4.0, 1.0), 0);
  EXPECT_EQ(grid.GridValue(NAN, 4.0, 4.0, 1.0), 0);
  // A NaN width gives 0 like a NaN position, instead of spreading into the result.
  EXPECT_EQ(grid.GridValue(4.0, 4.0, 4.0, NAN), 0);
  // A single spike is seen with the normalized weight of its offset.
  R3Grid spike(9, 9, 9);
  spike.SetGridValue(4, 4, 4, 1);
  double v = spike.GridValue(4.0, 4.0, 4.0, 1.0);
  EXPECT_GT(v, 0);
  EXPECT_GT(v, spike.GridValue(5.0, 4.0, 4.0, 1.0));
  // One voxel away at sigma 1 the weight falls by exp(-1/2), about 0.607. The ratio shows this
  // only because the weight sums of the two windows agree.
  EXPECT_NEAR(spike.GridValue(5.0, 4.0, 4.0, 1.0) / v, std::exp(-0.5), 1e-12);
}

TEST(R3Grid, Statistics) {
  // The samples are -1, 1, 0 and 2; the one at (0, 1, 0) keeps its initial 0.
  R3Grid grid(2, 2, 1);
  grid.SetGridValue(0, 0, 0, -1);
  grid.SetGridValue(1, 0, 0, 1);
  grid.SetGridValue(1, 1, 0, 2);
  // Counts nonzero samples, negative ones included.
  EXPECT_EQ(grid.Cardinality(), 3);
  // The sum is signed: -1 + 1 + 2 = 2, where absolute values would give 4.
  EXPECT_EQ(grid.L1Norm(), 2);
  EXPECT_EQ(grid.L2NormSquared(), 6);
  EXPECT_EQ(grid.Range().Min(), -1);
  EXPECT_EQ(grid.Range().Max(), 2);
  // Mean of the squares less the square of the mean, (2 / 4)^2 = 0.25.
  EXPECT_NEAR(grid.Variance(), 6.0 / 4 - 0.25, 1e-15);
  R3Point c = grid.GridCentroid();
  // Negative weights can push the centroid outside the grid, here past the last x index of 1.
  EXPECT_NEAR(c.X(), 1.5, 1e-15);  // (-0 + 1 + 2) / 2
  EXPECT_NEAR(c.Y(), 1.0, 1e-15);
  // The values cancel, so dividing by their sum would give NaN or infinity; the centroid is 0
  // instead.
  R3Grid balanced(2, 1, 1);
  balanced.SetGridValue(0, 0, 0, -1);
  balanced.SetGridValue(1, 0, 0, 1);
  EXPECT_EQ(balanced.L1Norm(), 0);
  R3Point zero = balanced.GridCentroid();
  EXPECT_EQ(zero.X(), 0);

  R3Grid empty(0, 0, 0);
  // With no samples the range is inverted, its minimum above its maximum, so callers must expect
  // this for an empty grid.
  EXPECT_EQ(empty.Range().Min(), 3.4028234663852886e38);
  EXPECT_EQ(empty.Range().Max(), -3.4028234663852886e38);
  EXPECT_EQ(empty.Variance(), 0);
}

TEST(R3Grid, PrincipleAxesFollowTheMass) {
  R3Grid grid(9, 9, 9);
  // A line of mass along y, heavier on its +y end.
  for (int j = 0; j < 9; j++) grid.SetGridValue(4, j, 4, 1 + (j > 4 ? 1 : 0));
  double variances[3];
  R3Point center(4, 4, 4);
  R3Triad axes = grid.GridPrincipleAxes(&center, variances);
  // Tests the sign too: an axis of inertia has no direction of its own, and the heavier end
  // decides that it points to +y.
  EXPECT_NEAR(axes[0].Y(), 1, 1e-9);
  EXPECT_GT(variances[0], 1);
  // The line has no thickness in x or z, so nothing is spread along the second axis.
  EXPECT_NEAR(variances[1], 0, 1e-9);
  // The triad must be right-handed. With the first axis along y the third lies in the xz plane, so
  // its x and z components are the ones to compare.
  R3Vector cross = axes[0] % axes[1];
  EXPECT_NEAR(cross.X(), axes[2].X(), 1e-12);
  EXPECT_NEAR(cross.Z(), axes[2].Z(), 1e-12);
  R3Grid empty(3, 3, 3);
  // A variance cannot be negative, so -5 shows that a grid without mass leaves the output array
  // unwritten.
  double untouched[3] = {-5, -5, -5};
  R3Triad xyz = empty.GridPrincipleAxes(nullptr, untouched);
  EXPECT_EQ(xyz[0].X(), 1);
  EXPECT_EQ(xyz[2].Z(), 1);
  EXPECT_EQ(untouched[0], -5);
}

TEST(R3Grid, ElementWiseArithmetic) {
  struct Case {
    const char* name;
    // Lambdas without captures convert to plain function pointers, so the cases fit in a simple
    // table.
    void (*op)(R3Grid&);
    // The fill value and the exact result. Several rows fix a rule: Pow works on the magnitude, so
    // -2 cubed gives 8; a divisor as small as 1e-21 changes nothing; a value equal to the
    // threshold counts as low.
    double in, out;
  } cases[] = {
      {"Clear", [](R3Grid& g) { g.Clear(4); }, -2, 4},
      {"Abs", [](R3Grid& g) { g.Abs(); }, -2, 2},
      {"Negate", [](R3Grid& g) { g.Negate(); }, -2, 2},
      {"Sqrt", [](R3Grid& g) { g.Sqrt(); }, 9, 3},
      {"Square", [](R3Grid& g) { g.Square(); }, -3, 9},
      {"Invert", [](R3Grid& g) { g.Invert(); }, 4, 0.25},
      {"Pow", [](R3Grid& g) { g.Pow(3); }, -2, 8},
      {"Add", [](R3Grid& g) { g.Add(1.5); }, 1, 2.5},
      {"Subtract", [](R3Grid& g) { g.Subtract(1.5); }, 1, -0.5},
      {"Multiply", [](R3Grid& g) { g.Multiply(3); }, 2, 6},
      {"Divide", [](R3Grid& g) { g.Divide(4); }, 2, 0.5},
      {"DivideTiny", [](R3Grid& g) { g.Divide(1e-21); }, 2, 2},
      {"ThresholdLow", [](R3Grid& g) { g.Threshold(0.5, 0, R3_GRID_KEEP_VALUE); }, 0.5, 0},
      {"ThresholdKeep", [](R3Grid& g) { g.Threshold(0.5, 0, R3_GRID_KEEP_VALUE); }, 0.7, 0.7},
      {"ThresholdHigh", [](R3Grid& g) { g.Threshold(0.5, -1, 1); }, 0.7, 1},
      {"ThresholdNone", [](R3Grid& g) { g.Threshold(0.5, R3_GRID_KEEP_VALUE, R3_GRID_KEEP_VALUE); },
       0.2, 0.2},
  };
  for (const Case& c : cases) {
    R3Grid grid(3, 2, 1);
    grid.Clear(c.in);
    c.op(grid);
    for (int i = 0; i < grid.NEntries(); i++) EXPECT_EQ(grid.GridValue(i), c.out) << c.name;
  }
  // A NaN is neither at most nor above the threshold.
  R3Grid t(3, 1, 1);
  // Both comparisons with a NaN are false, so neither replacement may be written to it.
  t.SetGridValue(0, NAN);
  t.SetGridValue(1, 0.2);
  t.SetGridValue(2, 0.9);
  t.Threshold(0.5, -1, 1);
  EXPECT_TRUE(std::isnan(t.GridValue(0)));
  EXPECT_EQ(t.GridValue(1), -1);
  EXPECT_EQ(t.GridValue(2), 1);
  R3Grid g(2, 1, 1);
  g.SetGridValue(0, 3);
  g.SetGridValue(1, 4);
  // Divides by the root of the sum of squares, here 5, giving 3 / 5 and 4 / 5.
  g.Normalize();
  EXPECT_NEAR(g.GridValue(0), 0.6, 1e-15);
  EXPECT_NEAR(g.GridValue(1), 0.8, 1e-15);
  R3Grid zero(2, 1, 1);
  // A norm of 0 leaves the samples as they are instead of turning them into NaN.
  zero.Normalize();
  EXPECT_EQ(zero.GridValue(0), 0);
}

TEST(R3Grid, TwoGridOperations) {
  R3Grid a(3, 1, 1), b(3, 1, 1);
  for (int i = 0; i < 3; i++) {
    a.SetGridValue(i, i + 1);  // 1 2 3
    b.SetGridValue(i, i - 1);  // -1 0 1
  }
  EXPECT_EQ(a.Dot(b), -1 + 0 + 3);
  // Each pair differs by 2, so the distances are 3 * 2 = 6 and 3 * 4 = 12.
  EXPECT_EQ(a.L1Distance(b), 6);
  EXPECT_EQ(a.L2DistanceSquared(b), 12);
  R3Grid d(a);
  d.Divide(b);
  EXPECT_EQ(d.GridValue(0), -1);
  EXPECT_EQ(d.GridValue(1), 2);  // left where b is 0
  EXPECT_EQ(d.GridValue(2), 3);
  R3Grid m(a);
  // Keeps the samples where b is nonzero, whatever its value, and clears the rest.
  m.Mask(b);
  EXPECT_EQ(m.GridValue(1), 0);
  EXPECT_EQ(m.GridValue(2), 3);
  R3Grid s(a);
  // Chained on purpose: each result depends on the one before, so the order of these calls matters
  // to the values below.
  s.Add(b);
  s.Multiply(b);
  s.Subtract(b);
  EXPECT_EQ(s.GridValue(0), 1);  // (1 - 1) * -1 + 1
  EXPECT_EQ(s.GridValue(2), 3);  // (3 + 1) * 1 - 1
  R3Grid c(a);
  c.Copy(b);
  EXPECT_TRUE(SameValues(c, b));

  // A grid of another size is refused and nothing changes.
  R3Grid other(4, 1, 1);
  // Filled with 5 so that a sample written by mistake would be visible in t.
  other.Clear(5);
  R3Grid t(a);
  testing::internal::CaptureStderr();
  t.Add(other);
  t.Subtract(other);
  t.Multiply(other);
  t.Divide(other);
  t.Mask(other);
  t.Copy(other);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("same size"), std::string::npos) << messages;
  EXPECT_TRUE(SameValues(t, a));
  testing::internal::CaptureStderr();
  // These return a number, so a refusal shows as 0, which alone cannot be told from a true result
  // of 0.
  EXPECT_EQ(a.Dot(other), 0);
  EXPECT_EQ(a.L1Distance(other), 0);
  EXPECT_EQ(a.L2DistanceSquared(other), 0);
  // The text is not examined, but the capture has to be closed.
  testing::internal::GetCapturedStderr();
}

TEST(R3Grid, AddFilterPlacesItsCentre) {
  R3Grid filter(3, 3, 3);
  filter.SetGridValue(1, 1, 1, 1);
  filter.SetGridValue(2, 1, 1, 0.5);
  R3Grid grid(6, 6, 6);
  // Filter sample f goes to position + (f - centre), scaled by the last argument: (2, 1, 1) lands
  // on (3, 3, 4) with 0.5 * 2 = 1.
  grid.Add(filter, R3Point(2, 3, 4), R3Point(1, 1, 1), 2.0);
  EXPECT_EQ(grid.GridValue(2, 3, 4), 2.0);
  EXPECT_EQ(grid.GridValue(3, 3, 4), 1.0);
  EXPECT_EQ(grid.L1Norm(), 3.0);
  // Partly outside: only the part inside is added; entirely outside adds nothing.
  R3Grid edge(6, 6, 6);
  // The 0.5 sample would land at x = 6, one past the last index, and is dropped without wrapping
  // into the next row.
  edge.Add(filter, R3Point(5, 0, 0), R3Point(1, 1, 1), 1.0);
  EXPECT_EQ(edge.GridValue(5, 0, 0), 1.0);
  EXPECT_EQ(edge.L1Norm(), 1.0);
  R3Grid far(6, 6, 6);
  far.Add(filter, R3Point(-5, 0, 0), R3Point(1, 1, 1), 1.0);
  // A NaN position has no voxel to land on and must add nothing.
  far.Add(filter, R3Point(NAN, 0, 0), R3Point(1, 1, 1), 1.0);
  EXPECT_EQ(far.L1Norm(), 0.0);
}

TEST(R3Grid, ResampleKeepsLinearRampsAndEnds) {
  R3Grid grid = RampGrid(5, 3, 2);
  // Asserted, because the reads below use indices that exist only after the resize. First and last
  // samples stay in place, so the x step is 4 / 8 and the y step 2 / 4.
  ASSERT_TRUE(grid.Resample(9, 5, 1));
  EXPECT_EQ(grid.XResolution(), 9);
  EXPECT_EQ(grid.NEntries(), 45);
  // x steps of 0.5, y steps of 0.5, the single z sample at the old last index.
  EXPECT_NEAR(grid.GridValue(3, 1, 0), 1.5 + 5 + 100, 1e-12);
  EXPECT_NEAR(grid.GridValue(8, 4, 0), 4 + 20 + 100, 1e-12);
  // Resampling to nothing succeeds and leaves an empty grid, while a negative size is reported as
  // a failure.
  ASSERT_TRUE(grid.Resample(0, 4, 4));
  EXPECT_EQ(grid.NEntries(), 0);
  EXPECT_EQ(grid.GridValues(), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(grid.Resample(-1, 4, 4));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to resample"), std::string::npos);
}

TEST(R3Grid, PrintWritesRowsAndSlices) {
  R3Grid grid(2, 2, 2);
  for (int i = 0; i < 8; i++) grid.SetGridValue(i, i * 0.5);
  // Zero-filled so the text read back is terminated; its size must cover the whole output.
  char buffer[256] = {0};
  // Lets Print write to a FILE while the text ends up in memory.
  FILE* fp = fmemopen(buffer, sizeof(buffer), "w");
  ASSERT_NE(fp, nullptr);
  // The return value counts samples, not characters.
  EXPECT_EQ(grid.Print(fp), 8);
  // Closing flushes the stream; before that the buffer may still lack the text.
  fclose(fp);
  // Each value is followed by a space, even the last in a row, and each slice by an empty line.
  EXPECT_EQ(std::string(buffer), "0 0.5 \n1 1.5 \n\n2 2.5 \n3 3.5 \n\n");
}
