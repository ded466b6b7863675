#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"

namespace {

// A torus of 2 * 80 * 40 triangles, tilted so that no axis is special.
void Torus(R3Mesh* mesh) {
  const int nu = 80, nv = 40;
  std::vector<R3MeshVertex*> v;
  for (int i = 0; i < nu; i++) {
    for (int j = 0; j < nv; j++) {
      const double u = 2 * M_PI * i / nu, w = 2 * M_PI * j / nv, r = 1 + 0.35 * cos(w);
      const double x = r * cos(u), y = r * sin(u), z = 0.35 * sin(w);
      v.push_back(mesh->CreateVertex(R3Point(x, 0.8 * y - 0.6 * z, 0.6 * y + 0.8 * z)));
    }
  }
  for (int i = 0; i < nu; i++) {
    for (int j = 0; j < nv; j++) {
      R3MeshVertex* a = v[i * nv + j];
      R3MeshVertex* b = v[((i + 1) % nu) * nv + j];
      R3MeshVertex* c = v[((i + 1) % nu) * nv + (j + 1) % nv];
      R3MeshVertex* d = v[i * nv + (j + 1) % nv];
      mesh->CreateFace(a, b, c);
      mesh->CreateFace(a, c, d);
    }
  }
}

class DistanceGridTest : public testing::Test {
 protected:
  void SetUp() override {
    Torus(&mesh_);
    // Points on one side only: the grid covers part of the torus, and many faces cross its
    // border or lie outside it.
    for (int i = 0; i < mesh_.NVertices(); i += 37) {
      const R3Point& p = mesh_.VertexPosition(mesh_.Vertex(i));
      if (p.X() > 0.3) points_.Insert(new Point{p, R3Vector(0, 0, 1)});
    }
  }
  void TearDown() override {
    for (int i = 0; i < points_.NEntries(); i++) delete points_[i];
  }

  std::unique_ptr<R3Grid> Create(int threads) {
    DescriptorOptions options;
    options.threads = threads;
    return std::unique_ptr<R3Grid>(CreateGrid(&mesh_, &points_, 0.5, 0.5 / 24, options));
  }

  R3Mesh mesh_;
  RNArray<Point*> points_;
};

// What the stage computes, step by step on one thread: every face in face order with its
// vertices rounded to the nearest voxel, then the transform.
void ExpectStraightforwardGrid(R3Mesh* mesh, const R3Grid& grid) {
  R3Grid expected(grid.XResolution(), grid.YResolution(), grid.ZResolution());
  expected.SetWorldToGridTransformation(grid.WorldToGridTransformation());
  for (int f = 0; f < mesh->NFaces(); f++) {
    int c[3][3];
    for (int k = 0; k < 3; k++) {
      R3Point g = expected.GridPosition(mesh->VertexPosition(mesh->VertexOnFace(mesh->Face(f), k)));
      for (int d = 0; d < 3; d++) c[k][d] = (int)(g[d] + 0.5);
    }
    expected.RasterizeGridTriangle(c[0], c[1], c[2], 1.0);
  }
  ASSERT_TRUE(expected.SquaredDistanceTransform());
  for (int i = 0; i < grid.NEntries(); i++)
    ASSERT_EQ(grid.GridValue(i), expected.GridValue(i)) << i;
}

TEST_F(DistanceGridTest, EveryThreadCountGivesTheSameGrid) {
  ASSERT_GT(mesh_.NFaces(), 4096);  // enough faces for the threaded rasterization
  std::unique_ptr<R3Grid> one = Create(1);
  ASSERT_GT(one->NEntries(), 0);
  ExpectStraightforwardGrid(&mesh_, *one);
  for (int threads : {2, 3, 8, 64}) {
    SCOPED_TRACE(threads);
    std::unique_ptr<R3Grid> many = Create(threads);
    ASSERT_EQ(many->NEntries(), one->NEntries());
    for (int i = 0; i < one->NEntries(); i++) ASSERT_EQ(many->GridValue(i), one->GridValue(i)) << i;
  }
}

TEST_F(DistanceGridTest, ThreadedRasterizationMatchesOneThreadWithoutTheTransform) {
  // Before the transform a sample counts the spans that touched it: the counts must agree.
  std::unique_ptr<R3Grid> reference = Create(1);
  R3Grid one(reference->XResolution(), reference->YResolution(), reference->ZResolution());
  one.SetWorldToGridTransformation(reference->WorldToGridTransformation());
  R3Grid many(one);
  RasterizeMesh(&one, &mesh_, 1);
  RasterizeMesh(&many, &mesh_, 5);
  EXPECT_GT(one.L1Norm(), 0);
  for (int i = 0; i < one.NEntries(); i++) ASSERT_EQ(many.GridValue(i), one.GridValue(i)) << i;
}

// Faces that reach across many slabs, some far beyond the grid, are drawn in every slab they
// reach and nowhere else, with any number of threads.
TEST_F(DistanceGridTest, FacesAcrossManySlabsAreDrawnInEach) {
  R3Mesh mesh;
  Torus(&mesh);
  for (int i = 0; i < 24; i++) {
    const double t = i / 24.0, reach = 0.2 + 3 * t;
    R3MeshVertex* a = mesh.CreateVertex(R3Point(t - 0.5, -0.4, -reach));
    R3MeshVertex* b = mesh.CreateVertex(R3Point(t - 0.3, 0.4, reach * (1 - t)));
    R3MeshVertex* c = mesh.CreateVertex(R3Point(0.5 - t, 0.1, reach));
    mesh.CreateFace(a, b, c);
  }
  std::unique_ptr<R3Grid> reference = Create(1);
  R3Grid one(reference->XResolution(), reference->YResolution(), reference->ZResolution());
  one.SetWorldToGridTransformation(reference->WorldToGridTransformation());
  RasterizeMesh(&one, &mesh, 1);
  ASSERT_GT(one.L1Norm(), 0);
  for (int threads : {2, 5, 16, 64}) {
    SCOPED_TRACE(threads);
    R3Grid many(one.XResolution(), one.YResolution(), one.ZResolution());
    many.SetWorldToGridTransformation(one.WorldToGridTransformation());
    RasterizeMesh(&many, &mesh, threads);
    for (int i = 0; i < one.NEntries(); i++) ASSERT_EQ(many.GridValue(i), one.GridValue(i)) << i;
  }
}

}  // namespace
