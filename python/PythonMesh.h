// The mesh that a sigmesh.Mesh holds, built from a file or from arrays, with every
// cached value of its records computed up front so that threads that released the GIL
// only ever read it.
#ifndef SIGMESH_PYTHON_PYTHONMESH_H
#define SIGMESH_PYTHON_PYTHONMESH_H

#include <cstdint>
#include <memory>
#include <string>

#include "mesh/R3Mesh.h"

// Why a mesh could not be made.
struct MeshError {
  std::string message;
  bool out_of_memory = false;  // the mesh could not allocate its records
};

class PythonMesh {
 public:
  // Reads a mesh file in the format its extension names. Null on failure, with the reason
  // in *error (the reader may also have printed its own message).
  static std::unique_ptr<PythonMesh> Read(const char* path, MeshError* error);

  // Builds a mesh from nvertices (x, y, z) triples and nfaces (a, b, c) index triples
  // (0-based, counterclockwise seen from outside). Null, with the reason in *error, when
  // there are no vertices or no faces, a coordinate is not finite, an index is out of
  // range or repeated within its face, or a face would traverse an edge in the direction
  // an earlier face took (the mesh's edges carry one face per side). Every value is checked
  // as it is used, so arrays that change meanwhile cannot lead it out of bounds.
  static std::unique_ptr<PythonMesh> FromArrays(const double* xyz, int64_t nvertices,
                                                const int64_t* indices, int64_t nfaces,
                                                MeshError* error);

  // A copy of the mesh with the library's smoothing applied `steps` times (every vertex
  // moved to the Gaussian-weighted mean of its neighbours); null when memory runs out.
  std::unique_ptr<PythonMesh> Smoothed(int steps, MeshError* error) const;

  const R3Mesh& Mesh() const { return *mesh_; }

 private:
  explicit PythonMesh(std::unique_ptr<R3Mesh> mesh);

  std::unique_ptr<R3Mesh> mesh_;
};

#endif
