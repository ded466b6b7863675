// The mesh records, adjacency, creation and deletion, and cached values.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mesh/R3Mesh.h"
#include "mesh_fixtures.h"

namespace {

// Four vertices a, b, c, d of a unit square in z = 0.
struct Square {
  // Members are initialised in declaration order, so the mesh has to stay first: the four pointers
  // below come from calls on it. They get the ids 0 to 3.
  R3Mesh mesh;
  R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0));
  R3MeshVertex* b = mesh.CreateVertex(R3Point(1, 0, 0));
  // c lies above a and d above b, so (a, b, c) and (c, b, d) are the two counter-clockwise halves
  // of the square, sharing the diagonal b-c.
  R3MeshVertex* c = mesh.CreateVertex(R3Point(0, 1, 0));
  R3MeshVertex* d = mesh.CreateVertex(R3Point(1, 1, 0));
};

// Checks ids, edge sides and vertex edge lists against each other.
void ExpectConsistent(const R3Mesh& mesh) {
  // An id is the record's index in the mesh's list, which a deletion must keep true when it moves
  // a record.
  for (int k = 0; k < mesh.NVertices(); k++) EXPECT_EQ(mesh.Vertex(k)->id, k);
  for (int k = 0; k < mesh.NEdges(); k++) EXPECT_EQ(mesh.Edge(k)->id, k);
  for (int k = 0; k < mesh.NFaces(); k++) EXPECT_EQ(mesh.Face(k)->id, k);
  for (int k = 0; k < mesh.NFaces(); k++) {
    const R3MeshFace* f = mesh.Face(k);
    for (int i = 0; i < 3; i++) {
      const R3MeshEdge* e = f->edge[i];
      const R3MeshVertex* from = f->vertex[i];
      // Edge i of a face joins corner i to the next one, so edge 2 closes the loop from corner 2
      // back to corner 0.
      const R3MeshVertex* to = f->vertex[(i + 1) % 3];
      EXPECT_TRUE((e->vertex[0] == from && e->vertex[1] == to) ||
                  (e->vertex[0] == to && e->vertex[1] == from));
      // Side 0 belongs to the face that runs from the edge's vertex[0] to its vertex[1], side 1 to
      // the face that runs the other way.
      EXPECT_EQ(e->face[e->vertex[0] == from ? 0 : 1], f);
    }
  }
  // An edge is listed at both of its ends, so the list lengths add up to twice the edge count. An
  // entry left behind by a deletion, or one missing at one end, upsets the sum.
  int incidences = 0;
  for (int k = 0; k < mesh.NVertices(); k++) {
    const R3MeshVertex* v = mesh.Vertex(k);
    incidences += v->edges.NEntries();
    for (int i = 0; i < v->edges.NEntries(); i++) {
      const R3MeshEdge* e = v->edges[i];
      EXPECT_TRUE(e->vertex[0] == v || e->vertex[1] == v);
    }
  }
  EXPECT_EQ(incidences, 2 * mesh.NEdges());
}

// Counts the calls that must go through the virtual table.
class CountingMesh : public R3Mesh {
 public:
  R3MeshEdge* CreateEdge(R3MeshVertex* va, R3MeshVertex* vb, R3MeshEdge* edge) override {
    edges_created++;
    return R3Mesh::CreateEdge(va, vb, edge);
  }
  void UpdateFaceArea(R3MeshFace* face) const override {
    area_updates++;
    R3Mesh::UpdateFaceArea(face);
  }
  int edges_created = 0;
  // Mutable because UpdateFaceArea, which fills in a cached value, is const.
  mutable int area_updates = 0;
};

}  // namespace

TEST(R3Mesh, NewMeshIsEmpty) {
  R3Mesh mesh;
  EXPECT_EQ(mesh.NVertices(), 0);
  EXPECT_EQ(mesh.NEdges(), 0);
  EXPECT_EQ(mesh.NFaces(), 0);
  EXPECT_STREQ(mesh.Name(), "");
  // The box has to start as the null box and not as a point at the origin, or the origin would end
  // up in the box of a mesh that lies elsewhere.
  EXPECT_EQ(mesh.BBox().Min(), R3null_box.Min());
  EXPECT_EQ(mesh.BBox().Max(), R3null_box.Max());
}

TEST(R3Mesh, NewRecordsHaveTheirInitialValues) {
  R3MeshFace face;
  // An id of -1 marks a record that is in no mesh; a deleted record that its caller still holds
  // goes back to it.
  EXPECT_EQ(face.id, -1);
  EXPECT_EQ(face.flags, 0u);
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(face.vertex[k], nullptr);
    EXPECT_EQ(face.edge[k], nullptr);
  }
  R3MeshVertex vertex;
  EXPECT_EQ(vertex.id, -1);
  EXPECT_EQ(vertex.position, R3Point(0, 0, 0));
  EXPECT_EQ(vertex.flags, 0u);
  EXPECT_EQ(vertex.edges.NEntries(), 0);
  R3MeshEdge edge;
  EXPECT_EQ(edge.id, -1);
  EXPECT_EQ(edge.flags, 0u);
  for (int k = 0; k < 2; k++) {
    EXPECT_EQ(edge.vertex[k], nullptr);
    EXPECT_EQ(edge.face[k], nullptr);
  }
}

