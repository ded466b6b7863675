// One mesh stage on a mesh file, timed inside the process, for bench/peer_bench.py to set
// beside its peer on the same mesh in the same run:
//
//   mesh_stage_bench torus N M out.ply           writes the benchmark torus of N x M vertices
//   mesh_stage_bench dijkstra mesh out.bin [R]   distances from vertex 0 (float64, vertex
//                                                order), the best of R runs (default 5)
//   mesh_stage_bench subdivide mesh F [R]        SubdivideLongEdges at F times the mean edge
//                                                length on a fresh copy, the best of R runs
//
// Each prints one line "seconds <s> ..." with the figures of the stage.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/bench_mesh.h"
#include "mesh/R3Mesh.h"

namespace {

std::unique_ptr<R3Mesh> Read(const char* path) {
  std::unique_ptr<R3Mesh> mesh(new R3Mesh());
  if (!mesh->ReadFile(path)) return nullptr;
  return mesh;
}

double MeanEdgeLength(const R3Mesh& mesh) {
  double sum = 0;
  for (int k = 0; k < mesh.NEdges(); k++) sum += mesh.EdgeLength(mesh.Edge(k));
  return sum / mesh.NEdges();
}

int Dijkstra(const char* path, const char* out, int repeats) {
  std::unique_ptr<R3Mesh> mesh = Read(path);
  if (!mesh || mesh->NVertices() == 0) return 1;
  double best = 1e300;
  std::unique_ptr<double[]> distances;
  for (int r = 0; r < repeats; r++) {
    double start = bench_mesh::Seconds();
    distances.reset(mesh->DijkstraDistances(mesh->Vertex(0)));
    best = std::min(best, bench_mesh::Seconds() - start);
    if (!distances) return 1;
  }
  FILE* fp = fopen(out, "wb");
  if (!fp) return 1;
  size_t n = mesh->NVertices();
  bool written = fwrite(distances.get(), sizeof(double), n, fp) == n;
  if (fclose(fp) != 0 || !written) return 1;
  printf("seconds %.6f vertices %d edges %d\n", best, mesh->NVertices(), mesh->NEdges());
  return 0;
}

int Subdivide(const char* path, double fraction, int repeats) {
  double best = 1e300;
  int before = 0, after = 0;
  for (int r = 0; r < repeats; r++) {
    std::unique_ptr<R3Mesh> mesh = Read(path);
    if (!mesh || mesh->NEdges() == 0) return 1;
    double bound = fraction * MeanEdgeLength(*mesh);
    before = mesh->NFaces();
    double start = bench_mesh::Seconds();
    mesh->SubdivideLongEdges(bound);
    best = std::min(best, bench_mesh::Seconds() - start);
    after = mesh->NFaces();
  }
  printf("seconds %.6f faces %d subdivided_faces %d new_faces_per_s %.0f\n", best, before, after,
         (after - before) / best);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && !strcmp(argv[1], "torus")) {
    std::unique_ptr<R3Mesh> mesh = bench_mesh::Torus(atoi(argv[2]), atoi(argv[3]));
    return mesh->WritePlyFile(argv[4]) ? 0 : 1;
  }
  if (argc >= 4 && !strcmp(argv[1], "dijkstra"))
    return Dijkstra(argv[2], argv[3], argc > 4 ? atoi(argv[4]) : 5);
  if (argc >= 4 && !strcmp(argv[1], "subdivide"))
    return Subdivide(argv[2], atof(argv[3]), argc > 4 ? atoi(argv[4]) : 5);
  fprintf(stderr,
          "Usage: mesh_stage_bench torus N M out.ply | dijkstra mesh out.bin [R] | "
          "subdivide mesh F [R]\n");
  return 1;
}
