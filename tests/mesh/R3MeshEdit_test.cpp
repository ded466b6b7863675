// Editing operations: local edits with their counts, refusals, the length-driven edits, the
// moves of all vertices, merging, and long random sequences checked after every edit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "mesh_fixtures.h"

using mesh_test::Build;
using mesh_test::CheckMesh;
using mesh_test::RecordingMesh;

namespace {

struct Counts {
  int v, e, f;
};

Counts CountsOf(const R3Mesh& mesh) { return {mesh.NVertices(), mesh.NEdges(), mesh.NFaces()}; }

// A square from (0,0) to (2,2) split into two triangles by the a-b diagonal, with c and d
// the corners opposite it: faces (a, b, c) and (b, a, d).
struct TwoTriangles {
  RecordingMesh mesh;
  R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0), nullptr);
  R3MeshVertex* b = mesh.CreateVertex(R3Point(2, 2, 0), nullptr);
  R3MeshVertex* c = mesh.CreateVertex(R3Point(0, 2, 0), nullptr);
  R3MeshVertex* d = mesh.CreateVertex(R3Point(2, 0, 0), nullptr);
  R3MeshFace* f0 = mesh.CreateFace(a, b, c, nullptr);
  R3MeshFace* f1 = mesh.CreateFace(b, a, d, nullptr);
  R3MeshEdge* diagonal = mesh.EdgeBetweenVertices(a, b);
};

bool HasFace(const R3Mesh& mesh, const R3MeshVertex* p, const R3MeshVertex* q,
             const R3MeshVertex* r) {
  for (int k = 0; k < mesh.NFaces(); k++) {
    const R3MeshFace* f = mesh.Face(k);
    for (int s = 0; s < 3; s++) {
      if (f->vertex[s] == p && f->vertex[(s + 1) % 3] == q && f->vertex[(s + 2) % 3] == r)
        return true;
    }
  }
  return false;
}

double LongestEdge(const R3Mesh& mesh) {
  double longest = 0;
  for (int k = 0; k < mesh.NEdges(); k++)
    longest = std::max(longest, mesh.EdgeLength(mesh.Edge(k)));
  return longest;
}

double ShortestEdge(const R3Mesh& mesh) {
  double shortest = RN_INFINITY;
  for (int k = 0; k < mesh.NEdges(); k++)
    shortest = std::min(shortest, mesh.EdgeLength(mesh.Edge(k)));
  return shortest;
}

}  // namespace