// Room made ahead for fewer, as many or more records than come: the same mesh as without it.
TEST(R3Mesh, RoomMadeAheadChangesNothingButWhereRecordsLive) {
  const int n = 40;  // a strip of 2n triangles
  // A negative count skips both calls that make room, which gives the mesh the others are compared
  // with.
  auto build = [n](R3Mesh* mesh, int expected) {
    if (expected >= 0) {
      mesh->ExpectVertices(expected);
      mesh->ExpectFaces(expected);
    }
    // Vertices come in pairs, the lower one of column i with id 2i and the upper one with 2i + 1.
    // Cell 1 therefore has the corners 2, 4, 5 and 3.
    for (int i = 0; i <= n; i++) {
      mesh->CreateVertex(R3Point(i, 0, 0));
      mesh->CreateVertex(R3Point(i, 1, 0));
    }
    for (int i = 0; i < n; i++) {
      R3MeshVertex* a = mesh->Vertex(2 * i);
      R3MeshVertex* b = mesh->Vertex(2 * i + 2);
      R3MeshVertex* c = mesh->Vertex(2 * i + 3);
      R3MeshVertex* d = mesh->Vertex(2 * i + 1);
      mesh->CreateFace(a, b, c);
      mesh->CreateFace(a, c, d);
    }
  };
  R3Mesh plain;
  build(&plain, -1);
  // The strip has 82 vertices and 80 faces. So 80 is exact for the faces but two short for the
  // vertices, 82 is exact for the vertices and two too many for the faces, and the others are far
  // under or far over.
  for (int expected : {0, 3, 2 * n, 2 * n + 2, 100000}) {
    R3Mesh mesh;
    build(&mesh, expected);
    ASSERT_EQ(mesh.NFaces(), plain.NFaces()) << expected;
    ASSERT_EQ(mesh.NEdges(), plain.NEdges()) << expected;
    for (int k = 0; k < mesh.NEdges(); k++) {
      for (int j = 0; j < 2; j++) {
        // The two meshes hold different records, so ids are compared and not pointers.
        EXPECT_EQ(mesh.VertexID(mesh.VertexOnEdge(mesh.Edge(k), j)),
                  plain.VertexID(plain.VertexOnEdge(plain.Edge(k), j)))
            << expected << " edge " << k;
        const R3MeshFace* f = mesh.FaceOnEdge(mesh.Edge(k), j);
        const R3MeshFace* g = plain.FaceOnEdge(plain.Edge(k), j);
        // A border edge has a side without a face; -1 stands for it on both sides of the
        // comparison, so FaceID is not asked about a null face.
        EXPECT_EQ(f ? mesh.FaceID(f) : -1, g ? plain.FaceID(g) : -1) << expected << " edge " << k;
      }
    }
    for (int k = 0; k < mesh.NVertices(); k++)
      EXPECT_EQ(mesh.VertexDegree(mesh.Vertex(k)), plain.VertexDegree(plain.Vertex(k))) << k;
    // Emptying has to work whether the records fitted the room made ahead, outgrew it or left most
    // of it unused.
    mesh.Empty();
    EXPECT_EQ(mesh.NFaces(), 0);
  }
}

