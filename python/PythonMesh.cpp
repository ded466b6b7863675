/*
 * Builds the shared, read-only mesh behind a Python object from a file, from arrays or by
 * smoothing another one. Each path fills or edits a private R3Mesh first and hands it to the
 * constructor last, which computes the lazy values; failures return null and leave the reason in a
 * MeshError. CheckInputFile and ReadReporting are the steps around a file read, and ReadReporting
 * redirects the library's reports while it runs.
 */
#include "python/PythonMesh.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/RNError.h"
#include "tool/DescriptorRun.h"
#include "tool/Messages.h"

namespace {

// The lazy updates write into the mesh; done here, before the mesh is shared, the
// accessors afterwards only read.
void CacheDerivedValues(const R3Mesh& mesh) {
  // The results are dropped on purpose: each call is made for the value it stores in the record.
  for (int i = 0; i < mesh.NFaces(); i++) {
    const R3MeshFace* face = mesh.Face(i);
    mesh.FaceArea(face);
    mesh.FacePlane(face);
    mesh.FaceBBox(face);
  }
  for (int i = 0; i < mesh.NEdges(); i++) mesh.EdgeLength(mesh.Edge(i));
  for (int i = 0; i < mesh.NVertices(); i++) mesh.VertexNormal(mesh.Vertex(i));
}

// Whether the face v[0], v[1], v[2] finds each of its edge sides free. Tested before the
// face is made: a refused face would leave the edges it made behind.
bool SidesFree(const R3Mesh& mesh, R3MeshVertex* const v[3]) {
  for (int k = 0; k < 3; k++) {
    const R3MeshEdge* e = mesh.EdgeBetweenVertices(v[k], v[(k + 1) % 3]);
    // A face that runs an edge from the edge's vertex 0 takes side 0, and one that runs it the
    // other way takes side 1. After face (0, 1, 2), face (1, 0, 3) finds its side of edge 0-1
    // free, while (0, 1, 3) does not.
    if (e && mesh.FaceOnEdge(e, (mesh.VertexOnEdge(e, 0) == v[k]) ? 0 : 1)) return false;
  }
  return true;
}

// Returns null so that callers can fill the error and leave in one statement.
std::unique_ptr<PythonMesh> OutOfMemory(MeshError* error) {
  error->message = "Unable to allocate mesh";
  error->out_of_memory = true;
  return nullptr;
}

}  // namespace

PythonMesh::PythonMesh(std::unique_ptr<R3Mesh> mesh) : mesh_(std::move(mesh)) {
  // Has to follow the last edit of the mesh, or the stored areas, planes and normals would
  // describe an older shape.
  CacheDerivedValues(*mesh_);
}

int CheckInputFile(const char* path, MeshError* error) {
  // stat, not open: opening a pipe waits for a writer that may never come.
  struct stat info;
  // Both calls set errno when they fail, and the short circuit means it belongs to the one that
  // failed. access is asked only about regular files, so a directory goes on to its own error
  // below.
  if (stat(path, &info) != 0 || (S_ISREG(info.st_mode) && access(path, R_OK) != 0)) {
    error->system_error = errno;
    return 0;
  }
  if (S_ISDIR(info.st_mode)) {
    error->system_error = EISDIR;
    return 0;
  }
  if (!S_ISREG(info.st_mode)) {
    error->message = Format("Not a regular file: %s", path);
    return 0;
  }
  return 1;
}

int ReadReporting(const char* path, const char* what, bool verbose, MeshError* error,
                  const std::function<int(std::string* message)>& read) {
  std::string reports, message;
  RNCaptureReports(&reports);
  const int result = read(&message);
  // Ends the capture before reports, a local, goes out of scope.
  RNCaptureReports(nullptr);
  if (verbose && !reports.empty()) fputs(reports.c_str(), stderr);
  if (!result) {
    // The reader's own message wins over the captured reports; when both are empty, or hold
    // newlines alone, the general sentence below is used.
    std::string reason = message.empty() ? reports : message;
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    error->message = reason.empty() ? Format("Unable to read %s file: %s", what, path) : reason;
  }
  return result;
}

