// Mesh building when memory runs out. This program wraps malloc, calloc and realloc of
// everything linked into it statically (the library, and the replacement operator new
// of the test support, which allocates through malloc), so that any one allocation, or
// every one from some point on, can be made to fail. A read must then either give the whole mesh or
// fail with "Unable to allocate ...": never a partial mesh that passes for the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mesh/R3Mesh.h"
#include "support/failing_allocator.h"
#include "support/test_files.h"

namespace {

// What a mesh holds, to compare a read under failing allocations with a clean one.
struct Snapshot {
  int nedges = 0;
  std::vector<double> xyz;
  std::vector<int> faces;  // vertex ids, material, segment per face

  explicit Snapshot(const R3Mesh& mesh) : nedges(mesh.NEdges()) {
    for (int i = 0; i < mesh.NVertices(); i++) {
      const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
      xyz.insert(xyz.end(), {p.X(), p.Y(), p.Z()});
    }
    for (int i = 0; i < mesh.NFaces(); i++) {
      const R3MeshFace* f = mesh.Face(i);
      faces.insert(faces.end(), {f->vertex[0]->id, f->vertex[1]->id, f->vertex[2]->id,
                                 mesh.FaceMaterial(f), mesh.FaceSegment(f)});
    }
  }
  bool operator==(const Snapshot& other) const {
    return nedges == other.nedges && xyz == other.xyz && faces == other.faces;
  }
};

// Every edge is listed at both its endpoints and every list entry is an edge of the mesh
// with this vertex as an endpoint: what deletion and the destructor rely on.
void ExpectConsistent(const R3Mesh& mesh, const std::string& where) {
  for (int i = 0; i < mesh.NEdges(); i++) {
    R3MeshEdge* e = mesh.Edge(i);
    ASSERT_EQ(e->id, i) << where;
    for (int k = 0; k < 2; k++) {
      R3MeshVertex* v = mesh.VertexOnEdge(e, k);
      ASSERT_TRUE(v->id >= 0 && v->id < mesh.NVertices() && mesh.Vertex(v->id) == v) << where;
      ASSERT_NE(v->edges.FindEntry(e), nullptr) << where;
    }
  }
  for (int i = 0; i < mesh.NVertices(); i++) {
    R3MeshVertex* v = mesh.Vertex(i);
    for (int k = 0; k < v->edges.NEntries(); k++) {
      R3MeshEdge* e = v->edges[k];
      ASSERT_TRUE(e->id >= 0 && e->id < mesh.NEdges() && mesh.Edge(e->id) == e) << where;
      ASSERT_TRUE(e->vertex[0] == v || e->vertex[1] == v) << where;
    }
  }
}

std::string LEFloat(float f) { return LE32(Bits(f)); }

// A square pyramid: the base is one quadrilateral where the format has polygons, two
// triangles where it has not. 5 vertices, 9 edges, 6 faces; 18 vertices and 18 edges
// in STL, whose facets share nothing.
const float kCorners[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}};
const int kTriangles[6][3] = {{0, 3, 2}, {0, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};

std::string Off() {
  return "OFF\n5 5 0\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0.5 1\n"
         "4 0 3 2 1\n3 0 1 4\n3 1 2 4\n3 2 3 4\n3 3 0 4\n";
}

std::string Obj() {
  std::string s = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 0.5 1\n";
  for (const auto& t : kTriangles)
    s += "f " + std::to_string(t[0] + 1) + " " + std::to_string(t[1] + 1) + "/1 " +
         std::to_string(t[2] + 1) + "//2\n";
  return s;
}

std::string Ray() {
  std::string s =
      "#vertex 0 0 0 0 0 0 0 0\n#vertex 1 0 0 0 0 1 0 0\n#vertex 1 1 0 0 0 0 0 0\n"
      "#vertex 0 1 0 0 0 0 0 0\n#vertex 0.5 0.5 1 0 0 0 0 0\n";
  for (const auto& t : kTriangles)
    s += "#shape_triangle 7 " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " +
         std::to_string(t[2]) + "\n";
  return s;
}

std::string StlAscii() {
  std::string s = "solid pyramid\n";
  for (const auto& t : kTriangles) {
    s += "facet normal 0 0 0\n outer loop\n";
    for (int k = 0; k < 3; k++) {
      const float* c = kCorners[t[k]];
      s += "  vertex " + std::to_string(c[0]) + " " + std::to_string(c[1]) + " " +
           std::to_string(c[2]) + "\n";
    }
    s += " endloop\nendfacet\n";
  }
  return s + "endsolid\n";
}

std::string StlBinary() {
  std::string s = std::string(80, 's') + LE32(6);
  for (const auto& t : kTriangles) {
    s += LEFloat(0) + LEFloat(0) + LEFloat(0);
    for (int k = 0; k < 3; k++)
      for (int a = 0; a < 3; a++) s += LEFloat(kCorners[t[k]][a]);
    s += std::string(2, '\0');
  }
  return s;
}

std::string PlyHeader(const char* format) {
  return std::string("ply\nformat ") + format +
         " 1.0\ncomment a pyramid\nelement vertex 5\nproperty float x\nproperty float y\n"
         "property float z\nelement face 5\nproperty list uchar int vertex_indices\n"
         "property int material_id\nproperty int segment_id\nend_header\n";
}

std::string PlyAscii() {
  return PlyHeader("ascii") +
         "0 0 0\n1 0 0\n1 1 0\n0 1 0\n0.5 0.5 1\n"
         "4 0 3 2 1 3 9\n3 0 1 4 3 8\n3 1 2 4 2 8\n3 2 3 4 1 8\n3 3 0 4 0 8\n";
}

std::string PlyBinary() {
  std::string s = PlyHeader("binary_little_endian");
  for (const auto& c : kCorners) s += LEFloat(c[0]) + LEFloat(c[1]) + LEFloat(c[2]);
  s += std::string(1, '\4') + LE32(0) + LE32(3) + LE32(2) + LE32(1) + LE32(3) + LE32(9);
  for (int f = 2; f < 6; f++) {
    s += std::string(1, '\3');
    for (int k = 0; k < 3; k++) s += LE32(kTriangles[f][k]);
    s += LE32(static_cast<uint32_t>(5 - f)) + LE32(8);
  }
  return s;
}

std::string Vrml() {
  return "#VRML V1.0 ascii\nSeparator {\nCoordinate3 {\npoint [\n"
         "0 0 0,\n1 0 0,\n1 1 0,\n0 1 0,\n0.5 0.5 1\n]\n}\nIndexedFaceSet {\ncoordIndex [\n"
         "0, 3, 2, 1, -1,\n0, 1, 4, -1, 1, 2, 4, -1,\n2, 3, 4, -1,\n3, 0, 4, -1\n]\n}\n}\n";
}

std::string Catt() {
  return "%CORNERS\n\n1 0 0 0\n2 1 0 0\n3 1 1 0\n4 0 1 0\n5 0.5 0.5 1\n\n%PLANES\n\n"
         "0 / /RIGID\n1 4 3 2\n\n1 / /RIGID\n1 2 5\n\n2 / /RIGID\n2 3 5\n\n"
         "3 / /RIGID\n3 4 5\n\n4 / /RIGID\n4 1 5\n\n%EOF\n";
}

std::string IfsString(const std::string& s) {
  return LE32(static_cast<uint32_t>(s.size() + 1)) + s + '\0';
}

std::string Ifs() {
  std::string s =
      IfsString("IFS") + LEFloat(1) + IfsString("pyramid") + IfsString("VERTICES") + LE32(5);
  for (const auto& c : kCorners) s += LEFloat(c[0]) + LEFloat(c[1]) + LEFloat(c[2]);
  s += IfsString("TRIANGLES") + LE32(6);
  for (const auto& t : kTriangles) s += LE32(t[0]) + LE32(t[1]) + LE32(t[2]);
  return s;
}

struct FormatCase {
  const char* name;  // its extension picks the reader
  std::string bytes;
  int nvertices, nedges;  // of a clean read; always 6 faces
};

std::vector<FormatCase> Formats() {
  return {
      {"pyramid.off", Off(), 5, 9},
      {"pyramid.obj", Obj(), 5, 9},
      {"pyramid.ray", Ray(), 5, 9},
      {"pyramid_ascii.stl", StlAscii(), 18, 18},
      {"pyramid_binary.stl", StlBinary(), 18, 18},
      {"pyramid_ascii.ply", PlyAscii(), 5, 9},
      {"pyramid_binary.ply", PlyBinary(), 5, 9},
      {"pyramid.wrl", Vrml(), 5, 9},
      {"pyramid.cat", Catt(), 5, 9},
      {"pyramid.ifs", Ifs(), 5, 9},
  };
}

// One read with the allocator armed; messages gets all that went to standard error.
// Returns the reader's result, or -1 when an exception left the library.
int ArmedRead(R3Mesh* mesh, const std::string& path, long fail_at, bool fail_after,
              std::string* messages, long* allocations) {
  int result;
  StderrToFile capture;
  allocator.Arm(fail_at, fail_after);
  try {
    result = mesh->ReadFile(path.c_str());
  } catch (...) {
    result = -1;
  }
  allocator.Disarm();
  if (allocations) *allocations = allocator.count;
  *messages = capture.Finish();
  return result;
}

// A read with allocation n failing (and every later one with fail_after), into a fresh
// mesh or, with twice, one that holds the file already: the result and the mesh are
// those of a clean read, or the read failed with the message; the mesh is consistent.
void CheckFailingRead(const std::string& path, bool twice, int clean_result, const Snapshot& whole,
                      long n, bool fail_after, const std::string& where) {
  R3Mesh mesh;
  std::string messages;
  if (twice) {
    ASSERT_EQ(ArmedRead(&mesh, path, 0, false, &messages, nullptr), 6) << where;
  }
  int result = ArmedRead(&mesh, path, n, fail_after, &messages, nullptr);
  ASSERT_NE(result, -1) << where << ": an exception left the reader";
  if (result > 0) {
    // Only allocations made ahead of need failed (or none at all).
    EXPECT_EQ(result, clean_result) << where;
    EXPECT_TRUE(Snapshot(mesh) == whole) << where << ": a different mesh";
    EXPECT_EQ(messages, "") << where;
  } else {
    EXPECT_EQ(result, 0) << where;
    EXPECT_NE(messages.find("Unable to allocate"), std::string::npos)
        << where << " printed: " << messages;
  }
  ExpectConsistent(mesh, where);
}

}  // namespace