// Each local edit changes the counts by a fixed amount and leaves a consistent mesh, every
// record change seen by the derived mesh.
TEST(R3MeshEdit, LocalEditsChangeCountsByFixedAmounts) {
  struct Case {
    const char* name;
    bool closed;
    std::function<void(R3Mesh*)> edit;
    Counts delta;
  };
  auto interior_edge = [](R3Mesh* m) { return m->Edge(m->NEdges() / 2); };
  auto boundary_edge = [](R3Mesh* m) {
    for (int k = 0; k < m->NEdges(); k++) {
      if (!m->Edge(k)->face[0] || !m->Edge(k)->face[1]) return m->Edge(k);
    }
    return static_cast<R3MeshEdge*>(nullptr);
  };
  const Case cases[] = {
      {"split interior edge",
       true,
       [&](R3Mesh* m) { m->SubdivideEdge(interior_edge(m)); },
       {1, 3, 2}},
      {"split boundary edge",
       false,
       [&](R3Mesh* m) { m->SubdivideEdge(boundary_edge(m)); },
       {1, 2, 1}},
      {"split face",
       true,
       [](R3Mesh* m) { m->SplitFace(m->Face(3), m->FaceCentroid(m->Face(3))); },
       {1, 3, 2}},
      {"subdivide face", true, [](R3Mesh* m) { m->SubdivideFace(m->Face(5)); }, {3, 9, 6}},
      {"collapse interior edge",
       true,
       [&](R3Mesh* m) { m->CollapseEdge(interior_edge(m)); },
       {-1, -3, -2}},
      {"collapse face", true, [](R3Mesh* m) { m->CollapseFace(m->Face(7)); }, {-2, -6, -4}},
      {"swap edge", true, [&](R3Mesh* m) { m->SwapEdge(interior_edge(m)); }, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    RecordingMesh mesh;
    Build(&mesh, c.closed ? mesh_test::Icosphere(2, 1) : mesh_test::GridWithHole(6, 2));
    Counts before = CountsOf(mesh);
    c.edit(&mesh);
    Counts after = CountsOf(mesh);
    EXPECT_EQ(after.v - before.v, c.delta.v) << c.name;
    EXPECT_EQ(after.e - before.e, c.delta.e) << c.name;
    EXPECT_EQ(after.f - before.f, c.delta.f) << c.name;
    EXPECT_EQ(CheckMesh(mesh), "") << c.name;
    EXPECT_EQ(mesh.CheckRecords(), "") << c.name;
  }
}

TEST(R3MeshEdit, SplitEdgeKeepsWindingIdsAndHalves) {
  TwoTriangles t;
  t.mesh.SetFaceMaterial(t.f0, 7);
  t.mesh.SetFaceSegment(t.f1, 9);
  R3MeshEdge *h0 = nullptr, *h1 = nullptr;
  R3MeshVertex* v = t.mesh.SplitEdge(t.diagonal, R3Point(1, 1, 0), &h0, &h1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(t.mesh.EdgeBetweenVertices(t.a, v), h0);
  EXPECT_EQ(t.mesh.EdgeBetweenVertices(v, t.b), h1);
  EXPECT_TRUE(HasFace(t.mesh, t.c, t.a, v));
  EXPECT_TRUE(HasFace(t.mesh, t.c, v, t.b));
  EXPECT_TRUE(HasFace(t.mesh, t.d, t.b, v));
  EXPECT_TRUE(HasFace(t.mesh, t.d, v, t.a));
  int sevens = 0, nines = 0;
  for (int k = 0; k < t.mesh.NFaces(); k++) {
    sevens += t.mesh.FaceMaterial(t.mesh.Face(k)) == 7;
    nines += t.mesh.FaceSegment(t.mesh.Face(k)) == 9;
    // Every new face is wound like the faces it replaced, facing +z.
    EXPECT_GT(t.mesh.FaceNormal(t.mesh.Face(k)).Z(), 0);
  }
  EXPECT_EQ(sevens, 2);
  EXPECT_EQ(nines, 2);
  EXPECT_EQ(CheckMesh(t.mesh), "");

  // An edge without faces becomes two.
  R3Mesh wire;
  R3MeshVertex* p = wire.CreateVertex(R3Point(0, 0, 0), nullptr);
  R3MeshVertex* q = wire.CreateVertex(R3Point(2, 0, 0), nullptr);
  wire.CreateEdge(p, q, nullptr);
  EXPECT_NE(wire.SubdivideEdge(wire.Edge(0)), nullptr);
  EXPECT_EQ(wire.NEdges(), 2);
  EXPECT_EQ(wire.NVertices(), 3);
  EXPECT_EQ(CheckMesh(wire, true), "");
}

TEST(R3MeshEdit, SplitEdgeByPlaneCutsOnlyInside) {
  struct Case {
    R3Plane plane;
    bool splits;
    double x;  // where the new vertex lies along the edge from (0,0,0) to (2,0,0)
  };
  const Case cases[] = {
      {R3Plane(1, 0, 0, -0.5), true, 0.5},  // x = 0.5
      {R3Plane(1, 0, 0, -3), false, 0},     // beyond the end
      {R3Plane(1, 0, 0, 0), false, 0},      // through an end
      {R3Plane(0, 0, 1, 0), false, 0},      // the edge lies in the plane
  };
  for (const Case& c : cases) {
    R3Mesh mesh;
    R3MeshVertex* p = mesh.CreateVertex(R3Point(0, 0, 0), nullptr);
    R3MeshVertex* q = mesh.CreateVertex(R3Point(2, 0, 0), nullptr);
    R3MeshVertex* r = mesh.CreateVertex(R3Point(1, 1, 0), nullptr);
    mesh.CreateFace(p, q, r, nullptr);
    R3MeshVertex* v = mesh.SplitEdge(mesh.EdgeBetweenVertices(p, q), c.plane);
    EXPECT_EQ(v != nullptr, c.splits) << c.plane.D();
    if (v) {
      EXPECT_NEAR(v->position.X(), c.x, 1e-12);
      EXPECT_EQ(mesh.NFaces(), 2);
    } else {
      EXPECT_EQ(mesh.NFaces(), 1);
    }
  }
}

TEST(R3MeshEdit, SwapReplacesTheDiagonal) {
  TwoTriangles t;
  ASSERT_EQ(t.mesh.SwapEdge(t.diagonal), 1);
  EXPECT_TRUE(HasFace(t.mesh, t.c, t.d, t.b));
  EXPECT_TRUE(HasFace(t.mesh, t.d, t.c, t.a));
  EXPECT_EQ(t.mesh.EdgeBetweenVertices(t.a, t.b), nullptr);
  EXPECT_EQ(t.mesh.EdgeBetweenVertices(t.c, t.d), t.diagonal);
  EXPECT_DOUBLE_EQ(t.mesh.EdgeLength(t.diagonal), std::sqrt(8.0));
  EXPECT_EQ(CheckMesh(t.mesh), "");
  // Swapping back restores the first diagonal; a boundary edge is refused.
  EXPECT_EQ(t.mesh.SwapEdge(t.diagonal), 1);
  EXPECT_EQ(t.mesh.EdgeBetweenVertices(t.a, t.b), t.diagonal);
  EXPECT_EQ(t.mesh.SwapEdge(t.mesh.EdgeBetweenVertices(t.a, t.c)), 0);
}

// Two faces on the same three corners: the swap would join c to itself.
TEST(R3MeshEdit, SwapWithOneOppositeCornerIsRefused) {
  R3Mesh mesh;
  R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0), nullptr);
  R3MeshVertex* b = mesh.CreateVertex(R3Point(1, 0, 0), nullptr);
  R3MeshVertex* c = mesh.CreateVertex(R3Point(0, 1, 0), nullptr);
  ASSERT_NE(mesh.CreateFace(a, b, c, nullptr), nullptr);
  ASSERT_NE(mesh.CreateFace(b, a, c, nullptr), nullptr);
  EXPECT_EQ(mesh.SwapEdge(mesh.EdgeBetweenVertices(a, b)), 0);
  EXPECT_EQ(mesh.EdgeBetweenVertices(a, b)->vertex[0], a);
  EXPECT_EQ(CheckMesh(mesh), "");
}

