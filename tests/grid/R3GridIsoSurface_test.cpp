// Marching cubes: the tables against what they must say about every cell, one cell's
// triangles, and whole surfaces of sampled spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "grid/R3Grid.h"
#include "grid/R3MarchingCubesTables.h"
#include "mesh/R3Mesh.h"

namespace {

const int kCorners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1},
                            {0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}};
const int kEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                           {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

R3Point EdgeMidpoint(int e) {
  const int* a = kCorners[kEdges[e][0]];
  const int* b = kCorners[kEdges[e][1]];
  return R3Point(0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2]));
}

// The cube faces that hold both ends of an edge.
std::set<int> FacesOfEdge(int e) {
  // Each face is the set of corners with one coordinate fixed.
  std::set<int> faces;
  for (int axis = 0; axis < 3; axis++) {
    for (int side = 0; side < 2; side++) {
      if (kCorners[kEdges[e][0]][axis] == side && kCorners[kEdges[e][1]][axis] == side)
        faces.insert(2 * axis + side);
    }
  }
  return faces;
}

// Gradient of the trilinear interpolant of 0 (inside) and 1 (outside) corner values.
R3Vector Gradient(int index, const R3Point& p) {
  R3Vector g(0, 0, 0);
  for (int c = 0; c < 8; c++) {
    if (index & (1 << c)) continue;
    double w[3], dw[3];
    for (int axis = 0; axis < 3; axis++) {
      w[axis] = kCorners[c][axis] ? p[axis] : 1 - p[axis];
      dw[axis] = kCorners[c][axis] ? 1 : -1;
    }
    g += R3Vector(dw[0] * w[1] * w[2], w[0] * dw[1] * w[2], w[0] * w[1] * dw[2]);
  }
  return g;
}

// Grid of f(i, j, k).
template <typename F>
R3Grid SampledGrid(int xres, int yres, int zres, F f) {
  R3Grid grid(xres, yres, zres);
  for (int k = 0; k < zres; k++)
    for (int j = 0; j < yres; j++)
      for (int i = 0; i < xres; i++) grid.SetGridValue(i, j, k, f(R3Point(i, j, k)));
  return grid;
}

// Every edge of the mesh has a face on each side, and the faces of each vertex form one fan
// (V - E + F is 2 per closed sphere-like component).
void ExpectClosedManifold(const R3Mesh& mesh) {
  for (int e = 0; e < mesh.NEdges(); e++) {
    R3MeshEdge* edge = mesh.Edge(e);
    ASSERT_NE(mesh.FaceOnEdge(edge, 0), nullptr) << "edge " << e;
    ASSERT_NE(mesh.FaceOnEdge(edge, 1), nullptr) << "edge " << e;
  }
}

int Components(R3Mesh& mesh) {
  std::set<R3MeshFace*> seen;
  int count = 0;
  for (int f = 0; f < mesh.NFaces(); f++) {
    if (seen.count(mesh.Face(f))) continue;
    RNArray<R3MeshFace*> faces;
    mesh.FindConnectedFaces(mesh.Face(f), faces);
    for (int i = 0; i < faces.NEntries(); i++) seen.insert(faces[i]);
    count++;
  }
  return count;
}

// The triangles of each cell by the definition: bit n of the case when the level is above
// corner n's value, crossings by R3Interpolate from the edge's first corner to its second.
std::vector<R3Point> ReferenceTriangles(const R3Grid& grid, double level) {
  std::vector<R3Point> points;
  for (int k = 0; k + 1 < grid.ZResolution(); k++) {
    for (int j = 0; j + 1 < grid.YResolution(); j++) {
      for (int i = 0; i + 1 < grid.XResolution(); i++) {
        R3Point corner[8];
        double value[8];
        int index = 0;
        for (int n = 0; n < 8; n++) {
          corner[n] = R3Point(i + kCorners[n][0], j + kCorners[n][1], k + kCorners[n][2]);
          value[n] = grid.GridValue(i + kCorners[n][0], j + kCorners[n][1], k + kCorners[n][2]);
          if (level > value[n]) index |= 1 << n;
        }
        for (const int* t = triTable[index]; *t != -1; t++) {
          const int a = kEdges[*t][0], b = kEdges[*t][1];
          points.push_back(R3Interpolate(corner[a], corner[b], value[a], value[b], level));
        }
      }
    }
  }
  return points;
}

