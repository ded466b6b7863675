// The 2D grid filters and the polygon reader when memory runs out. Every allocation an operation
// makes is made to fail in turn (this program wraps malloc for everything linked into it): the
// operation must then report "Unable to allocate ...", return its failure and leave the grid as it
// was, or, had it no need of that block, give the result of a run with all the memory it wants.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "grid/R3Grid.h"
#include "planar/R2Grid.h"
#include "planar/R2Polygon.h"
#include "support/failing_allocator.h"
#include "tests/planar/R2GridFixtures.h"

using planar_test::SameBits;

namespace {

// 9 x 7 samples of a few values, with unknown samples inside and on the border.
R2Grid Picture() {
  R2Grid grid(9, 7);
  for (int j = 0; j < 7; j++)
    for (int i = 0; i < 9; i++) grid.SetGridValue(i, j, ((i * 7 + j * 3) % 5 == 0) ? 0 : i + j);
  const int unknown[][2] = {{4, 3}, {0, 0}, {5, 3}, {8, 6}, {2, 5}};
  for (const auto& u : unknown) grid.SetGridValue(u[0], u[1], R2_GRID_UNKNOWN_VALUE);
  return grid;
}

struct Operation {
  const char* name;
  // Runs on the grid; the second grid is a scratch one the operation may write (Voronoi's
  // distances). Returns true on success.
  std::function<bool(R2Grid&, R2Grid&)> run;
};

const double kFilter[3][3] = {{1, 2, 0}, {0, -1, 0}, {3, 0, 1}};

const Operation kOperations[] = {
    {"Blur", [](R2Grid& g, R2Grid&) { return g.Blur(1.2) == 1; }},
    {"SquaredDistanceTransform", [](R2Grid& g, R2Grid&) { return g.SquaredDistanceTransform(); }},
    {"SignedDistanceTransform", [](R2Grid& g, R2Grid&) { return g.SignedDistanceTransform(); }},
    {"Voronoi", [](R2Grid& g, R2Grid&) { return g.Voronoi() == 1; }},
    {"Voronoi(distances)", [](R2Grid& g, R2Grid& d) { return g.Voronoi(&d) == 1; }},
    {"Erode", [](R2Grid& g, R2Grid&) { return g.Erode(1.5) == 1; }},
    {"Dilate", [](R2Grid& g, R2Grid&) { return g.Dilate(1.5) == 1; }},
    {"FillHoles", [](R2Grid& g, R2Grid&) { return g.FillHoles() == 1; }},
    {"ConnectedComponents",
     [](R2Grid& g, R2Grid&) { return g.ConnectedComponents(2.5, 0, nullptr, nullptr) >= 0; }},
    {"ConnectedComponentFilter",
     [](R2Grid& g, R2Grid&) { return g.ConnectedComponentFilter(2.5, 3, 20, -1, -2, -3) == 1; }},
    {"ConnectedComponentSizeFilter",
     [](R2Grid& g, R2Grid&) { return g.ConnectedComponentSizeFilter(2.5) == 1; }},
    {"ConnectedComponentCentroidFilter",
     [](R2Grid& g, R2Grid&) { return g.ConnectedComponentCentroidFilter(2.5) == 1; }},
    {"Convolve", [](R2Grid& g, R2Grid&) { return g.Convolve(kFilter) == 1; }},
    {"Laplacian", [](R2Grid& g, R2Grid&) { return g.Laplacian() == 1; }},
    {"Gradient", [](R2Grid& g, R2Grid&) { return g.Gradient(1) == 1; }},
    {"Hessian", [](R2Grid& g, R2Grid&) { return g.Hessian(0, 1) == 1; }},
    {"GradientMagnitude", [](R2Grid& g, R2Grid&) { return g.GradientMagnitude() == 1; }},
    {"GradientAngle", [](R2Grid& g, R2Grid&) { return g.GradientAngle() == 1; }},
    {"PercentileFilter", [](R2Grid& g, R2Grid&) { return g.PercentileFilter(1.5, 0.5) == 1; }},
    {"MaskNonMaxima", [](R2Grid& g, R2Grid&) { return g.MaskNonMaxima(1) == 1; }},
    {"MaskNonMinima", [](R2Grid& g, R2Grid&) { return g.MaskNonMinima(1) == 1; }},
    {"BilateralFilter", [](R2Grid& g, R2Grid&) { return g.BilateralFilter(1, 2) == 1; }},
    {"PointSymmetryTransform", [](R2Grid& g, R2Grid&) { return g.PointSymmetryTransform(2) == 1; }},
};

}  // namespace