TEST(MeshAllocationFailure, EveryReadIsWholeOrFailsWithTheMessage) {
  for (const FormatCase& format : Formats()) {
    std::string path = TempPath(format.name);
    WriteBytes(path, format.bytes);
    for (bool twice : {false, true}) {
      R3Mesh clean;
      std::string messages;
      long allocations = 0;
      if (twice) {
        ASSERT_EQ(clean.ReadFile(path.c_str()), 6) << format.name;
      }
      // Read again, a file's indices name the vertices of the first read (but for VRML's
      // and STL's own): its faces are refused, with the mesh in the midst of allocating.
      int clean_result = ArmedRead(&clean, path, 0, false, &messages, &allocations);
      ASSERT_GT(clean_result, 0) << format.name;
      ASSERT_EQ(clean.NVertices(), (twice ? 2 : 1) * format.nvertices) << format.name;
      if (!twice) {
        ASSERT_EQ(clean_result, 6) << format.name;
        ASSERT_EQ(clean.NEdges(), format.nedges) << format.name;
      }
      ASSERT_GT(allocations, twice ? 0 : 3) << format.name;
      Snapshot whole(clean);

      for (bool fail_after : {false, true}) {
        for (long n = 1; n <= allocations; n++) {
          std::string where = std::string(format.name) + (twice ? " read again" : "") +
                              (fail_after ? ", from allocation " : ", allocation ") +
                              std::to_string(n);
          long live = allocator.live;
          CheckFailingRead(path, twice, clean_result, whole, n, fail_after, where);
          EXPECT_EQ(allocator.live, live) << where << ": blocks left allocated";
        }
      }
    }
    remove(path.c_str());
  }
}

