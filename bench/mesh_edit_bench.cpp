// Length-driven editing and geodesic distances on closed meshes: subdividing about 100,000
// and 400,000 triangles to about four times as many faces and collapsing them back (counters
// give the face counts and faces per second), and Dijkstra from one source over a mesh of a
// million vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "mesh/R3Mesh.h"

namespace {

// A torus of n x m vertices, 2 n m triangles, with rings of major radius 1 and minor radius
// 0.3: n about 3.3 m keeps the edges of similar length.
std::unique_ptr<R3Mesh> Torus(int n, int m) {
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

double MeanEdgeLength(const R3Mesh& mesh) {
  double sum = 0;
  for (int k = 0; k < mesh.NEdges(); k++) sum += mesh.EdgeLength(mesh.Edge(k));
  return sum / mesh.NEdges();
}

// Split bound and collapse bound as fractions of the starting mean edge length, chosen so that
// the faces grow about fourfold and come back to about the starting count.
constexpr double kSplitBound = 0.715;
constexpr double kCollapseBound = 0.65;

void SubdivideAndCollapse(benchmark::State& state) {
  int m = static_cast<int>(state.range(0));
  int n = (10 * m) / 3;
  double faces = 0, subdivided = 0, collapsed = 0, subdivide_seconds = 0, collapse_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<R3Mesh> mesh = Torus(n, m);
    double mean = MeanEdgeLength(*mesh);
    faces = mesh->NFaces();
    state.ResumeTiming();
    RNTime timer;
    timer.Start();
    mesh->SubdivideLongEdges(kSplitBound * mean);
    subdivide_seconds += timer.Elapsed();
    subdivided = mesh->NFaces();
    timer.Start();
    mesh->CollapseShortEdges(kCollapseBound * mean);
    collapse_seconds += timer.Elapsed();
    collapsed = mesh->NFaces();
    state.PauseTiming();
    mesh.reset();
    state.ResumeTiming();
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["faces"] = faces;
  state.counters["subdivided_faces"] = subdivided;
  state.counters["collapsed_faces"] = collapsed;
  state.counters["subdivide_s"] = subdivide_seconds / iterations;
  state.counters["collapse_s"] = collapse_seconds / iterations;
  state.counters["new_faces_per_s"] =
      benchmark::Counter((subdivided - faces) * iterations / subdivide_seconds);
  state.counters["removed_faces_per_s"] =
      benchmark::Counter((subdivided - collapsed) * iterations / collapse_seconds);
}
// 408 x 122 and 816 x 245 vertices: about 100,000 and 400,000 triangles.
BENCHMARK(SubdivideAndCollapse)->Arg(122)->Arg(245)->Unit(benchmark::kMillisecond)->Iterations(3);

void DijkstraOneSource(benchmark::State& state) {
  static std::unique_ptr<R3Mesh> mesh = Torus(1826, 548);  // 1,000,648 vertices
  for (auto _ : state) {
    std::unique_ptr<double[]> distances(mesh->DijkstraDistances(mesh->Vertex(0)));
    benchmark::DoNotOptimize(distances.get());
  }
  state.counters["vertices"] = mesh->NVertices();
  state.counters["vertices_per_s"] =
      benchmark::Counter(mesh->NVertices(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(DijkstraOneSource)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