// Values the mesh keeps beside its records follow a record that changes id, and a record
// that takes the id of a deleted one starts from the initial values.
TEST(R3Mesh, ValuesBesideTheRecordsFollowTheirRecords) {
  R3Mesh mesh;
  R3MeshVertex* v[5];
  // The points lie on a parabola, so no three are collinear and the faces have real areas and
  // normals. v[4] stays out of the faces; it is there to be the last vertex.
  for (int i = 0; i < 5; i++) v[i] = mesh.CreateVertex(R3Point(i, i * i, 0));
  R3MeshFace* first = mesh.CreateFace(v[0], v[1], v[2]);
  R3MeshFace* last = mesh.CreateFace(v[0], v[2], v[3]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  // Values never set must read as zero or null; these reads come before the first write.
  EXPECT_EQ(mesh.VertexValue(v[4]), 0);
  EXPECT_EQ(mesh.VertexData(v[4]), nullptr);
  EXPECT_EQ(mesh.FaceValue(last), 0);
  EXPECT_EQ(mesh.FaceData(last), nullptr);
  EXPECT_EQ(mesh.EdgeValue(mesh.Edge(0)), 0);
  int tag = 0;
  mesh.SetFaceValue(first, 7);
  mesh.SetFaceValue(last, 11);
  mesh.SetFaceData(last, &tag);
  mesh.SetFaceMark(last, 4);
  // Area, plane and box are read now so that they are cached under the face's old id, 1. The
  // checks after the deletion then show whether the cached values moved along with the face.
  const double area = mesh.FaceArea(last);
  const R3Plane plane = mesh.FacePlane(last);
  const R3Box box = mesh.FaceBBox(last);
  mesh.SetVertexValue(v[4], 3);
  mesh.SetVertexData(v[4], &tag);
  const R3Vector normal = mesh.VertexNormal(v[3]);
  R3MeshEdge* e = mesh.Edge(mesh.NEdges() - 1);
  mesh.SetEdgeValue(e, 5);
  const double length = mesh.EdgeLength(e);

  // The last face, vertex and edge move into the places of the deleted ones.
  mesh.DeleteFace(first);
  // The deleted face had id 0, so the last face goes from 1 to 0.
  ASSERT_EQ(mesh.FaceID(last), 0);
  EXPECT_EQ(mesh.FaceValue(last), 11);
  EXPECT_EQ(mesh.FaceData(last), &tag);
  EXPECT_EQ(mesh.FaceMark(last), 4);
  EXPECT_EQ(mesh.FaceArea(last), area);
  EXPECT_EQ(mesh.FacePlane(last).Normal(), plane.Normal());
  EXPECT_EQ(mesh.FaceBBox(last).Max(), box.Max());
  // Deleting the face left its edges in place, so this one is still there, without a face. The
  // last edge, e, takes a new place when it goes.
  mesh.DeleteEdge(mesh.EdgeBetweenVertices(v[0], v[1]));
  EXPECT_EQ(mesh.EdgeValue(e), 5);
  EXPECT_EQ(mesh.EdgeLength(e), length);
  // This also removes the edge from v[1] to v[2]. v[4] moves from id 4 to id 1, and four vertices
  // remain.
  mesh.DeleteVertex(v[1]);
  ASSERT_EQ(mesh.VertexID(v[4]), 1);
  EXPECT_EQ(mesh.VertexValue(v[4]), 3);
  EXPECT_EQ(mesh.VertexData(v[4]), &tag);
  EXPECT_EQ(mesh.VertexNormal(v[3]), normal);

  // New records in the freed places read the initial values.
  R3MeshVertex* fresh = mesh.CreateVertex(R3Point(9, 9, 9));
  // Id 4 was last used by v[4], with value 3 and a data pointer. The vertex is given a value of
  // its own, deleted and made again, so that a value left behind at that id would show.
  ASSERT_EQ(mesh.VertexID(fresh), 4);
  mesh.SetVertexValue(fresh, 8);
  mesh.DeleteVertex(fresh);
  fresh = mesh.CreateVertex(R3Point(9, 9, 9));
  EXPECT_EQ(mesh.VertexValue(fresh), 0);
  EXPECT_EQ(mesh.VertexData(fresh), nullptr);
  // The winding matters: the remaining face runs from v[2] to v[3], so this one has to run from
  // v[3] to v[2] to find its side of the edge free. It gets id 1, under which the value 11 and the
  // mark 4 were set.
  R3MeshFace* again = mesh.CreateFace(v[2], fresh, v[3]);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(mesh.FaceID(again), 1);
  EXPECT_EQ(mesh.FaceValue(again), 0);
  EXPECT_EQ(mesh.FaceData(again), nullptr);
  EXPECT_EQ(mesh.FaceMark(again), 0);
}

TEST(R3Mesh, SharedEdgeCarriesOneFaceOnEachSide) {
  Square s;
  R3MeshFace* f1 = s.mesh.CreateFace(s.a, s.b, s.c);
  // This face runs from c to b, against the edge as the first face made it, and so takes side 1.
  // Two triangles sharing one edge need 3 + 3 - 1 = 5 edges.
  R3MeshFace* f2 = s.mesh.CreateFace(s.c, s.b, s.d);
  ASSERT_NE(f1, nullptr);
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(s.mesh.NEdges(), 5);
  R3MeshEdge* bc = s.mesh.EdgeBetweenVertices(s.b, s.c);
  ASSERT_NE(bc, nullptr);
  EXPECT_EQ(bc->vertex[0], s.b);
  EXPECT_EQ(bc->face[0], f1);
  EXPECT_EQ(bc->face[1], f2);
  ExpectConsistent(s.mesh);
}

TEST(R3Mesh, TakenEdgeSideRefusesFace) {
  {
    Square s;
    ASSERT_NE(s.mesh.CreateFace(s.a, s.b, s.c), nullptr);
    // The same winding asks for the same sides again. All three edges exist already, so the
    // refusal leaves no new ones.
    EXPECT_EQ(s.mesh.CreateFace(s.a, s.b, s.c), nullptr);
    EXPECT_EQ(s.mesh.NEdges(), 3);
    EXPECT_EQ(s.mesh.NFaces(), 1);
  }
  {
    // The edges made before the side test stay, without faces.
    Square s;
    ASSERT_NE(s.mesh.CreateFace(s.a, s.b, s.c), nullptr);
    // The side of a-b that this face needs is taken. The edges b-d and d-a have been made by then,
    // which brings the count from 3 to 5.
    EXPECT_EQ(s.mesh.CreateFace(s.a, s.b, s.d), nullptr);
    EXPECT_EQ(s.mesh.NFaces(), 1);
    EXPECT_EQ(s.mesh.NEdges(), 5);
    R3MeshEdge* bd = s.mesh.EdgeBetweenVertices(s.b, s.d);
    ASSERT_NE(bd, nullptr);
    EXPECT_EQ(bd->face[0], nullptr);
    EXPECT_EQ(bd->face[1], nullptr);
    ExpectConsistent(s.mesh);
  }
}

TEST(R3Mesh, EdgeFormOfCreateFaceFindsTheCorners) {
  Square s;
  R3MeshEdge* ab = s.mesh.CreateEdge(s.a, s.b);
  R3MeshEdge* bc = s.mesh.CreateEdge(s.b, s.c);
  R3MeshEdge* ca = s.mesh.CreateEdge(s.c, s.a);
  R3MeshFace* f = s.mesh.CreateFace(ab, bc, ca);
  ASSERT_NE(f, nullptr);
  // Corner 0 is the vertex that the first and third edges share, corner 1 the one between the
  // first and second, and corner 2 the one between the second and third.
  EXPECT_EQ(f->vertex[0], s.a);
  EXPECT_EQ(f->vertex[1], s.b);
  EXPECT_EQ(f->vertex[2], s.c);
  EXPECT_EQ(s.mesh.NEdges(), 3);
  ExpectConsistent(s.mesh);
}

TEST(R3Mesh, DerivedValuesOfTheUnitTriangle) {
  Square s;
  R3MeshFace* f = s.mesh.CreateFace(s.a, s.b, s.c);
  // The cross product of the sides (1,0,0) and (0,1,0) is (0,0,1): half its length is the area,
  // and its direction is the normal.
  EXPECT_DOUBLE_EQ(s.mesh.FaceArea(f), 0.5);
  EXPECT_EQ(s.mesh.FaceNormal(f), R3Vector(0, 0, 1));
  EXPECT_DOUBLE_EQ(s.mesh.FacePlane(f).D(), 0);
  R3Point centroid = s.mesh.FaceCentroid(f);
  EXPECT_DOUBLE_EQ(centroid.X(), 1.0 / 3);
  EXPECT_DOUBLE_EQ(centroid.Y(), 1.0 / 3);
  EXPECT_DOUBLE_EQ(centroid.Z(), 0);
  EXPECT_EQ(s.mesh.FaceBBox(f).Min(), R3Point(0, 0, 0));
  EXPECT_EQ(s.mesh.FaceBBox(f).Max(), R3Point(1, 1, 0));
  EXPECT_DOUBLE_EQ(s.mesh.EdgeLength(s.mesh.EdgeBetweenVertices(s.b, s.c)), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(s.mesh.Area(), 0.5);
  EXPECT_DOUBLE_EQ(s.mesh.Centroid().X(), 1.0 / 3);
  EXPECT_EQ(s.mesh.VertexNormal(s.a), R3Vector(0, 0, 1));
}

TEST(R3Mesh, CollinearFaceHasNoAreaAndZeroNormal) {
  R3Mesh mesh;
  R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0));
  R3MeshVertex* b = mesh.CreateVertex(R3Point(1, 1, 1));
  R3MeshVertex* c = mesh.CreateVertex(R3Point(2, 2, 2));
  R3MeshFace* f = mesh.CreateFace(a, b, c);
  // With these small whole coordinates the cross product is exactly zero, hence the exact
  // comparisons. Scaling the normal to unit length must leave it zero and not divide by that
  // length.
  EXPECT_EQ(mesh.FaceArea(f), 0);
  EXPECT_EQ(mesh.FaceNormal(f), R3Vector(0, 0, 0));
}