// Each creation operation, with each of its allocations failing in turn: a failure
// returns null, sets the flag and leaves the mesh as it was (a face keeps the edges it
// made), so that the same call succeeds once memory is back.
TEST(MeshAllocationFailure, CreationFailsWithoutChangingTheMesh) {
  for (long n = 1;; n++) {
    std::string where = "allocation " + std::to_string(n);
    R3Mesh mesh;
    R3MeshVertex* v[3];
    for (int i = 0; i < 3; i++) v[i] = mesh.CreateVertex(R3Point(i, i * i, 0));
    std::string messages;
    StderrToFile capture;
    allocator.Arm(n, false);
    R3MeshVertex* extra = mesh.CreateVertex(R3Point(5, 5, 5), R3Vector(0, 0, 1));
    R3MeshFace* face = mesh.CreateFace(v[0], v[1], v[2]);
    allocator.Disarm();
    long allocations = allocator.count;
    messages = capture.Finish();
    ExpectConsistent(mesh, where);
    if (extra && face) {
      EXPECT_FALSE(mesh.AllocationFailed()) << where;
      EXPECT_EQ(messages, "") << where;
      EXPECT_GT(n, allocations) << where;
      break;
    }
    EXPECT_TRUE(mesh.AllocationFailed()) << where;
    EXPECT_NE(messages.find("Unable to allocate mesh "), std::string::npos) << where << messages;
    EXPECT_EQ(mesh.NVertices(), extra ? 4 : 3) << where;
    EXPECT_EQ(mesh.NFaces(), face ? 1 : 0) << where;
    if (!face) {
      StderrToFile quiet;
      face = mesh.CreateFace(v[0], v[1], v[2]);
      quiet.Finish();
      ASSERT_NE(face, nullptr) << where;
    }
    EXPECT_EQ(mesh.NEdges(), 3) << where;
    EXPECT_EQ(mesh.NFaces(), 1) << where;
    ExpectConsistent(mesh, where);
    ASSERT_LT(n, 100) << "creation never succeeds";
  }
}

