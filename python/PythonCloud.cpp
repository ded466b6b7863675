/*
 * Wraps a mesh of bare vertices as a point cloud. Read and FromArrays each fill a mesh of their
 * own, return null with a reason when something fails, and otherwise end in the private
 * constructor, which asks for each normal once so that later readers have nothing left to compute.
 */
#include "python/PythonCloud.h"

#include <climits>
#include <cmath>

#include "tool/Messages.h"
#include "tool/PointCloud.h"

PythonCloud::PythonCloud(std::unique_ptr<R3Mesh> mesh) : mesh_(std::move(mesh)) {
  // The lazy normal of a point without one writes into its record.
  for (int i = 0; i < mesh_->NVertices(); i++) mesh_->VertexNormal(mesh_->Vertex(i));
}

std::unique_ptr<PythonCloud> PythonCloud::Read(const char* path, bool verbose, MeshError* error) {
  if (!CheckInputFile(path, error)) return nullptr;
  std::unique_ptr<R3Mesh> mesh(new R3Mesh());
  if (!ReadReporting(path, "point cloud", verbose, error, [&](std::string* message) {
        return ReadRunInput(path, mesh.get(), message);
      })) {
    // Tells a failed allocation from a bad file, so that the caller can raise MemoryError for the
    // first.
    error->out_of_memory = mesh->AllocationFailed();
    return nullptr;
  }
  if (!IsPointCloud(*mesh)) {
    error->message = Format("%s is a mesh, not a point cloud: read it with read_mesh", path);
    return nullptr;
  }
  return std::unique_ptr<PythonCloud>(new PythonCloud(std::move(mesh)));
}

std::unique_ptr<PythonCloud> PythonCloud::FromArrays(const double* xyz, const double* normals,
                                                     int64_t npoints, std::string* error) {
  if (npoints <= 0) {
    *error = "Point cloud holds no points\n";
    return nullptr;
  }
  // The mesh counts its vertices with int, as the constructor's loop does.
  if (npoints > INT_MAX) {
    *error = "Point cloud holds too many points\n";
    return nullptr;
  }
  std::unique_ptr<R3Mesh> mesh(new R3Mesh());
  for (int64_t i = 0; i < npoints; i++) {
    const double* p = xyz + 3 * i;
    // Tested before the vertex is made; the first bad point ends the build, and the unique_ptr
    // frees the vertices made so far.
    if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
      *error = Format("Point %lld of the point cloud is not finite: %g %g %g\n", (long long)i, p[0],
                      p[1], p[2]);
      return nullptr;
    }
    const R3Point position(p[0], p[1], p[2]);
    R3MeshVertex* vertex =
        normals ? mesh->CreateVertex(
                      position, R3Vector(normals[3 * i], normals[3 * i + 1], normals[3 * i + 2]))
                : mesh->CreateVertex(position);
    if (!vertex) {
      *error = "Unable to allocate point cloud\n";
      return nullptr;
    }
  }
  return std::unique_ptr<PythonCloud>(new PythonCloud(std::move(mesh)));
}