TEST(R3Mesh, IsolatedAndBoundaryVerticesHaveZeroNormalOrCurvature) {
  Square s;
  s.mesh.CreateFace(s.a, s.b, s.c);
  EXPECT_EQ(s.mesh.VertexNormal(s.d), R3Vector(0, 0, 0));
  // The flag means that the normal has been computed, not that it has a direction: the zero normal
  // of a vertex without faces is cached like any other.
  EXPECT_TRUE(s.mesh.Vertex(3)->flags & R3_MESH_VERTEX_NORMAL_FLAG);
  EXPECT_EQ(s.mesh.VertexCurvature(s.d), 0);
  // a has a face but lies on the border, where no full turn of angles surrounds it, so its
  // curvature is defined as zero.
  EXPECT_EQ(s.mesh.VertexCurvature(s.a), 0);
}

TEST(R3Mesh, ClosedMeshKeepsItsAdjacencyInvariants) {
  R3Mesh mesh;
  mesh_test::Build(&mesh, mesh_test::Octahedron());
  EXPECT_EQ(mesh.NVertices(), 6);
  // On a closed surface each of the 8 triangles has three sides and each edge serves two of them:
  // 8 * 3 / 2 = 12.
  EXPECT_EQ(mesh.NEdges(), 12);
  EXPECT_EQ(mesh.NFaces(), 8);
  ExpectConsistent(mesh);
  for (int k = 0; k < mesh.NEdges(); k++) {
    EXPECT_NE(mesh.Edge(k)->face[0], nullptr);
    EXPECT_NE(mesh.Edge(k)->face[1], nullptr);
  }
  for (int k = 0; k < mesh.NVertices(); k++) {
    const R3MeshVertex* v = mesh.Vertex(k);
    EXPECT_EQ(mesh.VertexDegree(v), 4);
    // Outward winding: every vertex normal points away from the centre.
    R3Vector n = mesh.VertexNormal(v);
    // The corners are at distance 1 from the origin, so a product of 1 means that the unit normal
    // points exactly outward.
    EXPECT_NEAR(n.Dot(v->position - R3Point(0, 0, 0)), 1.0, 1e-12);
    // Convex corner: four equilateral corners leave a deficit of 2 pi / 3.
    double face_area = std::sqrt(3.0) / 2;
    // Curvature is the angle deficit over a third of the area of the faces around the vertex. The
    // sides are sqrt(2) long, so a face has area 0.866, and the value is 2.094 * 3 / 3.464, about
    // 1.814.
    EXPECT_NEAR(mesh.VertexCurvature(v), (RN_TWO_PI - 4 * (RN_PI / 3)) * 3 / (4 * face_area),
                1e-12);
  }
  RNArray<R3MeshFace*> component;
  mesh.FindConnectedFaces(mesh.Face(3), component);
  EXPECT_EQ(component.NEntries(), 8);
  // The search puts the face it starts from first. The set below then shows that no face was
  // entered twice, which the count of 8 alone would not.
  EXPECT_EQ(component[0], mesh.Face(3));
  std::set<R3MeshFace*> distinct;
  for (int i = 0; i < component.NEntries(); i++) distinct.insert(component[i]);
  EXPECT_EQ(distinct.size(), 8u);
}