namespace {

// Flipped faces traverse each edge the other way: reversing the ends of every edge, and only
// them, puts every face on its right side again.
void ReverseSurface(R3Mesh* mesh) {
  for (int k = 0; k < mesh->NFaces(); k++) mesh->FlipFace(mesh->Face(k));
  for (int k = 0; k < mesh->NEdges(); k++)
    std::swap(mesh->Edge(k)->vertex[0], mesh->Edge(k)->vertex[1]);
}

}  // namespace

TEST(R3MeshEdit, FlipEdgeKeepsTheSidesAndFlipFaceReversesTheWinding) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::Icosphere(1, 1));
  for (int k = 0; k < mesh.NEdges(); k++) mesh.FlipEdge(mesh.Edge(k));
  EXPECT_EQ(CheckMesh(mesh), "");
  for (int k = 0; k < mesh.NFaces(); k++) mesh.FacePlane(mesh.Face(k));
  ReverseSurface(&mesh);
  EXPECT_EQ(CheckMesh(mesh), "");
  for (int k = 0; k < mesh.NFaces(); k++) {
    R3MeshFace* f = mesh.Face(k);
    // The flipped cached plane agrees with a fresh one, which now points inward.
    R3Vector cached = mesh.FaceNormal(f);
    mesh.UpdateFacePlane(f);
    EXPECT_NEAR((cached - mesh.FaceNormal(f)).Length(), 0, 1e-12);
    EXPECT_LT(mesh.FaceNormal(f).Dot(mesh.FaceCentroid(f).Vector()), 0);
  }
}

