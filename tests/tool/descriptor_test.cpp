/*
 * Checks the descriptor computation against a straightforward reference, against rounding steps
 * written out by hand and against small tables of expected sizes. The fixture reads a mesh, takes
 * some of its vertices as points and builds a grid around them; tests that need other samples or
 * another mapping change a copy of it. Most fixture tests go through one helper, which first runs
 * the reference on the plain grid, then wraps that grid in a DescriptorGrid and computes the same
 * points on each supported sampling path. The tests after the fixture's own need no mesh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"
#include "tool/DescriptorKernels.h"
#include "tool/DescriptorReference.h"
#include "tool/Descriptors.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";

class DescriptorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(mesh_.ReadFile(kKnot.c_str()), 0);
    radius_ = WorldRadius(&mesh_, 1.0);
    // Takes vertices 0, 97, 194 and so on, so a mesh with vertices yields at least the entry that
    // points_[0] needs later.
    for (int v = 0; v < mesh_.NVertices(); v += 97) {
      Point* point = new Point{mesh_.VertexPosition(mesh_.Vertex(v)), R3Vector(0, 0, 1)};
      points_.Insert(point);
    }
    grid_.reset(CreateGrid(&mesh_, &points_, radius_, radius_ / 8, DescriptorOptions()));
    // After a fatal failure here GoogleTest skips the test body, so tests may dereference grid_
    // unchecked. TearDown still runs and frees the points inserted so far.
    ASSERT_TRUE(grid_);
  }
  void TearDown() override {
    for (int i = 0; i < points_.NEntries(); i++) delete points_[i];
  }

  // The braces fill the fields by position: shells first, then bandwidth. Both are 8 here, so
  // swapping them would go unnoticed. Type and normalization come in as plain ints so that tests
  // can loop over them.
  DescriptorParameters Parameters(int type, int normalization) const {
    return DescriptorParameters{8,
                                8,
                                radius_,
                                2.8284271247461903,
                                static_cast<DescriptorType>(type),
                                static_cast<NormalizationType>(normalization),
                                0};
  }

  R3Mesh mesh_;
  // Holds raw pointers that the fixture owns; TearDown deletes them.
  RNArray<Point*> points_;
  std::unique_ptr<R3Grid> grid_;
  double radius_ = 0;
};

// The lean path must reproduce the straightforward one bit for bit on every instruction set
// the machine runs, and leave the grid as it found it.
void ExpectSameAsReference(R3Grid& grid, const RNArray<Point*>& points,
                           const DescriptorParameters& parameters, bool expect_floats = true) {
  const int n = DescriptorLength(parameters);
  std::vector<std::vector<float>> reference(points.NEntries(), std::vector<float>(n));
  const char* error = nullptr;
  // The reference reads the plain grid, so its values are collected before a DescriptorGrid takes
  // hold of it.
  for (int i = 0; i < points.NEntries(); i++) {
    std::string log;
    ASSERT_EQ(reference::ComputeDescriptor(grid, points[i]->position, parameters,
                                           reference[i].data(), &log, &error),
              n);
  }
  // The inner block ends the DescriptorGrid's life before the final loop compares the grid with
  // this copy, so the comparison sees the state its destructor leaves.
  const R3Grid original(grid);
  {
    DescriptorGrid fast(grid);
    // Pins which kind of samples the computer reads, so that a test meant for the double samples
    // cannot pass by way of the single precision ones.
    EXPECT_EQ(fast.FloatValues() != nullptr, expect_floats);
    for (int p = 0; p < kNumSamplingPaths; p++) {
      const SamplingPath path = (SamplingPath)p;
      if (!IsSamplingPathSupported(path)) continue;
      // One computer serves all points of a path, so state left over from one point would show up
      // as a difference at the next.
      DescriptorComputer computer(fast, parameters, path);
      for (int i = 0; i < points.NEntries(); i++) {
        std::vector<float> lean(n);
        std::string log;
        ASSERT_EQ(computer.Compute(points[i]->position, lean.data(), &log, &error), n);
        // Vector equality compares the floats without tolerance: a difference in the last bit
        // fails, and so does a NaN on either side.
        EXPECT_EQ(lean, reference[i]) << SamplingPathName(path) << " point " << i;
      }
    }
  }
  for (int i = 0; i < grid.NEntries(); i++) ASSERT_EQ(grid.GridValue(i), original.GridValue(i));
}

TEST_F(DescriptorTest, LeanPathGivesTheReferenceValues) {
  for (int type = 0; type < 4; type++) {
    for (int normalization : {0, 1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << "type " << type << " normalization " << normalization);
      ExpectSameAsReference(*grid_, points_, Parameters(type, normalization));
    }
  }
}

TEST_F(DescriptorTest, LeanPathOnGridsThatSinglePrecisionCannotHold) {
  R3Grid grid(*grid_);
  // A sample of 1, for instance, becomes 1/3, which changes when rounded from double to float. The
  // helper is therefore told to expect no float values.
  grid.Multiply(1.0 / 3.0);  // no longer integers: the double samples are read
  ExpectSameAsReference(grid, points_, Parameters(3, 0), false);
}

TEST_F(DescriptorTest, LeanPathUnderARotatedGridMapping) {
  // The sampling skips the zero terms of axis-aligned mappings; a rotated mapping takes the
  // general path, which must agree as well.
  R3Grid grid(*grid_);
  R3Affine rotated(grid.WorldToGridTransformation());
  // The axis has no zero component, so even this small angle fills the six off-diagonal terms of
  // the mapping.
  rotated.Rotate(R3Vector(1, 2, 3), 0.01);
  grid.SetWorldToGridTransformation(rotated);
  // Only the mapping has changed, not the samples, so float values are still expected.
  ExpectSameAsReference(grid, points_, Parameters(3, 0));
}

TEST_F(DescriptorTest, LeanPathAtBandwidthsThatLeaveLanesOver) {
  // Rings of 2, 6 and 10 samples leave lanes over from groups of four.
  for (int bandwidth : {1, 3, 5}) {
    SCOPED_TRACE(bandwidth);
    DescriptorParameters parameters = Parameters(3, 0);
    // The fixture's bandwidth of 8 gives rings of 16 samples, four whole groups with nothing left
    // over, so the leftover lanes need these odd bandwidths.
    parameters.bandwidth = bandwidth;
    parameters.nshells = 3;
    ExpectSameAsReference(*grid_, points_, parameters);
  }
}

TEST_F(DescriptorTest, LeanPathWhereTheBallLeavesTheGrid) {
  // Points at the corners of the grid and beyond: whole groups of samples and single lanes
  // fall outside it and take the scalar lookups.
  RNArray<Point*> corners;
  const R3Grid& grid = *grid_;
  for (int c = 0; c < 8; c++) {
    // The bits of c pick the low or high end of x, y and z: c = 5 is binary 101, the corner with
    // the highest x and z and with y = 0.
    R3Point g((c & 1) ? grid.XResolution() - 1 : 0, (c & 2) ? grid.YResolution() - 1 : 0,
              (c & 4) ? grid.ZResolution() - 1 : 0);
    corners.Insert(new Point{grid.WorldPosition(g), R3Vector(0, 0, 1)});
  }
  // Here the centre itself lies outside, 3.5 voxels below the first x sample.
  corners.Insert(new Point{grid.WorldPosition(R3Point(-3.5, 2, 1)), R3Vector(0, 0, 1)});
  ExpectSameAsReference(*grid_, corners, Parameters(3, 0));
  for (int i = 0; i < corners.NEntries(); i++) delete corners[i];
}

// Shell 0 has radius zero, so its samples all read the grid at the point itself. The function on
// it is constant, and a constant has only a degree-0 harmonic.
TEST_F(DescriptorTest, ShellZeroIsAConstantFunction) {
  DescriptorParameters parameters = Parameters(3, 0);
  std::vector<float> values(DescriptorLength(parameters));
  const char* error = nullptr;
  ASSERT_GT(reference::ComputeDescriptor(*grid_, points_[0]->position, parameters, values.data(),
                                         nullptr, &error),
            0);
  // Shell 0 holds B^2 (real, imaginary) pairs; all but the first, degree 0, vanish.
  const int B = parameters.bandwidth;
  // Needed for the loop below to mean anything: with a first value of 0 the tolerance would be 0
  // too, and a shell of zeros would pass.
  EXPECT_GT(std::fabs(values[0]), 0.0f);
  for (int i = 1; i < 2 * B * B; i++) EXPECT_NEAR(values[i], 0.0f, 1e-6f * std::fabs(values[0]));
}

TEST_F(DescriptorTest, DebugBlocksDescribeThePoint) {
  DescriptorParameters parameters = Parameters(1, 2);
  parameters.print_debug = 1;
  std::vector<float> values(DescriptorLength(parameters));
  std::string log;
  const char* error = nullptr;
  DescriptorGrid fast(*grid_);
  DescriptorComputer computer(fast, parameters);
  ASSERT_EQ(computer.Compute(R3Point(0.5, 0.25, 0), values.data(), &log, &error), 64);
  // With bandwidth 8 and 8 shells the spherical grid is 2 * 8 by 2 * 8 by 8, the coefficients are
  // 8 * 2 * 8 * 8 = 1024 floats, and type 1 keeps 8 values per shell, 64 in all.
  for (const char* line :
       {"Created spherical grid ...\n", "  # Voxels = 16 16 8\n", "  World center = 0.5 0.25 0\n",
        "  # Coefficients = 1024\n", "Created spherical harmonic descriptor ...\n",
        "  # Values = 64\n", "Normalized spherical harmonic descriptor ...\n",
        "  Normalization type = 2\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// Every rounding step spelled out through volatile floats, as the values are defined.
TEST(ReduceCoefficients, SingleAndDoublePrecisionSteps) {
  const int B = 4, S = 3;
  R3SphericalHarmonics harmonics(B, S);
  srand48(3);
  for (int s = 0; s < S; s++) {
    double* c = harmonics.ShellHarmonics(s)->Coefficients();
    for (int i = 0; i < 2 * B * B; i++) c[i] = drand48() * 2 - 1;
  }
  // The product is formed in double and rounded to float once: shell 0 has m = 0.5 and a weight of
  // pi, shell 1 has m = 1.5 and 9 pi.
  auto weight = [](int s) {
    volatile float m = (float)(s + 0.5);
    volatile float w = (float)(m * ((M_PI * 4.0) * m));
    return w;
  };
  for (int type = 0; type < 4; type++) {
    SCOPED_TRACE(type);
    std::vector<float> expected, values(2 * S * B * B);
    volatile float sum = 0;
    for (int s = 0; s < S; s++) {
      const R2SphericalHarmonics* shell = harmonics.ShellHarmonics(s);
      volatile float w = weight(s);
      volatile float w2 = (float)((double)w * (double)w);
      // The descriptor stores the root, while the sum takes the squared value before the root.
      auto add = [&](double squared_norm) {
        volatile float v = (float)((double)w2 * squared_norm);
        expected.push_back(sqrtf(v));
        sum = sum + v;
      };
      if (type == 0) add(harmonics.L2NormSquared(s));
      for (int l = 0; (type > 0) && (l < B); l++) {
        if (type == 1) add(harmonics.L2NormSquared(s, l));
        for (int m = -l; (type > 1) && (m <= l); m++) {
          if (type == 2) add(harmonics.L2NormSquared(s, l, m));
          if (type == 3) {
            // Type 3 scales by w, not w2, because it keeps the coefficients themselves. The
            // squares are added one at a time, real part first, since float sums depend on the
            // order.
            volatile float a = (float)((double)w * shell->RealCoefficient(l, m));
            volatile float b = (float)((double)w * shell->ImaginaryCoefficient(l, m));
            expected.push_back((float)a);
            expected.push_back((float)b);
            volatile float a2 = a * a, b2 = b * b;
            sum = sum + a2;
            sum = sum + b2;
          }
        }
      }
    }
    float got = ReduceCoefficients(harmonics, type, values.data());
    // The buffer is sized for type 3, 2 * 3 * 16 = 96 floats; the smaller types fill only 3, 12 or
    // 48 of them.
    values.resize(expected.size());
    EXPECT_EQ(values, expected);
    EXPECT_EQ(got, (float)sum);
  }
}

// The tool places the spherical grid itself: with the library's bits where the library
// places it, and also where its absolute tolerance would leave it unplaced.
TEST(PlaceSphericalGrid, LibraryMappingAtEveryRadius) {
  const R3Point centre(0.25, -0.125, 3.0);
  R3SphericalGrid library(8, 8, 5), tool(8, 8, 5);
  library.SetWorldToGridTransformation(centre, R3negz_vector, R3posy_vector, 5.5);
  PlaceSphericalGrid(tool, centre, 5.5);
  for (int r = 0; r < 4; r++) {
    for (int c = 0; c < 4; c++) {
      EXPECT_EQ(tool.WorldToGridTransformation().Matrix()[r][c],
                library.WorldToGridTransformation().Matrix()[r][c]);
      EXPECT_EQ(tool.GridToWorldTransformation().Matrix()[r][c],
                library.GridToWorldTransformation().Matrix()[r][c]);
    }
  }
  for (double radius : {1e-7, 1e-30, 1e30}) {
    SCOPED_TRACE(radius);
    // The centre shrinks and grows with the radius. Added to a fixed coordinate of 3.0, a radius
    // of 1e-30 would be lost to rounding.
    const R3Point small(centre.X() * radius, centre.Y() * radius, centre.Z() * radius);
    R3SphericalGrid grid(8, 8, 5);
    PlaceSphericalGrid(grid, small, radius);
    // Shell 4 is the outer sphere: longitude 0 on the equator is +x, the pole +y.
    R3Point east = grid.WorldPosition(0, 3.5, 4);
    // Dividing by the radius makes the tolerance relative, so 1e-12 is equally strict at each
    // scale.
    EXPECT_NEAR((east.X() - small.X()) / radius, 1.0, 1e-12);
    EXPECT_NEAR((east.Y() - small.Y()) / radius, 0.0, 1e-12);
    // On shell 0 the longitude and latitude do not matter: 3 and 2 must still give the centre.
    R3Point centre_again = grid.WorldPosition(3, 2, 0);
    EXPECT_NEAR((centre_again.Z() - small.Z()) / radius, 0.0, 1e-12);
  }
}

TEST(ReorderWindow, WideForSmallRecordsAndAFewPerThreadForHugeOnes) {
  struct Case {
    int type, bandwidth, threads, npoints, window;
  };
  // A record takes 32 shells * values per shell * 4 bytes: type 3 at bandwidth 64 has 2 * 64 * 64
  // = 8192 values per shell, hence 1 MiB. The floor of four slots per thread outranks both the
  // memory limit and a small point count.
  const Case cases[] = {
      {0, 16, 8, 10000, 1024},  // 128-byte records: the whole 1024
      {3, 16, 8, 10000, 1024},  // 64 KiB records: 1024 of them are 64 MiB
      {3, 64, 8, 10000, 64},    // 1 MiB records: 64 fit
      {0, 16, 8, 10, 32},       // never fewer than four per thread
      {3, 512, 4, 100, 16},     // 64 MiB records: four per thread
  };
  for (const Case& c : cases) {
    const DescriptorParameters parameters{
        32, c.bandwidth, 1.0, 2.0, static_cast<DescriptorType>(c.type), NORMALIZATION_NONE, 0};
    EXPECT_EQ(ReorderWindow(parameters, c.threads, c.npoints), c.window)
        << "type " << c.type << " bandwidth " << c.bandwidth;
  }
}

TEST(DescriptorLength, ValuesPerShellOfEachType) {
  // At bandwidth B = 16 these are 1, B, B * B and 2 * B * B.
  const long long expected[4] = {1, 16, 256, 512};
  for (int type = 0; type < 4; type++)
    EXPECT_EQ(DescriptorValuesPerShell(type, 16), expected[type]);
  // Type 4 is one past the last valid type and must give 0.
  EXPECT_EQ(DescriptorValuesPerShell(4, 16), 0);
}

}  // namespace