TEST(R3Mesh, AdjacencyQueries) {
  Square s;
  R3MeshFace* f1 = s.mesh.CreateFace(s.a, s.b, s.c);
  R3MeshFace* f2 = s.mesh.CreateFace(s.c, s.b, s.d);
  R3MeshEdge* ab = s.mesh.EdgeBetweenVertices(s.a, s.b);
  R3MeshEdge* bc = s.mesh.EdgeBetweenVertices(s.b, s.c);
  R3MeshEdge* ca = s.mesh.EdgeBetweenVertices(s.c, s.a);
  R3MeshEdge* bd = s.mesh.EdgeBetweenVertices(s.b, s.d);
  EXPECT_EQ(s.mesh.EdgeBetweenVertices(s.a, s.a), nullptr);
  EXPECT_EQ(s.mesh.EdgeBetweenVertices(s.a, s.d), nullptr);
  EXPECT_EQ(s.mesh.EdgeBetweenVertices(s.c, s.a), s.mesh.EdgeBetweenVertices(s.a, s.c));

  // For EdgeOnVertex, index 0 is the edge that leaves the vertex in the face's order and index 1
  // the one that arrives: ab and ca for a in f1. EdgeAcrossVertex gives the face's other edge at
  // the vertex. Both give null when the vertex is not on the face, the latter also when the edge
  // does not touch the vertex.
  struct EdgeCase {
    R3MeshEdge* got;
    R3MeshEdge* want;
  } edge_cases[] = {
      {s.mesh.EdgeOnVertex(s.a, f1, 0), ab},
      {s.mesh.EdgeOnVertex(s.a, f1, 1), ca},
      {s.mesh.EdgeOnVertex(s.b, f1, 0), bc},
      {s.mesh.EdgeOnVertex(s.d, f1, 0), nullptr},
      {s.mesh.EdgeAcrossVertex(s.a, ab, f1), ca},
      {s.mesh.EdgeAcrossVertex(s.a, ca, f1), ab},
      {s.mesh.EdgeAcrossVertex(s.a, bc, f1), nullptr},
      {s.mesh.EdgeAcrossVertex(s.d, bd, f1), nullptr},
      {s.mesh.EdgeBetweenFaces(f1, f2), bc},
      {s.mesh.EdgeBetweenFaces(f1, f1), nullptr},
  };
  for (size_t i = 0; i < sizeof(edge_cases) / sizeof(edge_cases[0]); i++) {
    EXPECT_EQ(edge_cases[i].got, edge_cases[i].want) << "edge case " << i;
  }

  // VertexBetweenFaces with index 0 gives the end of the shared edge as the first face runs along
  // it. f1 goes from b to c, which gives c; f2 goes from c to b, so swapping the faces gives b.
  struct VertexCase {
    R3MeshVertex* got;
    R3MeshVertex* want;
  } vertex_cases[] = {
      {s.mesh.VertexBetweenEdges(ab, bc), s.b},        {s.mesh.VertexBetweenEdges(ab, ab), nullptr},
      {s.mesh.VertexBetweenEdges(ca, bd), nullptr},    {s.mesh.VertexBetweenFaces(f1, f2, 0), s.c},
      {s.mesh.VertexBetweenFaces(f1, f2, 1), s.b},     {s.mesh.VertexBetweenFaces(f2, f1, 0), s.b},
      {s.mesh.VertexBetweenFaces(f1, f1, 0), nullptr},
  };
  for (size_t i = 0; i < sizeof(vertex_cases) / sizeof(vertex_cases[0]); i++) {
    EXPECT_EQ(vertex_cases[i].got, vertex_cases[i].want) << "vertex case " << i;
  }
  EXPECT_EQ(s.mesh.FaceBetweenEdges(bc, ab), f1);
  EXPECT_EQ(s.mesh.FaceBetweenEdges(bc, bd), f2);
  // Sharing the corner b is not enough: no face has both of these edges.
  EXPECT_EQ(s.mesh.FaceBetweenEdges(ab, bd), nullptr);
}

