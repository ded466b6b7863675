// The mesh that a sigmesh.Mesh holds, built from a file or from arrays, with every
// cached value of its records computed up front so that threads that released the GIL
// only ever read it.
#ifndef SIGMESH_PYTHON_PYTHONMESH_H
#define SIGMESH_PYTHON_PYTHONMESH_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mesh/R3Mesh.h"

// Why a mesh could not be made.
struct MeshError {
  std::string message;
  bool out_of_memory = false;  // the mesh could not allocate its records
  int system_error = 0;        // errno of a file that cannot be read, 0 otherwise
};

// Refuses, before anything is opened, what no reader can read: a missing or unreadable file
// or a directory (error->system_error, for the OSError that open() would raise) and a pipe
// or a device (error->message). Returns 1 for a regular file that may be read.
int CheckInputFile(const char* path, MeshError* error);

// Runs read(), catching the library's reports meanwhile: they are the reason a failure
// gives (unless read() gave its own in *message), printed on standard error only when
// verbose. Returns read()'s result, with error->message set on failure (`what` names the
// kind of file in the message of a failure that reported nothing).
int ReadReporting(const char* path, const char* what, bool verbose, MeshError* error,
                  const std::function<int(std::string* message)>& read);

// How a mesh is read from a file.
struct MeshReadOptions {
  bool weld = false;     // merge the vertices of exactly equal positions
  bool verbose = false;  // the reader's reports also go to standard error
};

class PythonMesh {
 public:
  // Reads a mesh file in the format its extension names. Null on failure, with the reason in
  // *error: the reader's own words, or the errno of a path that names no readable regular
  // file (tested before anything is opened, so that a pipe cannot block the read).
  static std::unique_ptr<PythonMesh> Read(const char* path, const MeshReadOptions& options,
                                          MeshError* error);

  // Builds a mesh from nvertices (x, y, z) triples and nfaces (a, b, c) index triples
  // (0-based, counterclockwise seen from outside). Null, with the reason in *error, when
  // there are no vertices or no faces, a coordinate is not finite, an index is out of
  // range, or (unless drop_invalid_faces) an index is repeated within its face or a face
  // would traverse an edge in the direction an earlier face took (the mesh's edges carry
  // one face per side). With drop_invalid_faces such faces are left out, as the file readers
  // leave them out, and counted in DroppedFaces(); a mesh left without faces fails. Every
  // value is checked as it is used, so arrays that change meanwhile cannot lead it out of
  // bounds.
  static std::unique_ptr<PythonMesh> FromArrays(const double* xyz, int64_t nvertices,
                                                const int64_t* indices, int64_t nfaces,
                                                bool drop_invalid_faces, MeshError* error);

  // A copy of the mesh with the library's smoothing applied `steps` times (every vertex
  // moved to the Gaussian-weighted mean of its neighbours); null when memory runs out.
  std::unique_ptr<PythonMesh> Smoothed(int steps, MeshError* error) const;

  const R3Mesh& Mesh() const { return *mesh_; }
  // The faces of the arrays that the mesh could not hold and left out.
  int64_t DroppedFaces() const { return dropped_faces_; }

 private:
  explicit PythonMesh(std::unique_ptr<R3Mesh> mesh);

  std::unique_ptr<R3Mesh> mesh_;
  int64_t dropped_faces_ = 0;
};

#endif