// Grids of small integers, where many samples equal an integer level: the case of each
// cell depends on whether a sample equal to the level counts as below it (it does not).
TEST(R3GridIsoSurface, SamplesAtTheLevelFollowTheCellDefinition) {
  std::mt19937 random(29);
  for (int trial = 0; trial < 12; trial++) {
    R3Grid grid = SampledGrid(2 + trial % 4, 3 + trial % 3, 2 + trial % 5,
                              [&](const R3Point&) { return static_cast<double>(random() % 4); });
    for (double level : {0.0, 1.0, 2.0, 3.0, 1.5}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + " level " + std::to_string(level));
      const std::vector<R3Point> expected = ReferenceTriangles(grid, level);
      std::vector<R3Point> points(expected.size() + 15);
      ASSERT_EQ(grid.GenerateIsoSurface(level, points.data(), (int)points.size()),
                (int)expected.size());
      for (size_t n = 0; n < expected.size(); n++) ASSERT_EQ(points[n], expected[n]) << n;

      // The mesh has the same triangles, in the same order, each corner moved off a sample
      // by at most 1/1024 of a voxel, and no two vertices in one place.
      R3Mesh mesh;
      ASSERT_EQ(grid.GenerateIsoSurface(level, &mesh), (int)expected.size() / 3);
      for (int f = 0; f < mesh.NFaces(); f++) {
        for (int c = 0; c < 3; c++) {
          const R3Point& p = mesh.VertexPosition(mesh.VertexOnFace(mesh.Face(f), c));
          ASSERT_LE(R3Distance(p, expected[3 * f + c]), 1.0 / 1024 + 1e-12) << "face " << f;
        }
        EXPECT_GT(mesh.FaceArea(mesh.Face(f)), 0) << "face " << f;
      }
      std::set<std::vector<double>> positions;
      for (int v = 0; v < mesh.NVertices(); v++) {
        const R3Point& p = mesh.VertexPosition(mesh.Vertex(v));
        positions.insert({p.X(), p.Y(), p.Z()});
      }
      EXPECT_EQ((int)positions.size(), mesh.NVertices());
    }
  }
}

}  // namespace

TEST(MarchingCubesTables, EdgeTableMarksTheEdgesWhoseCornersDiffer) {
  const int start[8] = {0, 265, 515, 778, 1030, 1295, 1541, 1804};
  for (int i = 0; i < 8; i++) EXPECT_EQ(edgeTable[i], start[i]);
  for (int index = 0; index < 256; index++) {
    int expected = 0;
    for (int e = 0; e < 12; e++) {
      bool a = index & (1 << kEdges[e][0]), b = index & (1 << kEdges[e][1]);
      if (a != b) expected |= 1 << e;
    }
    EXPECT_EQ(edgeTable[index], expected) << "case " << index;
  }
}

// Each case's triangles use exactly the crossed edges, form a patch whose inner edges are
// shared by two triangles of opposite winding and whose border runs over the cube's faces,
// two border segments at every crossing, and face towards the corners above the level.
TEST(MarchingCubesTables, EveryCaseIsAnOrientedPatchAcrossTheCrossedEdges) {
  for (int index = 0; index < 256; index++) {
    const int* row = triTable[index];
    int n = 0;
    while (n < 16 && row[n] != -1) n++;
    ASSERT_EQ(n % 3, 0) << "case " << index;
    for (int t = n; t < 16; t++) EXPECT_EQ(row[t], -1) << "case " << index;
    int used = 0;
    std::map<std::pair<int, int>, int> directed;
    for (int t = 0; t < n; t += 3) {
      const int v[3] = {row[t], row[t + 1], row[t + 2]};
      ASSERT_TRUE(v[0] != v[1] && v[1] != v[2] && v[0] != v[2]) << "case " << index;
      for (int c = 0; c < 3; c++) {
        used |= 1 << v[c];
        int count = ++directed[std::make_pair(v[c], v[(c + 1) % 3])];
        EXPECT_EQ(count, 1) << "case " << index;
      }
      R3Point p0 = EdgeMidpoint(v[0]), p1 = EdgeMidpoint(v[1]), p2 = EdgeMidpoint(v[2]);
      R3Vector normal = (p1 - p0) % (p2 - p0);
      R3Point centre((p0.X() + p1.X() + p2.X()) / 3, (p0.Y() + p1.Y() + p2.Y()) / 3,
                     (p0.Z() + p1.Z() + p2.Z()) / 3);
      EXPECT_GT(normal.Dot(Gradient(index, centre)), 0) << "case " << index << " triangle " << t;
    }
    EXPECT_EQ(used, edgeTable[index]) << "case " << index;
    std::map<int, int> border_ends;
    for (const auto& entry : directed) {
      int a = entry.first.first, b = entry.first.second;
      if (directed.count(std::make_pair(b, a))) continue;
      std::set<int> fa = FacesOfEdge(a), fb = FacesOfEdge(b), common;
      for (int f : fa)
        if (fb.count(f)) common.insert(f);
      EXPECT_FALSE(common.empty()) << "case " << index << " border " << a << "-" << b;
      border_ends[a]++;
      border_ends[b]++;
    }
    for (int e = 0; e < 12; e++) {
      if (edgeTable[index] & (1 << e)) {
        EXPECT_EQ(border_ends[e], 2) << "case " << index;
      }
    }
  }
}