TEST(R3Mesh, FacesSharingOnlyACornerMeetAtThatCorner) {
  R3Mesh mesh;
  R3MeshVertex* v[5];
  const double p[5][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (int i = 0; i < 5; i++) v[i] = mesh.CreateVertex(R3Point(p[i][0], p[i][1], 0));
  R3MeshFace* f1 = mesh.CreateFace(v[0], v[1], v[2]);
  R3MeshFace* f2 = mesh.CreateFace(v[0], v[3], v[4]);
  // The faces have no edge in common, so the answer comes from the single vertex they share. The
  // search below crosses edges only and therefore stays within f1.
  EXPECT_EQ(mesh.VertexBetweenFaces(f1, f2, 0), v[0]);
  RNArray<R3MeshFace*> component;
  mesh.FindConnectedFaces(f1, component);
  ASSERT_EQ(component.NEntries(), 1);
  EXPECT_EQ(component[0], f1);
}

TEST(R3Mesh, DeletingACornerOfALoneTriangle) {
  Square s;
  s.mesh.CreateFace(s.a, s.b, s.c);
  s.mesh.DeleteVertex(s.a);
  EXPECT_EQ(s.mesh.NFaces(), 0);
  // The face and the two edges at a go with it. The edge b-c survives without a face, and b's list
  // must drop the edge to a.
  EXPECT_EQ(s.mesh.NEdges(), 1);
  EXPECT_EQ(s.mesh.NVertices(), 3);
  EXPECT_NE(s.mesh.EdgeBetweenVertices(s.b, s.c), nullptr);
  EXPECT_EQ(s.mesh.VertexDegree(s.b), 1);
  ExpectConsistent(s.mesh);
}

TEST(R3Mesh, RemovalMovesTheLastRecordIntoTheGap) {
  Square s;
  s.mesh.DeleteVertex(s.b);
  EXPECT_EQ(s.mesh.NVertices(), 3);
  // The last vertex, d with id 3, takes b's id 1 while c keeps its own. A deletion thus changes
  // the order of the list, and an index kept from before may name another record.
  EXPECT_EQ(s.mesh.Vertex(1), s.d);
  EXPECT_EQ(s.d->id, 1);
  EXPECT_EQ(s.mesh.Vertex(2), s.c);

  R3Mesh mesh;
  mesh_test::Build(&mesh, mesh_test::Octahedron());
  R3MeshFace* last = mesh.Face(7);
  mesh.DeleteFace(mesh.Face(2));
  EXPECT_EQ(mesh.NFaces(), 7);
  EXPECT_EQ(mesh.Face(2), last);
  EXPECT_EQ(mesh.NEdges(), 12);
  ExpectConsistent(mesh);
  // An edge takes the faces still on it along, so the face list changes here too.
  mesh.DeleteEdge(mesh.Edge(0));
  EXPECT_EQ(mesh.NEdges(), 11);
  ExpectConsistent(mesh);
}

// Enough records for the mesh's storage to take several blocks of growing size, some of
// them large (the vertices in one block of the mesh's), with records freed and made again
// in between.
TEST(R3Mesh, ManyRecordsStayLinkedThroughDeletionAndRebuilding) {
  const int n = 200;
  R3Mesh mesh;
  R3MeshVertex* block = mesh.AllocateVertexBlock(n * n);
  ASSERT_NE(block, nullptr);
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) mesh.CreateVertex(R3Point(i, j, (i * j) % 3), &block[j * n + i]);
  std::vector<std::pair<int, int>> cells;
  // Finds a vertex by its index, which works because the vertices were made row by row and none is
  // deleted in this test.
  auto corner = [&](int i, int j) { return mesh.Vertex(j * n + i); };
  for (int j = 0; j + 1 < n; j++) {
    for (int i = 0; i + 1 < n; i++) {
      // The first triangle runs down the diagonal and the second up it, so the two take opposite
      // sides of that edge.
      ASSERT_NE(mesh.CreateFace(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)), nullptr);
      ASSERT_NE(mesh.CreateFace(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)), nullptr);
    }
  }
  // Each cell adds two faces and three edges: its diagonal, bottom and left side. The top and
  // right borders add 199 edges each. That makes 79,202 faces and 118,803 + 398 = 119,201 edges.
  const int nfaces = 2 * (n - 1) * (n - 1), nedges = 3 * (n - 1) * (n - 1) + 2 * (n - 1);
  ASSERT_EQ(mesh.NFaces(), nfaces);
  ASSERT_EQ(mesh.NEdges(), nedges);
  // Every third diagonal goes, with its two faces; then the two faces come back.
  std::vector<std::pair<R3MeshVertex*, R3MeshVertex*>> removed;
  // Rows 0, 3, up to 198 lose their diagonals: 67 rows of 199 cells, 13,333 edges. No two
  // diagonals share a face, so exactly 26,666 faces go with them.
  for (int j = 0; j + 1 < n; j += 3) {
    for (int i = 0; i + 1 < n; i++) {
      R3MeshEdge* diagonal = mesh.EdgeBetweenVertices(corner(i, j), corner(i + 1, j + 1));
      ASSERT_NE(diagonal, nullptr);
      mesh.DeleteEdge(diagonal);
      removed.emplace_back(corner(i, j), corner(i + 1, j + 1));
      cells.emplace_back(i, j);
    }
  }
  EXPECT_EQ(mesh.NFaces(), nfaces - 2 * static_cast<int>(removed.size()));
  ExpectConsistent(mesh);
  for (const auto& cell : cells) {
    int i = cell.first, j = cell.second;
    ASSERT_NE(mesh.CreateFace(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1)), nullptr);
    ASSERT_NE(mesh.CreateFace(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1)), nullptr);
  }
  EXPECT_EQ(mesh.NFaces(), nfaces);
  // Only the diagonals had to be made again; the sides of the cells were never deleted.
  EXPECT_EQ(mesh.NEdges(), nedges);
  ExpectConsistent(mesh);
  for (const auto& diagonal : removed) {
    R3MeshEdge* e = mesh.EdgeBetweenVertices(diagonal.first, diagonal.second);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->face[0], nullptr);
    EXPECT_NE(e->face[1], nullptr);
  }
}

// Every vertex's first edges sit in slots the mesh lends it; the records of a caller keep
// working after the mesh that lent them is gone, and a vertex of many edges keeps them in
// creation order when it outgrows the lent slots.
TEST(R3Mesh, EdgeListsOutliveTheMeshAndOutgrowTheirFirstSlots) {
  // Declared before both meshes and so destroyed after them: a mesh still clears the edge lists of
  // its linked records when it is destroyed.
  R3MeshVertex records[22];
  {
    R3Mesh first;
    for (int i = 0; i < 3; i++) first.CreateVertex(R3Point(i, i * i, 0), &records[i]);
    ASSERT_NE(first.CreateFace(&records[0], &records[1], &records[2]), nullptr);
    EXPECT_EQ(records[0].edges.NEntries(), 2);
  }
  // The lists must be empty and not refer to slots that went with the mesh, because the same
  // records are linked into a second mesh next.
  for (int i = 0; i < 3; i++) EXPECT_EQ(records[i].edges.NEntries(), 0) << i;
  R3Mesh mesh;
  R3MeshVertex* apex = mesh.CreateVertex(R3Point(0, 0, 1), &records[0]);
  for (int i = 1; i < 22; i++) mesh.CreateVertex(R3Point(i, i % 2, 0), &records[i]);
  std::vector<R3MeshEdge*> spokes;
  // A fan of 20 triangles around the apex. Edge 0 of a face is edge 2 of the face before it, so
  // only the first face adds both: 1 + 20 = 21 spokes, with spokes[k] leading to records[k + 1].
  for (int i = 1; i + 1 < 22; i++) {
    R3MeshFace* f = mesh.CreateFace(apex, &records[i], &records[i + 1]);
    ASSERT_NE(f, nullptr);
    if (i == 1) spokes.push_back(f->edge[0]);
    spokes.push_back(f->edge[2]);
  }
  ASSERT_EQ(apex->edges.NEntries(), 21);
  for (int k = 0; k < 21; k++) EXPECT_EQ(apex->edges[k], spokes[k]) << k;
  ExpectConsistent(mesh);
  for (int i = 1; i < 22; i++)
    EXPECT_EQ(mesh.EdgeBetweenVertices(apex, &records[i]), spokes[i - 1]);
  mesh.Empty();
  for (const R3MeshVertex& v : records) EXPECT_EQ(v.edges.NEntries(), 0);
}