// A face whose edge side is taken is refused: that is no failed allocation.
TEST(MeshAllocationFailure, RefusedFaceIsNoAllocationFailure) {
  R3Mesh mesh;
  R3MeshVertex* v[3];
  for (int i = 0; i < 3; i++) v[i] = mesh.CreateVertex(R3Point(i, 1 - i, 0));
  ASSERT_NE(mesh.CreateFace(v[0], v[1], v[2]), nullptr);
  EXPECT_EQ(mesh.CreateFace(v[0], v[1], v[2]), nullptr);
  EXPECT_FALSE(mesh.AllocationFailed());
}

// Deleting a vertex while memory is short still takes all its edges and faces with it
// (a copy of its edge list, which could not be made, once left them pointing at it).
TEST(MeshAllocationFailure, DeleteVertexNeedsNoMemory) {
  R3Mesh mesh;
  R3MeshVertex* v[4];
  for (int i = 0; i < 4; i++) v[i] = mesh.CreateVertex(R3Point(i == 1, i == 2, i == 3));
  const int tetra[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
  for (const auto& t : tetra) ASSERT_NE(mesh.CreateFace(v[t[0]], v[t[1]], v[t[2]]), nullptr);
  allocator.Arm(1, true);
  mesh.DeleteVertex(v[0]);
  allocator.Disarm();
  EXPECT_EQ(mesh.NVertices(), 3);
  EXPECT_EQ(mesh.NEdges(), 3);
  EXPECT_EQ(mesh.NFaces(), 1);
  ExpectConsistent(mesh, "after DeleteVertex");
}
