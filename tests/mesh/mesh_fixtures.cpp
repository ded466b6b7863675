/*
 * Builds small indexed triangle surfaces, loads them into a mesh, and checks a mesh's links. The
 * shape functions each return a Soup, and Build appends it to a mesh as vertices and then faces.
 * CheckMesh first collects the addresses of the listed records in hash tables, then follows the
 * links between faces, edges and vertices, testing an address before it reads the record behind
 * it. RecordingMesh keeps its own sets of live records from the virtual create and deallocate
 * calls, and CheckRecords compares those sets with the mesh's lists. Both checkers return an empty
 * string on success and otherwise stop at the first mismatch.
 */
#include "mesh_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <cstdint>
#include <utility>

namespace mesh_test {

// Triangle indices count from the soup's first point, so base shifts them past the vertices
// already in the mesh: with 6 present, index 0 means vertex 6. This relies on new vertices going
// to the end of the list.
void Build(R3Mesh* mesh, const Soup& soup) {
  int base = mesh->NVertices();
  for (const R3Point& p : soup.points) mesh->CreateVertex(p, nullptr);
  for (const auto& t : soup.triangles) {
    R3MeshFace* f = mesh->CreateFace(mesh->Vertex(base + t[0]), mesh->Vertex(base + t[1]),
                                     mesh->Vertex(base + t[2]), nullptr);
    // A fatal assertion returns from Build alone. The calling test goes on with the triangles
    // added so far, and is marked as failed.
    ASSERT_NE(f, nullptr) << "triangle " << t[0] << " " << t[1] << " " << t[2];
  }
}

// Starts from 12 corners and 20 triangles and cuts each triangle into four per level. One vertex
// is added per edge, so level 1 has 12 + 30 = 42 vertices and 80 triangles.
Soup Icosphere(int levels, double radius) {
  const double g = (1 + std::sqrt(5.0)) / 2;
  Soup s;
  const double p[12][3] = {{-1, g, 0}, {1, g, 0}, {-1, -g, 0}, {1, -g, 0},
                           {0, -1, g}, {0, 1, g}, {0, -1, -g}, {0, 1, -g},
                           {g, 0, -1}, {g, 0, 1}, {-g, 0, -1}, {-g, 0, 1}};
  for (const auto& q : p) s.points.emplace_back(q[0], q[1], q[2]);
  s.triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                 {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                 {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                 {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
  for (int level = 0; level < levels; level++) {
    // Maps an edge, smaller index first, to its midpoint. The two triangles at an edge name it in
    // opposite directions, and the ordered key gives both the same vertex; without it the surface
    // would split along every edge.
    std::map<std::pair<int, int>, int> middle;
    auto mid = [&](int a, int b) {
      std::pair<int, int> key(std::min(a, b), std::max(a, b));
      auto found = middle.find(key);
      if (found != middle.end()) return found->second;
      const R3Point& pa = s.points[a];
      const R3Point& pb = s.points[b];
      // The three coordinates are computed before emplace_back runs, so pa and pb are no longer
      // needed if the vector moves its storage.
      s.points.emplace_back((pa.X() + pb.X()) / 2, (pa.Y() + pb.Y()) / 2, (pa.Z() + pb.Z()) / 2);
      middle[key] = static_cast<int>(s.points.size()) - 1;
      return middle[key];
    };
    std::vector<std::array<int, 3>> finer;
    for (const auto& t : s.triangles) {
      int ab = mid(t[0], t[1]), bc = mid(t[1], t[2]), ca = mid(t[2], t[0]);
      // Three corner triangles and one in the middle, all wound like t. On the first pass {0, 11,
      // 5} gets midpoints 12, 13 and 14 and becomes {0,12,14}, {11,13,12}, {5,14,13} and
      // {12,13,14}.
      finer.push_back({t[0], ab, ca});
      finer.push_back({t[1], bc, ab});
      finer.push_back({t[2], ca, bc});
      finer.push_back({ab, bc, ca});
    }
    s.triangles = finer;
  }
  // Points are pushed out to the sphere once, after the last level; until then the midpoints lie
  // on the flat sides of the icosahedron. No point is at the origin, so length is never zero.
  for (R3Point& q : s.points) {
    double length = std::sqrt(q.X() * q.X() + q.Y() * q.Y() + q.Z() * q.Z());
    q = R3Point(q.X() * radius / length, q.Y() * radius / length, q.Z() * radius / length);
  }
  return s;
}

Soup BumpySphere(int levels) {
  Soup s = Icosphere(levels, 1);
  for (size_t i = 0; i < s.points.size(); i++) {
    const R3Point& q = s.points[i];
    // The factor stays between 0.8 and 1.2, so each vertex slides along its own ray and the
    // surface stays closed. The index in the cosine makes the bumps depend on vertex order as well
    // as on position.
    double r = 1 + 0.2 * std::sin(3 * q.X() + 5 * q.Y()) * std::cos(4 * q.Z() + 0.7 * i);
    s.points[i] = R3Point(q.X() * r, q.Y() * r, q.Z() * r);
  }
  return s;
}

Soup GridWithHole(int n, int hole) {
  Soup s;
  for (int j = 0; j <= n; j++) {
    for (int i = 0; i <= n; i++)
      s.points.emplace_back(i, j, 0.3 * std::sin(0.7 * i) * std::cos(0.5 * j) + 0.01 * (i % 3));
  }
  // With n = 4 and hole = 2, lo is 1 and hi is 3, so 4 of 16 cells are skipped and 24 triangles
  // remain. Vertex (2,2) is still created but belongs to no triangle. When n - hole is odd, the
  // hole sits half a cell towards the origin.
  int lo = (n - hole) / 2, hi = lo + hole;
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      if (i >= lo && i < hi && j >= lo && j < hi) continue;
      // Vertices lie row by row, n + 1 to a row. For n = 4, i = 1, j = 0 the corners are a = 1, b
      // = 2, c = 6, d = 7, and both triangles run counterclockwise seen from +z.
      int a = j * (n + 1) + i, b = a + 1, c = a + n + 1, d = c + 1;
      s.triangles.push_back({a, b, d});
      s.triangles.push_back({a, d, c});
    }
  }
  return s;
}

Soup Octahedron() {
  Soup s;
  s.points = {R3Point(1, 0, 0),  R3Point(-1, 0, 0), R3Point(0, 1, 0),
              R3Point(0, -1, 0), R3Point(0, 0, 1),  R3Point(0, 0, -1)};
  // The first four triangles circle the +z corner and the last four the -z corner, all wound
  // outward. Tests pick faces and edges by index, so this order matters to them.
  s.triangles = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4},
                 {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
  return s;
}

Soup Tetrahedron() {
  Soup s;
  s.points = {R3Point(1, 1, 1), R3Point(1, -1, -1), R3Point(-1, 1, -1), R3Point(-1, -1, 1)};
  s.triangles = {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}};
  return s;
}

// Gives 8 corners, 6 side centres and 24 triangles. lo must lie below hi on each axis; swapping a
// single axis would turn the winding inward.
Soup Box(const R3Point& lo, const R3Point& hi) {
  Soup s;
  for (int k = 0; k < 8; k++) {
    s.points.emplace_back((k & 1) ? hi.X() : lo.X(), (k & 2) ? hi.Y() : lo.Y(),
                          (k & 4) ? hi.Z() : lo.Z());
  }
  // Corner k has x from bit 0, y from bit 1, z from bit 2; each side wound outward and split
  // into four triangles about its centre, so the box keeps its mirror symmetries.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    double x = 0, y = 0, z = 0;
    for (int i = 0; i < 4; i++) {
      x += s.points[q[i]].X() / 4;
      y += s.points[q[i]].Y() / 4;
      z += s.points[q[i]].Z() / 4;
    }
    s.points.emplace_back(x, y, z);
    int centre = static_cast<int>(s.points.size()) - 1;
    // The first side has its centre at index 8 and yields {0,2,8}, {2,3,8}, {3,1,8} and {1,0,8}.
    for (int i = 0; i < 4; i++) s.triangles.push_back({q[i], q[(i + 1) % 4], centre});
  }
  return s;
}

