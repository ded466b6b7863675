// The point cloud that a sigmesh.Cloud holds: a mesh of vertices without faces, read from a
// file as the program reads it or built from arrays, its vertex normals settled up front so
// that threads that released the GIL only ever read it.
#ifndef SIGMESH_PYTHON_PYTHONCLOUD_H
#define SIGMESH_PYTHON_PYTHONCLOUD_H

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/R3Mesh.h"
#include "python/PythonMesh.h"

class PythonCloud {
 public:
  // Reads a cloud file (ReadRunInput): .xyz or .pts text, or an OFF, PLY or OBJ file of
  // vertices alone, checked as mesh files are (CheckInputFile, ReadReporting). Null with the
  // reason in *error.
  static std::unique_ptr<PythonCloud> Read(const char* path, bool verbose, MeshError* error);

  // A cloud of npoints (x, y, z) triples, with normals (triples too) or null. Null, with
  // the reason in *error, without points or with a coordinate that is not finite.
  static std::unique_ptr<PythonCloud> FromArrays(const double* xyz, const double* normals,
                                                 int64_t npoints, std::string* error);

  const R3Mesh& Mesh() const { return *mesh_; }

 private:
  explicit PythonCloud(std::unique_ptr<R3Mesh> mesh);

  std::unique_ptr<R3Mesh> mesh_;
};

#endif