TEST(R3MeshEdit, CollapseMovesTheSurvivorAndRefusesWhatWouldBreakTheMesh) {
  {
    TwoTriangles t;
    // Collapsing the diagonal would leave c and d with a lone edge each to a.
    EXPECT_EQ(t.mesh.CollapseEdge(t.diagonal), nullptr);
    EXPECT_EQ(t.mesh.NFaces(), 2);
  }
  {
    R3Mesh mesh;
    Build(&mesh, mesh_test::Icosphere(1, 1));
    R3MeshEdge* e = mesh.Edge(0);
    R3MeshVertex* a = e->vertex[0];
    R3Point target(0.1, 0.2, 0.3);
    EXPECT_EQ(mesh.CollapseEdge(e, target), a);
    EXPECT_EQ(a->position, target);
    EXPECT_TRUE(mesh.BBox().Min().X() <= 0.1);
    EXPECT_EQ(CheckMesh(mesh), "");
  }
  {
    // The octahedron's ends of an edge share two neighbours besides the opposite corners.
    R3Mesh mesh;
    Build(&mesh, mesh_test::Octahedron());
    // After +x and +z become one vertex, it and -z both neighbour -x besides the corners
    // opposite their edge, +y and -y.
    R3MeshVertex* nz = mesh.Vertex(5);
    R3MeshEdge* first = mesh.EdgeBetweenVertices(mesh.Vertex(0), mesh.Vertex(4));
    R3MeshVertex* merged = first->vertex[0];
    ASSERT_EQ(mesh.CollapseEdge(first), merged);
    Counts before = CountsOf(mesh);
    R3MeshEdge* e = mesh.EdgeBetweenVertices(merged, nz);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(mesh.CollapseEdge(e), nullptr);
    Counts after = CountsOf(mesh);
    EXPECT_EQ(after.v, before.v);
    EXPECT_EQ(after.e, before.e);
    EXPECT_EQ(after.f, before.f);
    EXPECT_EQ(CheckMesh(mesh), "");
  }
  {
    // Two faces on the same corners: the collapse would leave a doubled edge.
    R3Mesh mesh;
    R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0), nullptr);
    R3MeshVertex* b = mesh.CreateVertex(R3Point(1, 0, 0), nullptr);
    R3MeshVertex* c = mesh.CreateVertex(R3Point(0, 1, 0), nullptr);
    mesh.CreateFace(a, b, c, nullptr);
    mesh.CreateFace(b, a, c, nullptr);
    EXPECT_EQ(mesh.CollapseEdge(mesh.EdgeBetweenVertices(a, b)), nullptr);
    EXPECT_EQ(mesh.NFaces(), 2);
  }
}

// When the first of the two collapses succeeds the face is gone, and the result says so.
TEST(R3MeshEdit, CollapseFaceReportsAHalfDoneCollapse) {
  R3Mesh mesh;
  R3MeshVertex* q0 = mesh.CreateVertex(R3Point(0, 0, 0), nullptr);
  R3MeshVertex* q1 = mesh.CreateVertex(R3Point(1, 0, 0), nullptr);
  R3MeshVertex* q2 = mesh.CreateVertex(R3Point(0, 1, 0), nullptr);
  R3MeshVertex* q3 = mesh.CreateVertex(R3Point(1, 1, 0), nullptr);
  R3MeshFace* f = mesh.CreateFace(q0, q1, q2, nullptr);
  mesh.CreateFace(q1, q3, q2, nullptr);
  R3MeshVertex* v = mesh.CollapseFace(f, R3Point(0.5, 0, 0));
  EXPECT_EQ(v, q0);
  EXPECT_EQ(mesh.NFaces(), 1);
  EXPECT_EQ(mesh.NVertices(), 3);
  EXPECT_EQ(CheckMesh(mesh), "");
}

TEST(R3MeshEdit, SubdivideLongEdgesLeavesNoEdgeAboveTheLimit) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::BumpySphere(1));
  double limit = 0.4 * LongestEdge(mesh);
  mesh.SubdivideLongEdges(limit);
  EXPECT_LE(LongestEdge(mesh), limit);
  EXPECT_GT(mesh.NFaces(), 80);
  EXPECT_EQ(CheckMesh(mesh), "");
  Counts before = CountsOf(mesh);
  mesh.SubdivideLongEdges(limit * 1.01);
  EXPECT_EQ(CountsOf(mesh).e, before.e);
}

// The subdivision as written out plainly: RNHeap keyed by the length callback, longest first.
void SubdivideWithTheRecordHeap(R3Mesh* mesh, double max_length) {
  RNHeap<R3MeshEdge*> heap(EdgeLengthCallback, nullptr, mesh, 0);
  for (int i = 0; i < mesh->NEdges(); i++) {
    if (mesh->EdgeLength(mesh->Edge(i)) > max_length) heap.Push(mesh->Edge(i));
  }
  while (!heap.IsEmpty()) {
    R3MeshEdge* e = heap.Pop();
    const R3Point& a = mesh->VertexPosition(mesh->VertexOnEdge(e, 0));
    const R3Point& b = mesh->VertexPosition(mesh->VertexOnEdge(e, 1));
    R3Point middle = (a + b) * 0.5;
    if (middle == a || middle == b) continue;
    R3MeshVertex* v = mesh->SubdivideEdge(e);
    for (int i = 0; i < mesh->VertexDegree(v); i++) {
      R3MeshEdge* g = mesh->EdgeOnVertex(v, i);
      if (mesh->EdgeLength(g) > max_length) heap.Push(g);
    }
  }
}

