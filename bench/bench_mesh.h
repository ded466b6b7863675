// What the mesh reading benchmarks share: a closed test mesh of about a million triangles,
// files for it, and the side-by-side report of a read and its anchor.
#ifndef SIGMESH_BENCH_BENCH_MESH_H
#define SIGMESH_BENCH_BENCH_MESH_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "mesh/R3Mesh.h"

namespace bench_mesh {

// A torus of n x m vertices and 2 n m triangles with rings of major radius 1 and minor radius
// 0.3 (n about 3.3 m keeps the edges of similar length), every vertex of degree six, numbered
// ring by ring as scanned and remeshed surfaces mostly are. 1300 x 400: 1,040,000 triangles.
inline std::unique_ptr<R3Mesh> Torus(int n = 1300, int m = 400) {
  std::unique_ptr<R3Mesh> mesh(new R3Mesh());
  for (int i = 0; i < n; i++) {
    double u = 2 * RN_PI * i / n;
    for (int j = 0; j < m; j++) {
      double v = 2 * RN_PI * j / m;
      double r = 1 + 0.3 * std::cos(v);
      mesh->CreateVertex(R3Point(r * std::cos(u), r * std::sin(u), 0.3 * std::sin(v)));
    }
  }
  for (int i = 0; i < n; i++) {
    for (int j = 0; j < m; j++) {
      R3MeshVertex* a = mesh->Vertex(i * m + j);
      R3MeshVertex* b = mesh->Vertex(((i + 1) % n) * m + j);
      R3MeshVertex* c = mesh->Vertex(i * m + (j + 1) % m);
      R3MeshVertex* d = mesh->Vertex(((i + 1) % n) * m + (j + 1) % m);
      mesh->CreateFace(a, b, d);
      mesh->CreateFace(a, d, c);
    }
  }
  return mesh;
}

// A file of this process in /tmp, removed when the returned holder goes.
class TempFile {
 public:
  explicit TempFile(const std::string& name)
      : path_("/tmp/sigmesh_bench_" + std::to_string(getpid()) + "_" + name) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { remove(path_.c_str()); }
  const char* Path() const { return path_.c_str(); }

 private:
  std::string path_;
};

inline double Seconds() {
  using clock = std::chrono::steady_clock;
  return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

// Times, per iteration, the anchor (parse returns the number of triangles it found) and the
// read into a new mesh with full adjacency (freeing the mesh is not timed). The benchmark's
// own time is the read; the counters give both rates in million triangles per second and
// the read's share of the anchor's speed.
template <typename Parse>
void ReadBesideAnchor(benchmark::State& state, const char* path, Parse parse) {
  double parse_seconds = 0, read_seconds = 0;
  double parsed = 0, read = 0;
  for (auto _ : state) {
    double start = Seconds();
    long n = parse(path);
    double middle = Seconds();
    std::unique_ptr<R3Mesh> mesh(new R3Mesh());
    int faces = mesh->ReadFile(path);
    double end = Seconds();
    if (n <= 0 || faces <= 0) {
      state.SkipWithError("the file could not be read");
      return;
    }
    parse_seconds += middle - start;
    read_seconds += end - middle;
    parsed += n;
    read += faces;
    state.SetIterationTime(end - middle);
  }
  state.counters["read_Mtri/s"] = read / read_seconds / 1e6;
  state.counters["anchor_Mtri/s"] = parsed / parse_seconds / 1e6;
  state.counters["read/anchor"] = (read / read_seconds) / (parsed / parse_seconds);
  state.counters["triangles"] = read / static_cast<double>(state.iterations());
}

}  // namespace bench_mesh

#endif
