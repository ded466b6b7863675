// Geodesic distances along the edges: small cases worked by hand. The comparison with an
// independent shortest-path solver over larger meshes is in tests/python.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "mesh_fixtures.h"

namespace {

constexpr double kUnreached = 3.4028234663852886e38;

// A chain of unit edges 0-1-2-3 along x, as a strip of faces on a second row 4-5-6-7.
struct Chain {
  R3Mesh mesh;
  Chain() {
    for (int row = 0; row < 2; row++) {
      for (int i = 0; i < 4; i++) mesh.CreateVertex(R3Point(i, row * 10, 0), nullptr);
    }
    for (int i = 0; i < 3; i++) {
      mesh.CreateFace(V(i), V(i + 1), V(i + 5), nullptr);
      mesh.CreateFace(V(i), V(i + 5), V(i + 4), nullptr);
    }
  }
  R3MeshVertex* V(int k) const { return mesh.Vertex(k); }
};

}  // namespace

TEST(R3MeshGeodesic, RightTriangleFollowsItsEdges) {
  R3Mesh mesh;
  R3MeshVertex* o = mesh.CreateVertex(R3Point(0, 0, 0), nullptr);
  R3MeshVertex* x = mesh.CreateVertex(R3Point(1, 0, 0), nullptr);
  R3MeshVertex* y = mesh.CreateVertex(R3Point(0, 1, 0), nullptr);
  mesh.CreateFace(o, x, y, nullptr);
  std::unique_ptr<double[]> from_o(mesh.DijkstraDistances(o));
  EXPECT_EQ(from_o[0], 0);
  EXPECT_EQ(from_o[1], 1);
  EXPECT_EQ(from_o[2], 1);
  std::unique_ptr<double[]> from_x(mesh.DijkstraDistances(x));
  EXPECT_EQ(from_x[1], 0);
  EXPECT_EQ(from_x[0], 1);
  EXPECT_DOUBLE_EQ(from_x[2], std::sqrt(2.0));
}

TEST(R3MeshGeodesic, SeveralSourcesGiveTheNearest) {
  Chain c;
  RNArray<R3MeshVertex*> sources;
  sources.Insert(c.V(0));
  sources.Insert(c.V(3));
  sources.Insert(c.V(3));  // a source given twice counts once
  R3MeshEdge* edges[8];
  std::unique_ptr<double[]> d(c.mesh.DijkstraDistances(sources, 0, edges));
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 1);
  EXPECT_EQ(d[2], 1);
  EXPECT_EQ(d[3], 0);
  EXPECT_EQ(edges[0], nullptr);
  EXPECT_EQ(edges[3], nullptr);
  EXPECT_EQ(edges[2], c.mesh.EdgeBetweenVertices(c.V(2), c.V(3)));
}

TEST(R3MeshGeodesic, CutOffSettlesOneVertexBeyondIt) {
  Chain c;
  std::unique_ptr<double[]> d(c.mesh.DijkstraDistances(c.V(0), 1.5));
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 1);
  EXPECT_EQ(d[2], 2);
  EXPECT_EQ(d[3], kUnreached);
  // The far row is at least 10 away: never settled.
  for (int k = 4; k < 8; k++) EXPECT_EQ(d[k], kUnreached) << k;
}

TEST(R3MeshGeodesic, OtherComponentsAreNotReached) {
  R3Mesh mesh;
  mesh_test::Build(&mesh, mesh_test::Tetrahedron());
  mesh_test::Soup far = mesh_test::Tetrahedron();
  for (R3Point& p : far.points) p += R3Vector(10, 0, 0);
  mesh_test::Build(&mesh, far);
  std::unique_ptr<double[]> d(mesh.DijkstraDistances(mesh.Vertex(0)));
  for (int k = 1; k < 4; k++) EXPECT_DOUBLE_EQ(d[k], std::sqrt(8.0));
  for (int k = 4; k < 8; k++) EXPECT_EQ(d[k], kUnreached);
  RNArray<R3MeshEdge*> path;
  EXPECT_EQ(mesh.DijkstraDistance(mesh.Vertex(0), mesh.Vertex(5), &path), RN_INFINITY);
  EXPECT_EQ(path.NEntries(), 0);
  EXPECT_EQ(mesh.DijkstraDistance(mesh.Vertex(2), mesh.Vertex(2), &path), 0);
  EXPECT_EQ(path.NEntries(), 0);
}