// Every record in list order: positions, edge ends and face corners by id.
std::vector<double> Layout(const R3Mesh& mesh) {
  std::vector<double> layout;
  for (int i = 0; i < mesh.NVertices(); i++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
    layout.insert(layout.end(), {p.X(), p.Y(), p.Z()});
  }
  for (int i = 0; i < mesh.NEdges(); i++) {
    for (int k = 0; k < 2; k++) layout.push_back(mesh.VertexID(mesh.VertexOnEdge(mesh.Edge(i), k)));
  }
  for (int i = 0; i < mesh.NFaces(); i++) {
    for (int k = 0; k < 3; k++) layout.push_back(mesh.VertexID(mesh.VertexOnFace(mesh.Face(i), k)));
  }
  return layout;
}

// The subdivision makes the records of the plain heap search, in the same order, on a mesh
// of irregular lengths and on a grid whose equal lengths make the order of ties decide.
TEST(R3MeshEdit, SubdivideLongEdgesSplitsInTheOrderOfTheRecordHeap) {
  std::vector<mesh_test::Soup> soups = {mesh_test::BumpySphere(2), mesh_test::GridWithHole(9, 2)};
  for (size_t k = 0; k < soups.size(); k++) {
    for (double fraction : {0.3, 0.55, 0.9}) {
      SCOPED_TRACE(testing::Message() << "mesh " << k << ", bound " << fraction);
      R3Mesh fast, plain;
      Build(&fast, soups[k]);
      Build(&plain, soups[k]);
      const double limit = fraction * LongestEdge(fast);
      fast.SubdivideLongEdges(limit);
      SubdivideWithTheRecordHeap(&plain, limit);
      EXPECT_GT(fast.NFaces(), (int)soups[k].triangles.size());
      EXPECT_TRUE(Layout(fast) == Layout(plain));
    }
  }
}

// Bounds that would split forever, or could never be met, do nothing.
TEST(R3MeshEdit, SubdivideLongEdgesIgnoresBoundsThatAreNotPositiveAndFinite) {
  const double bounds[] = {0.0, -1.0, -HUGE_VAL, HUGE_VAL, std::nan("")};
  for (double bound : bounds) {
    R3Mesh mesh;
    Build(&mesh, mesh_test::Tetrahedron());
    mesh.SubdivideLongEdges(bound);
    EXPECT_EQ(mesh.NEdges(), 6) << bound;
  }
}

TEST(R3MeshEdit, CollapseShortEdgesNeverTouchesARemovedEdge) {
  // The derived mesh records every edge it deallocates; a collapse handed one of them
  // would read a freed record.
  class WatchingMesh : public RecordingMesh {
   public:
    R3MeshVertex* CollapseEdge(R3MeshEdge* edge, const R3Point& point) override {
      collapses++;
      if (deallocated_edges.count(edge)) stale++;
      return RecordingMesh::CollapseEdge(edge, point);
    }
    using R3Mesh::CollapseEdge;
    int collapses = 0, stale = 0;
  };
  WatchingMesh mesh;
  Build(&mesh, mesh_test::Icosphere(3, 1));
  mesh.SubdivideLongEdges(0.5 * ShortestEdge(mesh));
  // Splits gave freed addresses out again; from here on nothing is made.
  mesh.deallocated_edges.clear();
  int before = mesh.NFaces();
  double limit = 1.1 * LongestEdge(mesh);
  mesh.CollapseShortEdges(limit);
  EXPECT_GT(mesh.collapses, 0);
  EXPECT_EQ(mesh.stale, 0);
  EXPECT_LT(mesh.NFaces(), before / 4);
  EXPECT_EQ(CheckMesh(mesh), "");
  EXPECT_EQ(mesh.CheckRecords(), "");
  // A limit below every length changes nothing.
  Counts now = CountsOf(mesh);
  mesh.CollapseShortEdges(0.5 * ShortestEdge(mesh));
  EXPECT_EQ(CountsOf(mesh).v, now.v);
}

