// MergeCoincidentVertices against a pairwise merge by brute force: copies jittered below and
// above the tolerance in every direction, on and across the borders of the merge's cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <vector>

#include "mesh/R3Mesh.h"
#include "mesh_fixtures.h"

namespace {

using Position = std::array<double, 3>;
using Triangle = std::array<Position, 3>;

Position At(const R3Point& p) { return {p.X(), p.Y(), p.Z()}; }

// For each point, the index of the point it merges into: the first earlier point that was
// not merged itself and lies within the tolerance on every axis, or itself.
std::vector<size_t> BruteForceTargets(const std::vector<Position>& points, double tolerance) {
  std::vector<size_t> target(points.size());
  for (size_t i = 0; i < points.size(); i++) {
    target[i] = i;
    for (size_t j = 0; j < i; j++) {
      if (target[j] != j) continue;
      bool near = true;
      for (int d = 0; d < 3; d++)
        near = near && std::fabs(points[i][d] - points[j][d]) <= tolerance;
      if (near) {
        target[i] = j;
        break;
      }
    }
  }
  return target;
}

// A triangle rotated to start at its smallest corner, so that equal oriented triangles compare
// equal.
Triangle Rotated(Triangle t) {
  std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
  return t;
}

std::multiset<Position> VertexPositions(const R3Mesh& mesh) {
  std::multiset<Position> result;
  for (int i = 0; i < mesh.NVertices(); i++) result.insert(At(mesh.VertexPosition(mesh.Vertex(i))));
  return result;
}

std::multiset<Triangle> FacePositions(const R3Mesh& mesh) {
  std::multiset<Triangle> result;
  for (int i = 0; i < mesh.NFaces(); i++) {
    Triangle t;
    for (int k = 0; k < 3; k++) t[k] = At(mesh.VertexPosition(mesh.VertexOnFace(mesh.Face(i), k)));
    result.insert(Rotated(t));
  }
  return result;
}

// Clusters of copies about centres on the borders of cells of twice the tolerance (measured
// from the lowest point, which is pinned at the origin), each copy pushed along one of the 27
// directions by `push` times the tolerance; the clusters are far apart. The copies come in a
// shuffled order, so that the first copy met is anywhere in its cluster.
std::vector<Position> Clusters(double tolerance, const std::vector<double>& pushes, int seed) {
  std::mt19937 random(seed);
  std::vector<Position> points = {{0, 0, 0}};
  for (int c = 0; c < 6; c++) {
    Position centre;
    for (int d = 0; d < 3; d++) centre[d] = 2 * tolerance * (10 + 20 * c + random() % 3);
    for (double push : pushes) {
      for (int dx = -1; dx <= 1; dx++) {
        for (int dy = -1; dy <= 1; dy++) {
          for (int dz = -1; dz <= 1; dz++) {
            points.push_back({centre[0] + dx * push * tolerance, centre[1] + dy * push * tolerance,
                              centre[2] + dz * push * tolerance});
          }
        }
      }
    }
  }
  std::shuffle(points.begin() + 1, points.end(), random);
  return points;
}

TEST(MergeCoincidentVertices, PointsMergeAsThePairwiseMergeDoes) {
  const double tolerance = 0.1;
  struct Case {
    const char* name;
    std::vector<double> pushes;
  };
  const Case cases[] = {
      // Opposite copies 0.9 tolerances apart: every cluster merges into one vertex.
      {"below", {0.45}},
      // 1.1 tolerances apart on an axis: only copies that agree on it merge.
      {"above", {0.55}},
      // Both, and copies 0.01 apart across a border: chains whose merge depends on order.
      {"mixed", {0.05, 0.45, 0.55, 1.2}},
  };
  for (const Case& c : cases) {
    for (int seed = 0; seed < 4; seed++) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      const std::vector<Position> points = Clusters(tolerance, c.pushes, seed);
      R3Mesh mesh;
      for (const Position& p : points) mesh.CreateVertex(R3Point(p[0], p[1], p[2]));
      mesh.MergeCoincidentVertices(tolerance);
      std::vector<size_t> target = BruteForceTargets(points, tolerance);
      std::multiset<Position> expected;
      for (size_t i = 0; i < points.size(); i++)
        if (target[i] == i) expected.insert(points[i]);
      EXPECT_EQ(VertexPositions(mesh), expected);
    }
  }
}