namespace {

// Addresses of the live records of one kind, hashed open-addressing style: membership
// without reading a record, fast enough to check a mesh after every one of thousands of edits.
class Records {
 public:
  // The slot count is a power of two and at least 2n + 2, so n insertions leave half the table
  // empty and every probe meets a null slot. n = 7 keeps 16 slots, n = 8 takes 32.
  explicit Records(int n) {
    while (mask + 1 < 2 * static_cast<size_t>(n) + 2) mask = 2 * mask + 1;
    slots.assign(mask + 1, nullptr);
  }
  // False when r is there already.
  bool insert(const void* r) {
    size_t k = Start(r);
    while (slots[k]) {
      if (slots[k] == r) return false;
      k = (k + 1) & mask;
    }
    slots[k] = r;
    return true;
  }
  bool count(const void* r) const {
    // Nothing is ever removed, so the first null slot proves that r is absent. A null r is
    // reported absent too, which lets CheckMesh treat a null link as a dead one.
    for (size_t k = Start(r); slots[k]; k = (k + 1) & mask) {
      if (slots[k] == r) return true;
    }
    return false;
  }

 private:
  // Aligned addresses hardly differ in their lowest bits, so these are dropped; the multiplication
  // spreads the rest, and the mask cuts the result to a slot index.
  size_t Start(const void* r) const {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(r) >> 4) * 0x9E3779B97F4A7C15ull >>
                               20) &
           mask;
  }
  size_t mask = 15;
  std::vector<const void*> slots;
};