// The lengths are those of the moment: an edge that grew past the limit while it waited stays,
// and every short edge left is one whose collapse is refused.
TEST(R3MeshEdit, CollapseShortEdgesStopsAtTheLimit) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::BumpySphere(2));
  mesh.SubdivideLongEdges(0.3 * LongestEdge(mesh));
  double sum = 0;
  for (int k = 0; k < mesh.NEdges(); k++) sum += mesh.EdgeLength(mesh.Edge(k));
  double limit = sum / mesh.NEdges();
  int before = mesh.NFaces();
  mesh.CollapseShortEdges(limit);
  EXPECT_LT(mesh.NFaces(), before);
  // Had every queued edge been collapsed, few faces would be left.
  EXPECT_GT(mesh.NFaces(), before / 8);
  for (int k = 0; k < mesh.NEdges(); k++) {
    R3MeshEdge* e = mesh.Edge(k);
    if (mesh.EdgeLength(e) < limit) {
      ASSERT_EQ(mesh.CollapseEdge(e), nullptr) << k;
    }
  }
  EXPECT_EQ(CheckMesh(mesh), "");
}

// A symmetric vertex is pulled toward its neighbours' mean (the origin) with weight 1 for
// itself and exp(-1/2) for each of its four neighbours at the mean edge length.
TEST(R3MeshEdit, SmoothAndSharpenFollowTheGaussianWeights) {
  for (bool sharpen : {false, true}) {
    R3Mesh mesh;
    Build(&mesh, mesh_test::Octahedron());
    if (sharpen)
      mesh.Sharpen();
    else
      mesh.Smooth();
    double s = 1 / (1 + 4 * std::exp(-0.5));
    double expected = sharpen ? 2 - s : s;
    EXPECT_NEAR(mesh.Vertex(0)->position.X(), expected, 1e-12);
    // By symmetry every vertex stays on its axis.
    for (int k = 0; k < mesh.NVertices(); k++) {
      const R3Point& p = mesh.Vertex(k)->position;
      int axis = k / 2;
      for (int i = 0; i < 3; i++) {
        if (i != axis) {
          EXPECT_NEAR(p[i], 0, 1e-12) << k;
        }
      }
    }
  }
}

TEST(R3MeshEdit, NoiseAndInflationMoveByTheMeanEdgeLength) {
  // Zero factors keep positions but shrink the box to the vertices.
  for (int inflate = 0; inflate < 2; inflate++) {
    R3Mesh mesh;
    Build(&mesh, mesh_test::Tetrahedron());
    mesh.SetVertexPosition(mesh.Vertex(0), R3Point(50, 50, 50));
    mesh.SetVertexPosition(mesh.Vertex(0), R3Point(1, 1, 1));
    if (inflate)
      mesh.Inflate(0);
    else
      mesh.AddRandomNoise(0);
    EXPECT_EQ(mesh.Vertex(0)->position, R3Point(1, 1, 1));
    EXPECT_EQ(mesh.BBox().Max(), R3Point(1, 1, 1));
  }
  // Seeded noise: the draws give z, then y, then x, each times the mean edge length.
  R3Mesh mesh;
  Build(&mesh, mesh_test::Tetrahedron());
  RNSeedRandomScalar(0.125);
  mesh.AddRandomNoise(0.5);
  srand48(125000);
  double z = drand48(), y = drand48(), x = drand48();
  double m = std::sqrt(8.0) * 0.5;
  EXPECT_DOUBLE_EQ(mesh.Vertex(0)->position.X(), 1 + x * m);
  EXPECT_DOUBLE_EQ(mesh.Vertex(0)->position.Y(), 1 + y * m);
  EXPECT_DOUBLE_EQ(mesh.Vertex(0)->position.Z(), 1 + z * m);

  // Inflation along the cached normals: each corner moves outward by half its edge length.
  R3Mesh tetra;
  Build(&tetra, mesh_test::Tetrahedron());
  // Normals and lengths cached first, so no vertex sees one that already moved.
  for (int k = 0; k < tetra.NVertices(); k++) {
    tetra.VertexNormal(tetra.Vertex(k));
    tetra.VertexAverageEdgeLength(tetra.Vertex(k));
  }
  tetra.Inflate(0.5);
  for (int k = 0; k < tetra.NVertices(); k++) {
    EXPECT_NEAR(tetra.Vertex(k)->position.Vector().Length(), std::sqrt(3.0) + std::sqrt(2.0),
                1e-12);
  }
}