// A triangle soup of a closed surface, every face with corners of its own jittered by less
// than half the tolerance: the merge gives the surface back, each face on the vertices the
// pairwise merge chooses.
TEST(MergeCoincidentVertices, SoupOfASurfaceMergesIntoTheSurface) {
  const double tolerance = 0.01;
  const mesh_test::Soup sphere = mesh_test::Icosphere(2, 1.0);
  std::mt19937 random(36);
  std::uniform_real_distribution<double> jitter(-0.45 * tolerance, 0.45 * tolerance);
  mesh_test::Soup soup;
  for (const auto& t : sphere.triangles) {
    std::array<int, 3> corners;
    for (int k = 0; k < 3; k++) {
      const R3Point& p = sphere.points[t[k]];
      corners[k] = static_cast<int>(soup.points.size());
      soup.points.push_back(
          R3Point(p.X() + jitter(random), p.Y() + jitter(random), p.Z() + jitter(random)));
    }
    soup.triangles.push_back(corners);
  }
  R3Mesh mesh;
  mesh_test::Build(&mesh, soup);
  mesh.MergeCoincidentVertices(tolerance);

  std::vector<Position> points;
  for (const R3Point& p : soup.points) points.push_back(At(p));
  std::vector<size_t> target = BruteForceTargets(points, tolerance);
  std::multiset<Triangle> expected;
  for (const auto& t : soup.triangles) {
    Triangle corners;
    for (int k = 0; k < 3; k++) corners[k] = points[target[t[k]]];
    expected.insert(Rotated(corners));
  }
  EXPECT_EQ(mesh.NVertices(), static_cast<int>(sphere.points.size()));
  EXPECT_EQ(FacePositions(mesh), expected);
  EXPECT_EQ(mesh_test::CheckMesh(mesh), "");
  // Every edge has a face on each side again.
  EXPECT_EQ(mesh.NEdges(), 3 * mesh.NFaces() / 2);
}

// A vertex within the tolerance of two kept vertices that are not within it of each other
// merges into the one earlier in the list, wherever their cells lie; its face follows it.
TEST(MergeCoincidentVertices, AVertexNearTwoMergesIntoTheEarlier) {
  const double tolerance = 0.1;
  const Position left = {-0.055, 0, 0}, right = {0.055, 0, 0}, middle = {0.005, 0, 0};
  const std::vector<std::vector<Position>> orders = {
      {left, right, middle}, {right, left, middle}, {middle, left, right}};
  for (const auto& order : orders) {
    R3Mesh mesh;
    std::vector<R3MeshVertex*> v;
    for (const Position& p : order) v.push_back(mesh.CreateVertex(R3Point(p[0], p[1], p[2])));
    R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 5, 0));
    R3MeshVertex* b = mesh.CreateVertex(R3Point(0, 0, 5));
    // The middle vertex's face.
    int m = static_cast<int>(std::find(order.begin(), order.end(), middle) - order.begin());
    ASSERT_NE(mesh.CreateFace(v[m], a, b), nullptr);
    mesh.MergeCoincidentVertices(tolerance);

    std::vector<Position> points = order;
    points.push_back({0, 5, 0});
    points.push_back({0, 0, 5});
    std::vector<size_t> target = BruteForceTargets(points, tolerance);
    EXPECT_EQ(FacePositions(mesh),
              std::multiset<Triangle>({Rotated({points[target[m]], points[3], points[4]})}))
        << "middle at " << m;
  }
}

// Tolerance 0 merges exact duplicates only (0 and -0 are equal), also in a mesh far smaller
// than a unit, which would be one cell of any fixed size.
TEST(MergeCoincidentVertices, ZeroToleranceMergesExactCopiesOnly) {
  std::mt19937 random(0);
  for (double scale : {1e-6, 1.0, 4e6}) {
    std::vector<Position> points;
    for (int k = 0; k < 200; k++) {
      double x = scale * static_cast<double>(random() % 7), y = scale * (random() % 3);
      if (random() % 5 == 0) x = std::nextafter(x, 1e300);
      points.push_back({x, (random() % 2) ? -y : y, 0});
    }
    R3Mesh mesh;
    for (const Position& p : points) mesh.CreateVertex(R3Point(p[0], p[1], p[2]));
    mesh.MergeCoincidentVertices(0);
    std::vector<size_t> target = BruteForceTargets(points, 0);
    std::multiset<Position> expected;
    for (size_t i = 0; i < points.size(); i++)
      if (target[i] == i) expected.insert(points[i]);
    EXPECT_EQ(mesh.NVertices(), static_cast<int>(expected.size())) << "scale " << scale;
    std::set<Position> distinct;
    for (const Position& p : VertexPositions(mesh)) distinct.insert({p[0], p[1] + 0.0, p[2]});
    EXPECT_EQ(distinct.size(), expected.size()) << "scale " << scale;
  }
}

}  // namespace