template <typename Record>
std::string CheckList(const char* what, int n, Record* (R3Mesh::*kth)(int) const,
                      const R3Mesh& mesh, Records* live) {
  for (int k = 0; k < n; k++) {
    Record* r = (mesh.*kth)(k);
    if (!r) return std::string(what) + " entry is null";
    if (r->id != k) return std::string(what) + " id differs from its position";
    if (!live->insert(r)) return std::string(what) + " listed twice";
  }
  return "";
}

}  // namespace

std::string CheckMesh(const R3Mesh& mesh, bool allow_wire_edges) {
  Records vertices(mesh.NVertices()), edges(mesh.NEdges()), faces(mesh.NFaces());
  std::string problem = CheckList("vertex", mesh.NVertices(), &R3Mesh::Vertex, mesh, &vertices);
  if (problem.empty()) problem = CheckList("edge", mesh.NEdges(), &R3Mesh::Edge, mesh, &edges);
  if (problem.empty()) problem = CheckList("face", mesh.NFaces(), &R3Mesh::Face, mesh, &faces);
  // The later loops rely on complete address tables, so a faulty list ends the check here.
  if (!problem.empty()) return problem;
  std::ostringstream out;

  for (int k = 0; k < mesh.NFaces(); k++) {
    const R3MeshFace* f = mesh.Face(k);
    for (int i = 0; i < 3; i++) {
      const R3MeshVertex* from = f->vertex[i];
      const R3MeshVertex* to = f->vertex[(i + 1) % 3];
      const R3MeshEdge* e = f->edge[i];
      // Membership is tested by address before e is read. The comma operator makes these returns
      // yield the text just written to out.
      if (!vertices.count(from)) return out << "face " << k << " has a dead corner", out.str();
      if (!edges.count(e)) return out << "face " << k << " has a dead edge", out.str();
      if (from == to) return out << "face " << k << " repeats a corner", out.str();
      int side;
      if (e->vertex[0] == from && e->vertex[1] == to)
        side = 0;
      else if (e->vertex[0] == to && e->vertex[1] == from)
        side = 1;
      else
        return out << "face " << k << " edge " << i << " does not join its corners", out.str();
      // Side 0 belongs to the face that runs from vertex[0] to vertex[1], side 1 to the one
      // running back, so two neighbours with matching winding never compete for a side.
      if (e->face[side] != f) return out << "face " << k << " missing on its edge side", out.str();
    }
  }

  for (int k = 0; k < mesh.NEdges(); k++) {
    const R3MeshEdge* e = mesh.Edge(k);
    for (int s = 0; s < 2; s++) {
      const R3MeshVertex* v = e->vertex[s];
      if (!vertices.count(v)) return out << "edge " << k << " has a dead end", out.str();
      int listed = 0;
      for (int i = 0; i < v->edges.NEntries(); i++) listed += (v->edges[i] == e);
      if (listed != 1) return out << "edge " << k << " listed " << listed << " times", out.str();
      const R3MeshFace* f = e->face[s];
      if (!f) continue;
      if (!faces.count(f)) return out << "edge " << k << " has a dead face", out.str();
      // The face must hold the edge, traversed in the direction of its side.
      const R3MeshVertex* from = e->vertex[s];
      bool found = false;
      for (int i = 0; i < 3; i++)
        found |=
            f->edge[i] == e && f->vertex[i] == from && f->vertex[(i + 1) % 3] == e->vertex[1 - s];
      if (!found)
        return out << "edge " << k << " side " << s << " face does not hold it", out.str();
    }
    if (e->vertex[0] == e->vertex[1]) return out << "edge " << k << " is a loop", out.str();
    if (!allow_wire_edges && !e->face[0] && !e->face[1])
      return out << "edge " << k << " has no face", out.str();
  }

  // A fresh traversal: edges from the vertices, faces from the edges.
  Records reached_edges(mesh.NEdges()), reached_faces(mesh.NFaces());
  int nreached_edges = 0, nreached_faces = 0;
  for (int k = 0; k < mesh.NVertices(); k++) {
    const R3MeshVertex* v = mesh.Vertex(k);
    for (int i = 0; i < v->edges.NEntries(); i++) {
      const R3MeshEdge* e = v->edges[i];
      if (!edges.count(e)) return out << "vertex " << k << " lists a dead edge", out.str();
      if (e->vertex[0] != v && e->vertex[1] != v)
        return out << "vertex " << k << " lists a foreign edge", out.str();
      // insert adds 1 only for a new address, so an edge met from both its ends counts once: an
      // octahedron's 24 list entries give 12 edges.
      nreached_edges += reached_edges.insert(e);
      for (int s = 0; s < 2; s++) {
        if (e->face[s]) nreached_faces += reached_faces.insert(e->face[s]);
      }
    }
  }
  if (nreached_edges != mesh.NEdges())
    return out << "traversal finds " << nreached_edges << " edges", out.str();
  if (nreached_faces != mesh.NFaces())
    return out << "traversal finds " << nreached_faces << " faces", out.str();
  return "";
}