TEST(R3MeshEdit, TransformMovesTheBoxAndMarksCachesStale) {
  R3Mesh mesh;
  Build(&mesh, mesh_test::Tetrahedron());
  R3MeshFace* f = mesh.Face(0);
  R3Vector normal = mesh.FaceNormal(f);
  mesh.VertexNormal(mesh.Vertex(0));
  R4Matrix m = R4identity_matrix;
  m.Translate(R3Vector(10, 0, 0));
  m.ZRotate(RN_PI_OVER_TWO);
  mesh.Transform(R3Affine(m, 0));
  EXPECT_NEAR(mesh.BBox().Min().X(), 9, 1e-12);
  EXPECT_NEAR(mesh.BBox().Max().X(), 11, 1e-12);
  // The plane is recomputed: the normal turned with the mesh.
  R4Matrix rotation = R4identity_matrix;
  rotation.ZRotate(RN_PI_OVER_TWO);
  EXPECT_NEAR((mesh.FaceNormal(f) - rotation * normal).Length(), 0, 1e-12);
  EXPECT_FALSE(mesh.Vertex(0)->flags & R3_MESH_VERTEX_NORMAL_FLAG);
}

TEST(R3MeshEdit, MergeCoincidentVerticesWeldsASoup) {
  struct Case {
    double jitter, epsilon;
    int vertices;
  };
  // Every face of a tetrahedron with its own three corners, each moved by the jitter.
  // The three copies of a corner are moved by -jitter, 0 and +jitter.
  const Case cases[] = {{0, -1, 4}, {1e-7, -1, 4}, {1e-7, 0, 12}, {4e-4, 1e-3, 4}, {4e-4, -1, 12}};
  for (const Case& c : cases) {
    RecordingMesh mesh;
    mesh_test::Soup tetra = mesh_test::Tetrahedron();
    mesh_test::Soup soup;
    int copies[4] = {0, 0, 0, 0};
    for (const auto& t : tetra.triangles) {
      for (int i = 0; i < 3; i++) {
        const R3Point& p = tetra.points[t[i]];
        double d = c.jitter * (copies[t[i]]++ - 1);
        soup.points.emplace_back(p.X() + d, p.Y() - d, p.Z() + d);
      }
      int n = static_cast<int>(soup.points.size());
      soup.triangles.push_back({n - 3, n - 2, n - 1});
    }
    Build(&mesh, soup);
    mesh.MergeCoincidentVertices(c.epsilon);
    EXPECT_EQ(mesh.NVertices(), c.vertices) << c.jitter << " " << c.epsilon;
    EXPECT_EQ(mesh.NFaces(), 4);
    EXPECT_EQ(mesh.NEdges(), c.vertices == 4 ? 6 : 12);
    EXPECT_EQ(CheckMesh(mesh), "");
    EXPECT_EQ(mesh.CheckRecords(), "");
  }
}

TEST(R3MeshEdit, MergeVertexDropsFacesThatLoseACorner) {
  TwoTriangles t;
  // Merging the two ends of the diagonal flattens both faces away.
  t.mesh.MergeVertex(t.a, t.b);
  EXPECT_EQ(t.mesh.NFaces(), 0);
  EXPECT_EQ(t.mesh.NEdges(), 0);
  EXPECT_EQ(t.mesh.NVertices(), 3);
  EXPECT_EQ(CheckMesh(t.mesh), "");
  EXPECT_EQ(t.mesh.CheckRecords(), "");
}

TEST(R3MeshEdit, FaceBetweenVerticesFollowsTheDirection) {
  TwoTriangles t;
  EXPECT_EQ(t.mesh.FaceBetweenVertices(t.a, t.b, 0), t.f0);
  EXPECT_EQ(t.mesh.FaceBetweenVertices(t.a, t.b, 1), t.f1);
  EXPECT_EQ(t.mesh.FaceBetweenVertices(t.b, t.a, 0), t.f1);
  EXPECT_EQ(t.mesh.FaceBetweenVertices(t.a, t.c, 0), nullptr);
  EXPECT_EQ(t.mesh.FaceBetweenVertices(t.c, t.d, 0), nullptr);
}

