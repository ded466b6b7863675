// Grid filter benchmarks on 256^3 grids: the Gaussian blur beside the line-by-line reference,
// marching-cubes iso-surfaces as points and as a welded mesh, Voronoi labels and connected
// components. Every case reports ns per voxel.
//
//   grid_filter_bench --benchmark_filter=Blur
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tests/grid/R3GridFilterReference.h"

namespace {

const int kSize = 256;

void NsPerVoxel(benchmark::State& state, const R3Grid& grid) {
  state.counters["ns_per_voxel"] = benchmark::Counter(
      (double)grid.NEntries() * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Random values, kept between the benchmarks of a run.
const R3Grid& Noise() {
  static std::unique_ptr<R3Grid> grid;
  if (!grid) {
    grid.reset(new R3Grid(kSize, kSize, kSize));
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < grid->NEntries(); i++) grid->SetGridValue(i, u(rng));
  }
  return *grid;
}

// The distance from a point near the centre: a sphere of radius r at level r, slightly off
// the sample lattice, and with bumps so that the surface crosses cells in every way.
const R3Grid& Sphere() {
  static std::unique_ptr<R3Grid> grid;
  if (!grid) {
    grid.reset(new R3Grid(kSize, kSize, kSize));
    const double c[3] = {127.3, 128.6, 126.9};
    for (int k = 0; k < kSize; k++)
      for (int j = 0; j < kSize; j++)
        for (int i = 0; i < kSize; i++) {
          double dx = i - c[0], dy = j - c[1], dz = k - c[2];
          double d = std::sqrt(dx * dx + dy * dy + dz * dz);
          grid->SetGridValue(i, j, k, d + 3 * std::sin(0.2 * i) * std::sin(0.15 * j));
        }
  }
  return *grid;
}

template <bool kBlocked>
void BM_Blur(benchmark::State& state) {
  double sigma = state.range(0) / 2.0;
  R3Grid grid(Noise());
  for (auto _ : state) {
    state.PauseTiming();
    grid.Copy(Noise());
    state.ResumeTiming();
    if (kBlocked)
      grid.Blur(sigma);
    else
      reference::Blur(grid, sigma);
    benchmark::DoNotOptimize(grid.GridValues());
  }
  NsPerVoxel(state, grid);
  state.SetLabel("sigma " + std::to_string(sigma));
}
BENCHMARK_TEMPLATE(BM_Blur, true)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Name("Blur/Blocked");
BENCHMARK_TEMPLATE(BM_Blur, false)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Name("Blur/LineByLine");

void BM_IsoSurfacePoints(benchmark::State& state) {
  const R3Grid& grid = Sphere();
  std::vector<R3Point> points(3 << 20);
  int count = 0;
  for (auto _ : state) {
    count = grid.GenerateIsoSurface(100, points.data(), (int)points.size());
    benchmark::DoNotOptimize(points.data());
  }
  NsPerVoxel(state, grid);
  state.counters["triangles"] = count / 3;
}
BENCHMARK(BM_IsoSurfacePoints)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IsoSurfaceMesh(benchmark::State& state) {
  const R3Grid& grid = Sphere();
  int faces = 0;
  for (auto _ : state) {
    R3Mesh mesh;
    faces = grid.GenerateIsoSurface(100, &mesh);
    benchmark::DoNotOptimize(faces);
  }
  NsPerVoxel(state, grid);
  state.counters["triangles"] = faces;
}
BENCHMARK(BM_IsoSurfaceMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// Labels of 1.5% scattered seeds spread to their cells.
void BM_Voronoi(benchmark::State& state) {
  R3Grid seeds(kSize, kSize, kSize);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < seeds.NEntries(); i++)
    if (u(rng) < 0.015) seeds.SetGridValue(i, i);
  R3Grid grid(seeds), distances(kSize, kSize, kSize);
  for (auto _ : state) {
    state.PauseTiming();
    grid.Copy(seeds);
    state.ResumeTiming();
    grid.Voronoi(&distances);
    benchmark::DoNotOptimize(grid.GridValues());
  }
  NsPerVoxel(state, grid);
}
BENCHMARK(BM_Voronoi)->Unit(benchmark::kMillisecond)->UseRealTime();

// Regions of the noise above a level: many small components near the percolation threshold
// of the cube lattice (about 0.31 of the samples above), one large one well above it.
void BM_ConnectedComponents(benchmark::State& state) {
  double level = state.range(0) / 100.0;
  const R3Grid& grid = Noise();
  std::vector<int> labels(grid.NEntries());
  int count = 0;
  for (auto _ : state) {
    count = grid.ConnectedComponents(level, 0, nullptr, nullptr, labels.data());
    benchmark::DoNotOptimize(labels.data());
  }
  NsPerVoxel(state, grid);
  state.counters["components"] = count;
}
BENCHMARK(BM_ConnectedComponents)->Arg(80)->Arg(40)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