std::unique_ptr<PythonMesh> PythonMesh::Read(const char* path, const MeshReadOptions& options,
                                             MeshError* error) {
  if (!CheckInputFile(path, error)) return nullptr;
  if (!strrchr(path, '.')) {
    error->message = Format("Filename %s has no extension (e.g., .ply)", path);
    return nullptr;
  }
  std::unique_ptr<R3Mesh> mesh(new R3Mesh());
  if (!ReadReporting(path, "mesh", options.verbose, error, [&](std::string* message) {
        return ReadRunMesh(mesh.get(), path, message);
      })) {
    error->out_of_memory = mesh->AllocationFailed();
    return nullptr;
  }
  // Welds before the constructor runs, so that the stored values are those of the merged mesh.
  if (options.weld) mesh->MergeCoincidentVertices(0);
  return std::unique_ptr<PythonMesh>(new PythonMesh(std::move(mesh)));
}

std::unique_ptr<PythonMesh> PythonMesh::FromArrays(const double* xyz, int64_t nvertices,
                                                   const int64_t* indices, int64_t nfaces,
                                                   bool drop_invalid_faces, MeshError* error) {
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
  int64_t dropped = 0;
  for (int64_t i = 0; i < nvertices; i++) {
    // Copied once, so the numbers tested are the numbers stored even if the array changes
    // meanwhile. The corners below are copied for the same reason.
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
    const bool repeats =
        (corner[0] == corner[1]) || (corner[1] == corner[2]) || (corner[2] == corner[0]);
    if (drop_invalid_faces) {
      R3MeshVertex* v[3] = {mesh->Vertex((int)corner[0]), mesh->Vertex((int)corner[1]),
                            mesh->Vertex((int)corner[2])};
      // Earlier faces win: of (0, 1, 2) and (0, 1, 3), which both run from 0 to 1, the second is
      // dropped. The repeat is tested first, so SidesFree sees three different corners.
      if (repeats || !SidesFree(*mesh, v)) {
        dropped++;
        continue;
      }
    }
    if (repeats) {
      error->message = Format("Face %lld repeats a vertex: (%lld, %lld, %lld)", (long long)i,
                              (long long)corner[0], (long long)corner[1], (long long)corner[2]);
      return nullptr;
    }
    if (!mesh->CreateFace(mesh->Vertex((int)corner[0]), mesh->Vertex((int)corner[1]),
                          mesh->Vertex((int)corner[2]))) {
      // A null face means either no memory or a side already taken, and only the mesh can tell
      // which.
      if (mesh->AllocationFailed()) return OutOfMemory(error);
      error->message = Format(
          "Face %lld (%lld, %lld, %lld) traverses an edge in the same direction as an earlier "
          "face: faces repeat, are not consistently oriented, or more than two meet at an edge",
          (long long)i, (long long)corner[0], (long long)corner[1], (long long)corner[2]);
      return nullptr;
    }
  }
  // Reached with no faces only when each one was dropped, since an undropped face was either made
  // or ended the build.
  if (mesh->NFaces() == 0) {
    error->message = Format("Mesh has no faces: all %lld faces were dropped", (long long)nfaces);
    return nullptr;
  }
  std::unique_ptr<PythonMesh> result(new PythonMesh(std::move(mesh)));
  result->dropped_faces_ = dropped;
  return result;
}

std::unique_ptr<PythonMesh> PythonMesh::Smoothed(int steps, MeshError* error) const {
  // The smoothing edits the records in place, and this mesh is shared: it works on a copy.
  std::unique_ptr<R3Mesh> copy(new R3Mesh());
  for (int i = 0; i < mesh_->NVertices(); i++) {
    // Only positions are carried over, in the same order, so that a vertex's id selects its
    // counterpart in the copy below.
    if (!copy->CreateVertex(mesh_->VertexPosition(mesh_->Vertex(i)))) return OutOfMemory(error);
  }
  for (int i = 0; i < mesh_->NFaces(); i++) {
    const R3MeshFace* face = mesh_->Face(i);
    R3MeshVertex* corner[3];
    for (int k = 0; k < 3; k++) corner[k] = copy->Vertex(mesh_->VertexOnFace(face, k)->id);
    if (!copy->CreateFace(corner[0], corner[1], corner[2])) return OutOfMemory(error);
  }
  // Zero steps give a plain copy. The constructor comes after the loop, so the normals it stores
  // belong to the moved vertices.
  for (int step = 0; step < steps; step++) copy->Smooth();
  return std::unique_ptr<PythonMesh>(new PythonMesh(std::move(copy)));
}