namespace {

// Thousands of random edits, the mesh checked after each. On a closed surface the topology
// never changes, so V - E + F stays 2.
void RunRandomEdits(const mesh_test::Soup& soup, bool closed, unsigned seed, int nedits) {
  RecordingMesh mesh;
  Build(&mesh, soup);
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  auto uniform = [&]() { return (random() % 1000000) / 1000000.0; };
  int refused = 0;
  const int nfaces = mesh.NFaces();
  for (int step = 0; step < nedits; step++) {
    // Ops 0 to 5 add faces, 8 to 11 remove them: keep the mesh near its first size.
    int op = pick(14);
    if (mesh.NFaces() > nfaces && op < 6) op = 8 + pick(4);
    if (mesh.NFaces() < nfaces / 2 && op >= 8 && op < 12) op = pick(6);
    std::string name;
    R3MeshEdge* e = mesh.Edge(pick(mesh.NEdges()));
    R3MeshFace* f = mesh.Face(pick(mesh.NFaces()));
    switch (op) {
      case 0:
      case 1:
        name = "subdivide edge";
        mesh.SubdivideEdge(e);
        break;
      case 2: {
        name = "split edge at a point";
        double t = 0.1 + 0.8 * uniform();
        R3Point p = e->vertex[0]->position * (1 - t) + e->vertex[1]->position * t;
        mesh.SplitEdge(e, p, nullptr, nullptr);
        break;
      }
      case 3: {
        name = "split edge by a plane";
        R3Point m = (e->vertex[0]->position + e->vertex[1]->position) * 0.5;
        refused += !mesh.SplitEdge(e, R3Plane(m, mesh.EdgeDirection(e)));
        break;
      }
      case 4:
        name = "split face";
        mesh.SplitFace(f, mesh.FaceCentroid(f));
        break;
      case 5:
        name = "subdivide face";
        mesh.SubdivideFace(f);
        break;
      case 6:
      case 7:
        name = "swap edge";
        refused += !mesh.SwapEdge(e);
        break;
      case 8:
      case 9:
      case 10:
        name = "collapse edge";
        refused += !mesh.CollapseEdge(e);
        break;
      case 11:
        name = "collapse face";
        refused += !mesh.CollapseFace(f);
        break;
      case 12:
        name = "flip edge";
        mesh.FlipEdge(e);
        break;
      default:
        if (step % 50 == 0) {
          name = "reverse the whole surface";
          ReverseSurface(&mesh);
        } else if (step % 50 == 1) {
          name = "smooth";
          mesh.Smooth();
        } else {
          name = "swap edge";
          refused += !mesh.SwapEdge(e);
        }
    }
    std::string problem = CheckMesh(mesh);
    if (problem.empty()) problem = mesh.CheckRecords();
    if (problem.empty() && closed && mesh.NVertices() - mesh.NEdges() + mesh.NFaces() != 2)
      problem = "Euler characteristic changed";
    ASSERT_EQ(problem, "") << "after edit " << step << " (" << name << ")";
  }
  // The sequence exercised the refusals as well as the edits.
  EXPECT_GT(refused, 0);
}

}  // namespace

TEST(R3MeshEdit, RandomEditsKeepAClosedMeshConsistent) {
  RunRandomEdits(mesh_test::BumpySphere(2), true, 14, 3000);
}

TEST(R3MeshEdit, RandomEditsKeepAMeshWithBordersConsistent) {
  RunRandomEdits(mesh_test::GridWithHole(12, 4), false, 41, 3000);
}

// Merges of neighbours' neighbours make the surface non-manifold in places; the records must
// stay consistent all the same.
TEST(R3MeshEdit, RandomMergesKeepTheRecordsConsistent) {
  RecordingMesh mesh;
  Build(&mesh, mesh_test::GridWithHole(10, 2));
  std::mt19937 random(7);
  for (int step = 0; step < 300 && mesh.NEdges() > 0; step++) {
    R3MeshEdge* e = mesh.Edge(static_cast<int>(random() % mesh.NEdges()));
    R3MeshVertex* keep = e->vertex[0];
    R3MeshVertex* gone = e->vertex[1];
    if (step % 2 && gone->edges.NEntries() > 0) {
      R3MeshEdge* further = gone->edges[static_cast<int>(random() % gone->edges.NEntries())];
      gone = (further->vertex[0] == gone) ? further->vertex[1] : further->vertex[0];
    }
    mesh.MergeVertex(keep, gone);
    std::string problem = CheckMesh(mesh, true);
    if (problem.empty()) problem = mesh.CheckRecords();
    ASSERT_EQ(problem, "") << "after merge " << step;
  }
}
