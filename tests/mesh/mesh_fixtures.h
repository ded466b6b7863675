// Meshes built for the tests, from plain vertex and triangle lists, and a checker of the
// mesh's adjacency that is independent of the mesh's own traversals.
#ifndef SIGMESH_TESTS_MESH_FIXTURES_H
#define SIGMESH_TESTS_MESH_FIXTURES_H

#include <array>
#include <set>
#include <string>
#include <vector>

#include "mesh/R3Mesh.h"

namespace mesh_test {

struct Soup {
  std::vector<R3Point> points;
  std::vector<std::array<int, 3>> triangles;
};

// Adds the soup to the mesh; every triangle must attach.
void Build(R3Mesh* mesh, const Soup& soup);

// Subdivided icosahedron on the sphere of the given radius about the origin, outward winding:
// 10 * 4^levels + 2 vertices.
Soup Icosphere(int levels, double radius);
// A closed surface of uneven triangles: the icosphere with every vertex pushed in or out by
// up to a fifth of the radius, deterministically.
Soup BumpySphere(int levels);
// The n x n grid of unit squares in z = 0, each split along its (0,0)-(1,1) diagonal, with a
// square hole of side hole (in cells, centred) and the z of every vertex lifted by a
// deterministic bump: a surface with an outer and an inner border.
Soup GridWithHole(int n, int hole);
// The octahedron with corners on the unit axes in the order +x, -x, +y, -y, +z, -z.
Soup Octahedron();
// The regular tetrahedron with corners (1,1,1), (1,-1,-1), (-1,1,-1), (-1,-1,1).
Soup Tetrahedron();
// The box from lo to hi, four triangles about the centre of each side, outward winding.
Soup Box(const R3Point& lo, const R3Point& hi);

// Empty when the mesh is consistent, else a description of the first fault. Checks ids and
// lists, both directions of every adjacency, the side of every face on its edges, that every
// edge has distinct ends and (unless wire edges are allowed) one or two faces, that no record
// reached from another has left the mesh, and that a fresh traversal finds the counts.
std::string CheckMesh(const R3Mesh& mesh, bool allow_wire_edges = false);

// A mesh that follows every record it is told of through the virtual record operations.
class RecordingMesh : public R3Mesh {
 public:
  R3MeshVertex* CreateVertex(const R3Point& position, R3MeshVertex* vertex) override;
  R3MeshVertex* CreateVertex(const R3Point& position, const R3Vector& normal,
                             R3MeshVertex* vertex) override;
  R3MeshEdge* CreateEdge(R3MeshVertex* va, R3MeshVertex* vb, R3MeshEdge* edge) override;
  R3MeshFace* CreateFace(R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc, R3MeshEdge* e1,
                         R3MeshEdge* e2, R3MeshEdge* e3, R3MeshFace* face) override;
  using R3Mesh::CreateFace;
  void DeallocateVertex(R3MeshVertex* vertex) override;
  void DeallocateEdge(R3MeshEdge* edge) override;
  void DeallocateFace(R3MeshFace* face) override;

  // Empty when the records followed are exactly those in the mesh's lists.
  std::string CheckRecords() const;

  std::set<const void*> live_vertices, live_edges, live_faces;
  // Every edge record deallocated so far (its address may be given out again later).
  std::set<const R3MeshEdge*> deallocated_edges;
};

}  // namespace mesh_test

#endif