TEST(R3Mesh, SuppliedRecordsAreLinkedButNotOwned) {
  R3Mesh mesh;
  R3MeshVertex own[3];
  for (int i = 0; i < 3; i++) mesh.CreateVertex(R3Point(i, i * i, 0), &own[i]);
  R3MeshFace face;
  EXPECT_EQ(mesh.CreateFace(&own[0], &own[1], &own[2], &face), &face);
  EXPECT_FALSE(own[0].flags & R3_MESH_VERTEX_OWNED_FLAG);
  EXPECT_FALSE(face.flags & R3_MESH_FACE_OWNED_FLAG);
  // No edge records were supplied, so the mesh made its own and has to free them.
  EXPECT_TRUE(mesh.Edge(0)->flags & R3_MESH_EDGE_OWNED_FLAG);
  mesh.DeleteVertex(&own[1]);
  // Deleting a supplied record unlinks it without freeing it, so it can still be read here. The
  // face went along with its corner.
  EXPECT_EQ(own[1].id, -1);
  EXPECT_EQ(face.id, -1);
  // The supplied records are declared after the mesh and are destroyed before it, so the mesh has
  // to let go of them first.
  mesh.Empty();
  EXPECT_EQ(mesh.NVertices(), 0);
}

TEST(R3Mesh, NormalGivenAtCreationIsKeptAsGiven) {
  R3Mesh mesh;
  R3MeshVertex* v = mesh.CreateVertex(R3Point(1, 2, 3), R3Vector(0, 0, 2));
  EXPECT_TRUE(v->flags & R3_MESH_VERTEX_NORMAL_FLAG);
  // The length 2 is kept: a given normal is neither scaled to unit length nor computed anew.
  EXPECT_EQ(mesh.VertexNormal(v), R3Vector(0, 0, 2));
  R3MeshVertex* w = mesh.CreateVertex(R3Point(-1, 0, 7));
  EXPECT_FALSE(w->flags & R3_MESH_VERTEX_NORMAL_FLAG);
  EXPECT_EQ(mesh.BBox().Min(), R3Point(-1, 0, 3));
  EXPECT_EQ(mesh.BBox().Max(), R3Point(1, 2, 7));
}

TEST(R3Mesh, MovingAVertexRefreshesPlaneAndBoxButNotArea) {
  Square s;
  R3MeshFace* f = s.mesh.CreateFace(s.a, s.b, s.c);
  EXPECT_DOUBLE_EQ(s.mesh.FaceArea(f), 0.5);
  EXPECT_EQ(s.mesh.FaceNormal(f), R3Vector(0, 0, 1));
  // The results of this call and the next are dropped; they only fill the caches, so that the
  // checks after the move can tell a refreshed value from a stale one.
  s.mesh.FaceBBox(f);
  s.mesh.EdgeLength(s.mesh.EdgeBetweenVertices(s.a, s.b));
  s.mesh.SetVertexPosition(s.b, R3Point(2, 0, 0));
  // The triangle now has area 1, but the cached 0.5 stays until UpdateFaceArea is called.
  EXPECT_DOUBLE_EQ(s.mesh.FaceArea(f), 0.5);
  EXPECT_EQ(s.mesh.FaceBBox(f).Max(), R3Point(2, 1, 0));
  EXPECT_DOUBLE_EQ(s.mesh.EdgeLength(s.mesh.EdgeBetweenVertices(s.a, s.b)), 2.0);
  EXPECT_EQ(s.mesh.BBox().Max(), R3Point(2, 1, 0));
  s.mesh.SetVertexPosition(s.c, R3Point(0, 0, 1));
  // The sides from a are now (2,0,0) and (0,0,1). Their cross product is (0,-2,0), which gives
  // this normal and the area of 1 found below.
  EXPECT_EQ(s.mesh.FaceNormal(f), R3Vector(0, -1, 0));
  s.mesh.UpdateFaceArea(f);
  EXPECT_DOUBLE_EQ(s.mesh.FaceArea(f), 1.0);
  // The box only grows.
  EXPECT_EQ(s.mesh.BBox().Max(), R3Point(2, 1, 1));
}