R3MeshVertex* RecordingMesh::CreateVertex(const R3Point& position, R3MeshVertex* vertex) {
  R3MeshVertex* v = R3Mesh::CreateVertex(position, vertex);
  live_vertices.insert(v);
  return v;
}

R3MeshVertex* RecordingMesh::CreateVertex(const R3Point& position, const R3Vector& normal,
                                          R3MeshVertex* vertex) {
  R3MeshVertex* v = R3Mesh::CreateVertex(position, normal, vertex);
  live_vertices.insert(v);
  return v;
}

R3MeshEdge* RecordingMesh::CreateEdge(R3MeshVertex* va, R3MeshVertex* vb, R3MeshEdge* edge) {
  R3MeshEdge* e = R3Mesh::CreateEdge(va, vb, edge);
  live_edges.insert(e);
  return e;
}

R3MeshFace* RecordingMesh::CreateFace(R3MeshVertex* va, R3MeshVertex* vb, R3MeshVertex* vc,
                                      R3MeshEdge* e1, R3MeshEdge* e2, R3MeshEdge* e3,
                                      R3MeshFace* face) {
  R3MeshFace* f = R3Mesh::CreateFace(va, vb, vc, e1, e2, e3, face);
  // A refused face comes back as null; recording it would put the set one ahead of NFaces().
  if (f) live_faces.insert(f);
  return f;
}

void RecordingMesh::DeallocateVertex(R3MeshVertex* vertex) {
  live_vertices.erase(vertex);
  R3Mesh::DeallocateVertex(vertex);
}

void RecordingMesh::DeallocateEdge(R3MeshEdge* edge) {
  live_edges.erase(edge);
  deallocated_edges.insert(edge);
  R3Mesh::DeallocateEdge(edge);
}

void RecordingMesh::DeallocateFace(R3MeshFace* face) {
  live_faces.erase(face);
  R3Mesh::DeallocateFace(face);
}

std::string RecordingMesh::CheckRecords() const {
  auto same = [](const std::set<const void*>& followed, int n, auto kth) {
    // Sizes are compared first so that std::equal cannot run past the end of the set. A set
    // iterates in ascending order, hence the sort of the listed addresses.
    if (static_cast<int>(followed.size()) != n) return false;
    std::vector<const void*> listed(n);
    for (int k = 0; k < n; k++) listed[k] = kth(k);
    std::sort(listed.begin(), listed.end());
    return std::equal(listed.begin(), listed.end(), followed.begin());
  };
  if (!same(live_vertices, NVertices(), [this](int k) { return (const void*)Vertex(k); }))
    return "vertices made or removed behind the mesh's back";
  if (!same(live_edges, NEdges(), [this](int k) { return (const void*)Edge(k); }))
    return "edges made or removed behind the mesh's back";
  if (!same(live_faces, NFaces(), [this](int k) { return (const void*)Face(k); }))
    return "faces made or removed behind the mesh's back";
  return "";
}

}  // namespace mesh_test