// The path runs from the sink back to the source, edge by edge, and its lengths add up.
TEST(R3MeshGeodesic, PathJoinsSinkToSource) {
  R3Mesh mesh;
  mesh_test::Build(&mesh, mesh_test::BumpySphere(2));
  const R3MeshVertex* source = mesh.Vertex(3);
  const R3MeshVertex* sink = mesh.Vertex(100);
  RNArray<R3MeshEdge*> path;
  double distance = mesh.DijkstraDistance(source, sink, &path);
  std::unique_ptr<double[]> all(mesh.DijkstraDistances(source));
  EXPECT_DOUBLE_EQ(distance, all[sink->id]);
  ASSERT_GT(path.NEntries(), 1);
  const R3MeshVertex* v = sink;
  double sum = 0;
  for (int i = 0; i < path.NEntries(); i++) {
    R3MeshEdge* e = path[i];
    ASSERT_TRUE(e->vertex[0] == v || e->vertex[1] == v) << i;
    v = (e->vertex[0] == v) ? e->vertex[1] : e->vertex[0];
    sum += mesh.EdgeLength(e);
  }
  EXPECT_EQ(v, source);
  EXPECT_NEAR(sum, distance, 1e-12);
}

namespace {

// A search of the whole mesh (no cut-off) runs on arrays of its own, a bounded one on the
// records: with a cut-off beyond every distance both settle every vertex, and they must give
// the same distances and, where paths of equal length tie, the same last edges. A grid of
// unit squares with a hole has many such ties; two components leave some vertices unreached.
TEST(R3MeshGeodesic, WholeMeshSearchMatchesTheBoundedOneBitForBit) {
  R3Mesh mesh;
  mesh_test::Build(&mesh, mesh_test::GridWithHole(12, 3));
  mesh_test::Build(&mesh, mesh_test::BumpySphere(2));
  const int n = mesh.NVertices();
  int unreached_from_grid = 0;
  for (const std::vector<int>& ids : {std::vector<int>{0}, std::vector<int>{5, 77, 5, n - 1}}) {
    RNArray<R3MeshVertex*> sources;
    for (int id : ids) sources.Insert(mesh.Vertex(id));
    const R3MeshEdge* marker = mesh.Edge(0);
    std::vector<R3MeshEdge*> whole_edges(n, const_cast<R3MeshEdge*>(marker));
    std::vector<R3MeshEdge*> bounded_edges(n, const_cast<R3MeshEdge*>(marker));
    std::unique_ptr<double[]> whole(mesh.DijkstraDistances(sources, 0, whole_edges.data()));
    std::unique_ptr<double[]> bounded(mesh.DijkstraDistances(sources, 1e300, bounded_edges.data()));
    ASSERT_TRUE(whole && bounded);
    int unreached = 0;
    for (int k = 0; k < n; k++) {
      EXPECT_EQ(std::memcmp(&whole[k], &bounded[k], sizeof(double)), 0) << "vertex " << k;
      EXPECT_EQ(whole_edges[k], bounded_edges[k]) << "vertex " << k;
      unreached += whole[k] == kUnreached;
    }
    // The sphere is reached only from its own vertex, the last.
    if (ids.size() == 1)
      unreached_from_grid = unreached;
    else
      EXPECT_LT(unreached, unreached_from_grid);
    std::unique_ptr<double[]> plain(mesh.DijkstraDistances(sources));
    for (int k = 0; k < n; k++) EXPECT_EQ(plain[k], whole[k]) << "vertex " << k;
  }
}

}  // namespace