TEST(R3Mesh, EmptyFreesEveryRecordAndKeepsTheBox) {
  R3Mesh mesh;
  mesh_test::Build(&mesh, mesh_test::Octahedron());
  R3MeshVertex* block = nullptr;
  {
    // A second mesh using a block of vertex records.
    struct BlockMesh : R3Mesh {
      R3MeshVertex* Block(int n) { return AllocateVertexBlock(n); }
    } blocks;
    block = blocks.Block(3);
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 3; i++) blocks.CreateVertex(R3Point(i, 0, 0), &block[i]);
    blocks.CreateFace(&block[0], &block[1], &block[2]);
    EXPECT_EQ(blocks.Block(0), nullptr);
    ASSERT_NE(blocks.Block(2), nullptr);  // a second block is kept beside the first
    // Emptied while its vertices lie in a block, so they must not be freed one by one.
    blocks.Empty();
    EXPECT_EQ(blocks.NVertices(), 0);
  }
  mesh.Empty();
  EXPECT_EQ(mesh.NVertices(), 0);
  EXPECT_EQ(mesh.NEdges(), 0);
  EXPECT_EQ(mesh.NFaces(), 0);
  EXPECT_EQ(mesh.BBox().Min(), R3Point(-1, -1, -1));
  EXPECT_EQ(mesh.BBox().Max(), R3Point(1, 1, 1));
  // The emptied mesh builds again.
  mesh_test::Build(&mesh, mesh_test::Octahedron());
  ExpectConsistent(mesh);

  // A mesh read from a file (its vertices in a block) keeps its name and box.
  R3Mesh read;
  std::string path = std::string(SIGMESH_TEST_DATA) + "/mesh/ply_mixed_le.ply";
  ASSERT_GT(read.ReadFile(path.c_str()), 0);
  R3Box box = read.BBox();
  read.Empty();
  EXPECT_EQ(read.NVertices(), 0);
  EXPECT_EQ(read.NEdges(), 0);
  EXPECT_EQ(read.NFaces(), 0);
  EXPECT_EQ(std::string(read.Name()), path);
  EXPECT_EQ(read.BBox().Min(), box.Min());
  EXPECT_EQ(read.BBox().Max(), box.Max());
  // Guards the two comparisons above, which would prove little if the box had no extent.
  EXPECT_LT(box.Min().X(), box.Max().X());
}

TEST(R3Mesh, OperationsCallEachOtherVirtually) {
  CountingMesh mesh;
  mesh_test::Build(&mesh, mesh_test::Octahedron());
  // The 8 faces have 24 sides, but CreateEdge is called only where no edge joins the two vertices
  // yet.
  EXPECT_EQ(mesh.edges_created, 12);
  EXPECT_DOUBLE_EQ(mesh.Area(), 8 * std::sqrt(3.0) / 2);
  EXPECT_EQ(mesh.area_updates, 8);
  mesh.Area();
  EXPECT_EQ(mesh.area_updates, 8);  // cached after the first use
}

// A pass over the whole mesh gives the cached measures' bits and keeps no area it did not
// find; an area found cached, even a stale one, is used as FaceArea would use it, and a
// derived mesh's own update is still asked.
TEST(R3Mesh, PassingMeasuresMatchTheCachedOnesAndKeepNoAreas) {
  R3Mesh mesh;
  mesh_test::Build(&mesh, mesh_test::BumpySphere(2));
  // The passing measures have to come before Area, Centroid and AverageRadius, which cache the
  // areas and would make the flag check below fail.
  const double area = mesh.PassingArea();
  const R3Point centroid = mesh.PassingCentroid();
  const double radius = mesh.PassingAverageRadius();
  for (int i = 0; i < mesh.NFaces(); i++)
    ASSERT_FALSE(mesh.Face(i)->flags & R3_MESH_FACE_AREA_FLAG);
  // Exact equality of doubles: both ways have to add the same terms in the same order, as rounding
  // would differ otherwise.
  EXPECT_EQ(area, mesh.Area());
  EXPECT_EQ(centroid, mesh.Centroid());
  EXPECT_EQ(radius, mesh.AverageRadius());

  // Moving a vertex leaves its faces' cached areas as they were.
  R3MeshVertex* v = mesh.Vertex(0);
  // The areas cached by the calls above are now stale for the faces at this vertex. A passing
  // measure that computed them afresh would differ from Area.
  mesh.SetVertexPosition(v, mesh.VertexPosition(v) * 1.5);
  EXPECT_EQ(mesh.PassingArea(), mesh.Area());
  EXPECT_EQ(mesh.PassingAverageRadius(), mesh.AverageRadius());

  CountingMesh counting;
  mesh_test::Build(&counting, mesh_test::Octahedron());
  EXPECT_DOUBLE_EQ(counting.PassingArea(), 8 * std::sqrt(3.0) / 2);
  // One call of the derived update for each face. The second pass adds none, so it uses the areas
  // that the first one left cached.
  EXPECT_EQ(counting.area_updates, 8);
  counting.PassingCentroid();
  EXPECT_EQ(counting.area_updates, 8);
}

// Once unavailable, both now answer (their cases are in R3MeshEdit_test.cpp).
TEST(R3Mesh, MergeVertexAndFaceBetweenVerticesAreAvailable) {
  R3Mesh mesh;
  R3MeshVertex* a = mesh.CreateVertex(R3Point(0, 0, 0));
  R3MeshVertex* b = mesh.CreateVertex(R3Point(1, 0, 0));
  EXPECT_EQ(mesh.FaceBetweenVertices(a, b, 0), nullptr);
  // The first vertex survives and the second leaves the mesh, so b must not be used after this.
  mesh.MergeVertex(a, b);
  EXPECT_EQ(mesh.NVertices(), 1);
  EXPECT_EQ(mesh.Vertex(0), a);
}
