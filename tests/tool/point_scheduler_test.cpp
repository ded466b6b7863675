// Points computed on threads and handed on in point order: with reorder windows down to a
// single slot, every thread count gives the values of one thread, point by point.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DescriptorOptions.h"
#include "tool/Descriptors.h"
#include "tool/DistanceGrid.h"
#include "tool/PointScheduler.h"
#include "tool/Points.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";

TEST(PointScheduler, NarrowWindowsOnManyThreadsGiveTheValuesOfOneThread) {
  R3Mesh mesh;
  ASSERT_GT(mesh.ReadFile(kKnot.c_str()), 0);
  const double radius = WorldRadius(&mesh, 0.3);
  RNArray<Point*> points;
  // Owns the points, while the array above only borrows them. Each is its own heap object, so the
  // borrowed pointers stay valid when this vector grows.
  std::vector<std::unique_ptr<Point>> owned;
  for (int v = 0; v < mesh.NVertices(); v += 3) {
    owned.emplace_back(new Point{mesh.VertexPosition(mesh.Vertex(v)), R3Vector(0, 0, 1)});
    points.Insert(owned.back().get());
  }
  // The widest window below has 4 * 16 = 64 slots, so 300 points make even that one turn over
  // several times.
  ASSERT_GE(points.NEntries(), 300);
  std::unique_ptr<R3Grid> grid(CreateGrid(&mesh, &points, radius, radius / 4, DescriptorOptions()));
  ASSERT_TRUE(grid);
  const DescriptorParameters parameters{
      4, 4, radius, 2.8284271247461903, DESCRIPTOR_TYPE_DEGREES, NORMALIZATION_NONE, 0};
  DescriptorGrid samples(*grid);

  // Each delivery checks the order and keeps the values.
  auto run = [&](int threads, int window, std::vector<std::vector<float>>* values) {
    values->clear();
    return ComputeInOrder(
        samples, points, parameters, threads,
        [&](int index, PointResult& result) {
          // The number of values kept so far is the index due next: point 5 is accepted only once
          // points 0 to 4 are in.
          if (index != (int)values->size() || result.count <= 0) return 0;
          // Copies the first result.count values only, so a longer buffer does no harm.
          values->emplace_back(result.values.begin(), result.values.begin() + result.count);
          return 1;
        },
        window);
  };
  std::vector<std::vector<float>> one;
  ASSERT_EQ(run(1, 0, &one), points.NEntries());
  for (int threads : {2, 5, 16}) {
    // Windows of 1 and 2 leave 5 or 16 threads fewer slots than there are threads, which puts the
    // most strain on the ordering.
    for (int window : {1, 2, threads, 4 * threads}) {
      std::vector<std::vector<float>> many;
      ASSERT_EQ(run(threads, window, &many), points.NEntries())
          << threads << " threads, window " << window;
      for (int i = 0; i < points.NEntries(); i++)
        ASSERT_EQ(many[i], one[i]) << threads << " threads, window " << window << ", point " << i;
    }
  }
}

}  // namespace