TEST(MarchingCubes, UniformCellsWriteNothing) {
  R3Point corners[8], points[15];
  for (int n = 0; n < 8; n++) corners[n] = R3Point(kCorners[n][0], kCorners[n][1], kCorners[n][2]);
  const double below[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  const double above[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  EXPECT_EQ(MarchingCubes(corners, below, 1, points), 0);
  EXPECT_EQ(MarchingCubes(corners, above, 1, points), 0);
  // A value equal to the level is not below it.
  EXPECT_EQ(MarchingCubes(corners, above, 2, points), 0);
}

TEST(MarchingCubes, OneCornerBelowGivesOneTriangleAcrossItsEdges) {
  R3Point corners[8], points[15];
  for (int n = 0; n < 8; n++)
    corners[n] = R3Point(10 + 2 * kCorners[n][0], 20 + 2 * kCorners[n][1], 30 + 2 * kCorners[n][2]);
  const double values[8] = {0, 4, 4, 4, 4, 4, 4, 4};
  ASSERT_EQ(MarchingCubes(corners, values, 1, points), 3);
  // Edges 0 (to corner 1, along x), 8 (to corner 4, along y) and 3 (to corner 3, along z),
  // each crossed a quarter of the way from corner 0.
  EXPECT_EQ(points[0], R3Point(10.5, 20, 30));
  EXPECT_EQ(points[1], R3Point(10, 20.5, 30));
  EXPECT_EQ(points[2], R3Point(10, 20, 30.5));
}

TEST(R3GridIsoSurface, StopsBeforeACellCouldOverflowThePoints) {
  R3Grid grid = SampledGrid(6, 6, 6, [](const R3Point& p) { return p.X(); });
  std::vector<R3Point> points(16);
  // Without room for a cell's 15 points beyond those written, nothing is visited.
  EXPECT_EQ(grid.GenerateIsoSurface(2.5, points.data(), 14), 0);
  EXPECT_EQ(grid.GenerateIsoSurface(2.5, points.data(), 15), 0);
  EXPECT_EQ(grid.GenerateIsoSurface(2.5, points.data(), 0), 0);
  // One point more: the first crossed cell (x from 2 to 3) writes its two triangles, and
  // the check after it stops.
  EXPECT_EQ(grid.GenerateIsoSurface(2.5, points.data(), 16), 6);
}

// A plane x = 2.5 through a 6^3 grid: 25 cells, two triangles each, all at x = 2.5.
TEST(R3GridIsoSurface, PlaneCrossesEveryCellOfItsLayer) {
  R3Grid grid = SampledGrid(6, 6, 6, [](const R3Point& p) { return p.X(); });
  std::vector<R3Point> points(1000);
  int n = grid.GenerateIsoSurface(2.5, points.data(), 1000);
  ASSERT_EQ(n, 25 * 2 * 3);
  double area = 0;
  for (int t = 0; t < n; t += 3) {
    for (int c = 0; c < 3; c++) EXPECT_EQ(points[t + c].X(), 2.5);
    area += 0.5 * ((points[t + 1] - points[t]) % (points[t + 2] - points[t])).Length();
  }
  EXPECT_NEAR(area, 25, 1e-12);
}

TEST(R3GridIsoSurface, SphereIsAClosedManifoldOfTheSphereArea) {
  const R3Point centre(19.6, 19.3, 19.8);
  const double radius = 15;
  R3Grid grid = SampledGrid(40, 40, 40, [&](const R3Point& p) { return R3Distance(p, centre); });
  R3Mesh mesh;
  int nfaces = grid.GenerateIsoSurface(radius, &mesh);
  ASSERT_GT(nfaces, 1000);
  ASSERT_EQ(mesh.NFaces(), nfaces);
  ExpectClosedManifold(mesh);
  EXPECT_EQ(mesh.NVertices() - mesh.NEdges() + mesh.NFaces(), 2);
  EXPECT_EQ(Components(mesh), 1);
  double sphere_area = 4 * RN_PI * radius * radius;
  EXPECT_NEAR(mesh.Area(), sphere_area, 0.01 * sphere_area);
  for (int v = 0; v < mesh.NVertices(); v++)
    EXPECT_NEAR(R3Distance(mesh.VertexPosition(mesh.Vertex(v)), centre), radius, 0.05);
  // The normals point outwards, towards the larger values.
  for (int f = 0; f < mesh.NFaces(); f++) {
    R3MeshFace* face = mesh.Face(f);
    EXPECT_GT(mesh.FaceNormal(face).Dot(mesh.FaceCentroid(face) - centre), 0);
  }

  // The triangles as points: the same surface, three points a face.
  std::vector<R3Point> points(3 * nfaces + 15);
  int npoints = grid.GenerateIsoSurface(radius, points.data(), (int)points.size());
  ASSERT_EQ(npoints, 3 * nfaces);
  double area = 0;
  for (int t = 0; t < npoints; t += 3)
    area += 0.5 * ((points[t + 1] - points[t]) % (points[t + 2] - points[t])).Length();
  EXPECT_NEAR(area, mesh.Area(), 1e-9 * area);
}

TEST(R3GridIsoSurface, TwoBlobsGiveTwoComponents) {
  const R3Point a(8, 10, 10), b(22, 11, 9);
  R3Grid grid = SampledGrid(32, 20, 20, [&](const R3Point& p) {
    return std::min(R3Distance(p, a) - 5, R3Distance(p, b) - 4);
  });
  R3Mesh mesh;
  ASSERT_GT(grid.GenerateIsoSurface(0, &mesh), 0);
  ExpectClosedManifold(mesh);
  EXPECT_EQ(Components(mesh), 2);
  EXPECT_EQ(mesh.NVertices() - mesh.NEdges() + mesh.NFaces(), 4);
}

// Noise crosses cells in every configuration, the ambiguous ones included: the neighbouring
// cells' triangles still meet edge to edge, so the surface is closed where the border of the
// grid lies above the level.
TEST(R3GridIsoSurface, NoiseGivesClosedSurfaces) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> uniform(-1, 1);
  for (int trial = 0; trial < 3; trial++) {
    R3Grid grid = SampledGrid(16, 14, 12, [&](const R3Point& p) {
      bool border =
          p.X() == 0 || p.Y() == 0 || p.Z() == 0 || p.X() == 15 || p.Y() == 13 || p.Z() == 11;
      return border ? 1 : uniform(random);
    });
    R3Mesh mesh;
    ASSERT_GT(grid.GenerateIsoSurface(0, &mesh), 1000);
    ExpectClosedManifold(mesh);
  }
}

// The mesh is in world coordinates; the points stay in grid coordinates.
TEST(R3GridIsoSurface, MeshVerticesAreWorldPositions) {
  R3Grid grid = SampledGrid(5, 5, 5, [](const R3Point& p) { return p.Z(); });
  grid.SetWorldToGridTransformation(R3Box(-1, -1, -1, 1, 1, 1));
  R3Mesh mesh;
  ASSERT_EQ(grid.GenerateIsoSurface(1.5, &mesh), 4 * 4 * 2);
  for (int v = 0; v < mesh.NVertices(); v++) {
    // Grid z 1.5 of 0..4 is world z -0.25.
    EXPECT_NEAR(mesh.VertexPosition(mesh.Vertex(v)).Z(), -0.25, 1e-12);
  }
  EXPECT_NEAR(mesh.Area(), 4, 1e-12);
}

TEST(R3GridIsoSurface, GridsWithoutCellsGiveNoSurface) {
  R3Grid flat = SampledGrid(5, 5, 1, [](const R3Point& p) { return p.X(); });
  R3Mesh mesh;
  EXPECT_EQ(flat.GenerateIsoSurface(2.5, &mesh), 0);
  R3Point points[30];
  EXPECT_EQ(flat.GenerateIsoSurface(2.5, points, 30), 0);
  R3Grid empty;
  EXPECT_EQ(empty.GenerateIsoSurface(0, &mesh), 0);
  EXPECT_EQ(mesh.NFaces(), 0);
}