TEST(R2GridAllocation, EveryFailedAllocationLeavesTheGridAsItWas) {
  const R2Grid input = Picture();
  for (const Operation& op : kOperations) {
    R2Grid clean(input), clean_scratch(9, 7);
    StderrToFile quiet;
    allocator.Arm(0, false);
    bool ok = op.run(clean, clean_scratch);
    allocator.Disarm();
    const long allocations = allocator.count;
    quiet.Finish();
    ASSERT_TRUE(ok) << op.name;
    EXPECT_GE(allocations, 1) << op.name << " allocates nothing";
    for (long n = 1; n <= allocations; n++) {
      R2Grid grid(input), scratch(9, 7);
      const R2Grid scratch_before(scratch);
      StderrToFile capture;
      const long live = allocator.live;
      allocator.Arm(n, false);
      ok = op.run(grid, scratch);
      allocator.Disarm();
      const long left = allocator.live - live;
      std::string messages = capture.Finish();
      std::string where = std::string(op.name) + ", allocation " + std::to_string(n);
      EXPECT_EQ(left, 0) << where << ": blocks left allocated";
      if (ok) {
        EXPECT_TRUE(SameBits(grid, clean)) << where;
        EXPECT_TRUE(SameBits(scratch, clean_scratch)) << where;
      } else {
        EXPECT_NE(messages.find("Unable to allocate"), std::string::npos) << where << messages;
        if (std::string(op.name) != "ConnectedComponents") {
          EXPECT_TRUE(SameBits(grid, input)) << where << ": grid changed";
          EXPECT_TRUE(SameBits(scratch, scratch_before)) << where;
        }
      }
      if (n == 1) {
        EXPECT_FALSE(ok) << where << ": the first allocation was not needed";
      }
    }
  }
}

// The transform the two grids share: the voxel grid's keeps its values too, and nothing is
// thrown out of the library, on one thread or several.
TEST(R2GridAllocation, TheSharedDistanceTransformFailsWithoutThrowing) {
  for (int threads : {1, 4}) {
    R3Grid input(80, 70, 60);
    input.SetGridValue(3, 4, 5, 1);
    input.SetGridValue(70, 60, 50, 1);
    R3Grid clean(input);
    allocator.Arm(0, false);
    ASSERT_TRUE(clean.SquaredDistanceTransform(threads));
    allocator.Disarm();
    const long allocations = allocator.count;
    for (long n = 1; n <= allocations; n++) {
      R3Grid grid(input);
      StderrToFile capture;
      allocator.Arm(n, false);
      int ok = 0;
      try {
        ok = grid.SquaredDistanceTransform(threads);
      } catch (...) {
        ADD_FAILURE() << "allocation " << n << " of " << threads << " threads: thrown";
      }
      allocator.Disarm();
      std::string messages = capture.Finish();
      const R3Grid& expected = ok ? clean : input;
      EXPECT_EQ(
          std::memcmp(grid.GridValues(), expected.GridValues(), sizeof(double) * grid.NEntries()),
          0)
          << "allocation " << n << " of " << threads << " threads";
      if (!ok) {
        EXPECT_NE(messages.find("Unable to allocate distance transform buffers"), std::string::npos)
            << messages;
      }
    }
  }
}

// The polygon reader, clipping and rasterization: no allocation that fails escapes as an exception;
// the polygon keeps its corners and the failure is reported.
TEST(R2PolygonAllocation, EveryFailedAllocationIsReportedWithoutThrowing) {
  std::string text = "3 40 0 0\n";
  for (int i = 0; i < 40; i++) text += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
  const std::string path = WriteTempFile("polygon_allocation.txt", text);
  const R2Point corner(5, 6);
  const std::vector<std::pair<const char*, std::function<int(R2Polygon&)>>> operations = {
      {"ReadTheraFile", [&](R2Polygon& p) { return p.ReadTheraFile(path.c_str()) == 40; }},
      {"Clip",
       [](R2Polygon& p) {
         p.Clip(R2Line(1, 0, -0.5));
         return p.NPoints() != 1;
       }},
      {"RasterizeGridPolygon", [](R2Polygon& p) {
         R2Grid grid(40, 8);
         grid.RasterizeGridPolygon(p, 1);
         return grid.L1Norm() > 0;
       }}};
  for (const auto& operation : operations) {
    R2Polygon clean(&corner, 1);
    if (std::string(operation.first) != "ReadTheraFile") {
      ASSERT_TRUE(clean.ReadTheraFile(path.c_str()));
    }
    const R2Polygon start(clean);
    allocator.Arm(0, false);
    ASSERT_TRUE(operation.second(clean)) << operation.first;
    allocator.Disarm();
    const long allocations = allocator.count;
    EXPECT_GE(allocations, 1) << operation.first;
    for (long n = 1; n <= allocations; n++) {
      const std::string where = std::string(operation.first) + ", allocation " + std::to_string(n);
      R2Polygon polygon(start);
      StderrToFile capture;
      const long live = allocator.live;
      allocator.Arm(n, false);
      bool ok = false;
      try {
        ok = operation.second(polygon);
      } catch (...) {
        ADD_FAILURE() << where << ": thrown";
      }
      allocator.Disarm();
      const long left = allocator.live - live;
      const std::string messages = capture.Finish();
      EXPECT_EQ(left, 0) << where << ": blocks left allocated";
      if (ok) continue;
      // The C library's stream buffer is an allocation too: a stream it cannot open.
      EXPECT_TRUE(messages.find("Unable to allocate") != std::string::npos ||
                  messages.find("Unable to open polygon file") != std::string::npos)
          << where << messages;
      ASSERT_EQ(polygon.NPoints(), start.NPoints()) << where;
      for (int i = 0; i < polygon.NPoints(); i++) EXPECT_EQ(polygon.Point(i), start.Point(i));
    }
  }
  remove(path.c_str());
}
