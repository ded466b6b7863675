#include "python/PythonMesh.h"

#include <climits>
#include <cstdarg>
#include <cmath>
#include <vector>

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

// The lazy updates write into the mesh; done here, before the mesh is shared, the
// accessors afterwards only read.
void CacheDerivedValues(const R3Mesh& mesh) {
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* face = mesh.Face(i);
    mesh.FaceArea(face);
    mesh.FacePlane(face);
    mesh.FaceBBox(face);
  }
  for (int i = 0; i < mesh.NEdges(); i++) mesh.EdgeLength(mesh.Edge(i));
  for (int i = 0; i < mesh.NVertices(); i++) mesh.VertexNormal(mesh.Vertex(i));
}

std::unique_ptr<PythonMesh> OutOfMemory(MeshError* error) {
  error->message = "Unable to allocate mesh";
  error->out_of_memory = true;
  return nullptr;
}

}  // namespace

PythonMesh::PythonMesh(std::unique_ptr<R3Mesh> mesh) : mesh_(std::move(mesh)) {
  CacheDerivedValues(*mesh_);
}

std::unique_ptr<PythonMesh> PythonMesh::Read(const char* path, MeshError* error) {
  std::unique_ptr<R3Mesh> mesh(new R3Mesh());
  if (!mesh->ReadFile(path)) {
    // Readers are silent on a readable file that yields no triangle.
    error->out_of_memory = mesh->AllocationFailed();
    if (error->out_of_memory)
      error->message = Format("Unable to allocate mesh for %s", path);
    else if (mesh->NFaces() == 0)
      error->message = Format("Mesh has no faces: %s", path);
    else
      error->message = Format("Unable to read mesh file: %s", path);
    return nullptr;
  }
  return std::unique_ptr<PythonMesh>(new PythonMesh(std::move(mesh)));
}

std::unique_ptr<PythonMesh> PythonMesh::FromArrays(const double* xyz, int64_t nvertices,
                                                   const int64_t* indices, int64_t nfaces,
                                                   MeshError* error) {
  if (nvertices == 0) {
    error->message = "Mesh has no vertices";
    return nullptr;
  }
  if (nfaces == 0) {
    error->message = "Mesh has no faces";
    return nullptr;
  }
  // The mesh numbers its records with int.
  if ((nvertices > INT_MAX) || (nfaces > INT_MAX)) {
    error->message = Format("Mesh too large: %lld vertices and %lld faces (at most %d of each)",
                            (long long)nvertices, (long long)nfaces, INT_MAX);
    return nullptr;
  }

  std::unique_ptr<R3Mesh> mesh(new R3Mesh());
  for (int64_t i = 0; i < nvertices; i++) {
    double x = xyz[3 * i], y = xyz[3 * i + 1], z = xyz[3 * i + 2];
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
      error->message = Format("Vertex %lld is not finite: (%g, %g, %g)", (long long)i, x, y, z);
      return nullptr;
    }
    if (!mesh->CreateVertex(R3Point(x, y, z))) return OutOfMemory(error);
  }
  for (int64_t i = 0; i < nfaces; i++) {
    int64_t corner[3] = {indices[3 * i], indices[3 * i + 1], indices[3 * i + 2]};
    for (int64_t index : corner) {
      if ((index < 0) || (index >= nvertices)) {
        error->message = Format("Face %lld names vertex %lld, but the vertices are 0 to %lld",
                                (long long)i, (long long)index, (long long)(nvertices - 1));
        return nullptr;
      }
    }
    if ((corner[0] == corner[1]) || (corner[1] == corner[2]) || (corner[2] == corner[0])) {
      error->message = Format("Face %lld repeats a vertex: (%lld, %lld, %lld)", (long long)i,
                              (long long)corner[0], (long long)corner[1], (long long)corner[2]);
      return nullptr;
    }
    if (!mesh->CreateFace(mesh->Vertex((int)corner[0]), mesh->Vertex((int)corner[1]),
                          mesh->Vertex((int)corner[2]))) {
      if (mesh->AllocationFailed()) return OutOfMemory(error);
      error->message = Format(
          "Face %lld (%lld, %lld, %lld) traverses an edge in the same direction as an earlier "
          "face: faces repeat, are not consistently oriented, or more than two meet at an edge",
          (long long)i, (long long)corner[0], (long long)corner[1], (long long)corner[2]);
      return nullptr;
    }
  }
  return std::unique_ptr<PythonMesh>(new PythonMesh(std::move(mesh)));
}
