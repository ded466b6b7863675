// Grid benchmarks: the squared distance transform beside the windowed reference, triangle
// rasterization and trilinear sampling.
//
//   grid_bench --benchmark_filter=Distance   (the 512^3 cases need about 3 GB and a minute)
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "grid/R3Grid.h"
#include "tests/grid/R3GridReference.h"

namespace {

// A torus of triangles scan-converted into an n^3 grid, as the tool voxelizes a mesh.
void RasterizeTorus(R3Grid& grid, int n) {
  const int nu = 4 * n / 8 + 16, nv = 2 * n / 8 + 8;
  const double c = 0.5 * (n - 1), big = 0.3 * n, small = 0.12 * n;
  auto position = [&](int iu, int iv, int out[3]) {
    double u = 2 * M_PI * iu / nu, v = 2 * M_PI * iv / nv;
    double r = big + small * std::cos(v);
    // Tilted so that no axis is special.
    double x = r * std::cos(u), y = r * std::sin(u), z = small * std::sin(v);
    double ty = 0.8 * y - 0.6 * z, tz = 0.6 * y + 0.8 * z;
    out[0] = (int)(c + x + 0.5);
    out[1] = (int)(c + ty + 0.5);
    out[2] = (int)(c + tz + 0.5);
  };
  for (int iu = 0; iu < nu; iu++) {
    for (int iv = 0; iv < nv; iv++) {
      int a[3], b[3], d[3], e[3];
      position(iu, iv, a);
      position(iu + 1, iv, b);
      position(iu + 1, iv + 1, d);
      position(iu, iv + 1, e);
      grid.RasterizeGridTriangle(a, b, d, 1.0);
      grid.RasterizeGridTriangle(a, d, e, 1.0);
    }
  }
}

void ScatterSeeds(R3Grid& grid, double fraction) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 1);
  double* v = grid.GridValues();
  for (int i = 0; i < grid.NEntries(); i++)
    if (u(rng) < fraction) v[i] = 1;
}

// One seed grid per size and kind, kept between the benchmarks of a run.
const R3Grid& Seeds(int n, int kind) {
  static std::unique_ptr<R3Grid> cache[2];
  static int cached_n[2] = {0, 0};
  if (cached_n[kind] != n) {
    cache[kind].reset();
    cache[kind].reset(new R3Grid(n, n, n));
    if (kind == 0)
      RasterizeTorus(*cache[kind], n);
    else
      ScatterSeeds(*cache[kind], 0.015);
    cached_n[kind] = n;
  }
  return *cache[kind];
}

template <bool kFast>
void BM_Distance(benchmark::State& state) {
  int n = (int)state.range(0), kind = (int)state.range(1);
  const R3Grid& seeds = Seeds(n, kind);
  R3Grid grid(seeds);
  for (auto _ : state) {
    state.PauseTiming();
    grid.Copy(seeds);
    state.ResumeTiming();
    if (kFast)
      grid.SquaredDistanceTransform();
    else
      reference::WindowedSquaredDistanceTransform(grid);
    benchmark::DoNotOptimize(grid.GridValues());
  }
  state.counters["ns_per_voxel"] = benchmark::Counter(
      (double)grid.NEntries() * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(kind == 0 ? "voxelized surface" : "1.5% scattered seeds");
}

// The separable transform on several threads (the third argument), surface seeds.
void BM_DistanceThreads(benchmark::State& state) {
  int n = (int)state.range(0), threads = (int)state.range(1);
  const R3Grid& seeds = Seeds(n, 0);
  R3Grid grid(seeds);
  for (auto _ : state) {
    state.PauseTiming();
    grid.Copy(seeds);
    state.ResumeTiming();
    grid.SquaredDistanceTransform(threads);
    benchmark::DoNotOptimize(grid.GridValues());
  }
  state.counters["ns_per_voxel"] = benchmark::Counter(
      (double)grid.NEntries() * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DistanceThreads)
    ->ArgsProduct({{256, 512}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Name("Distance/SeparableThreads");

void DistanceArgs(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < 2; kind++)
    for (int n : {128, 256, 512}) b->Args({n, kind});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_TEMPLATE(BM_Distance, true)
    ->Apply(DistanceArgs)
    ->MinTime(0.5)
    ->Name("Distance/Separable");
BENCHMARK_TEMPLATE(BM_Distance, false)
    ->Apply(DistanceArgs)
    ->Iterations(1)
    ->Name("Distance/Windowed");

// Triangles with edges of about `size` voxels at random places and orientations.
void BM_RasterizeTriangle(benchmark::State& state) {
  int size = (int)state.range(0);
  const int n = 256, count = 4096;
  R3Grid grid(n, n, n);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<int> vertices(9 * count);
  for (int t = 0; t < count; t++) {
    double c[3] = {size + (n - 2 * size) * u(rng), size + (n - 2 * size) * u(rng),
                   size + (n - 2 * size) * u(rng)};
    for (int k = 0; k < 3; k++)
      for (int d = 0; d < 3; d++) vertices[9 * t + 3 * k + d] = (int)(c[d] + size * (u(rng) - 0.5));
  }
  size_t t = 0;
  for (auto _ : state) {
    const int* v = &vertices[9 * t];
    grid.RasterizeGridTriangle(v, v + 3, v + 6, 1.0);
    t = (t + 1) % count;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RasterizeTriangle)->Arg(1)->Arg(4)->Arg(16)->Arg(64);

// Trilinear samples of a 256^3 distance grid: at random over the whole grid, and on the
// 32 x 32 longitudes and latitudes of 32 shells of radius up to 32 voxels around a point,
// in the order the descriptor visits them.
void BM_TrilinearSample(benchmark::State& state) {
  bool shells = state.range(0) != 0;
  const int n = 256, count = 32 * 32 * 32;
  static std::unique_ptr<R3Grid> grid;
  if (!grid) {
    grid.reset(new R3Grid(Seeds(n, 0)));
    grid->SquaredDistanceTransform();
  }
  std::mt19937 rng(9);
  std::uniform_real_distribution<double> u(0, n - 1);
  std::vector<double> p(3 * count);
  double c[3] = {0.4 * n, 0.5 * n, 0.55 * n};
  for (int k = 0, s = 0; k < 32; k++) {
    for (int j = 0; j < 32; j++) {
      for (int i = 0; i < 32; i++, s++) {
        if (shells) {
          double phi = 2 * M_PI * i / 32, theta = (2 * j + 1) * M_PI / 64;
          p[3 * s] = c[0] + k * std::sin(theta) * std::cos(phi);
          p[3 * s + 1] = c[1] + k * std::cos(theta);
          p[3 * s + 2] = c[2] + k * std::sin(theta) * std::sin(phi);
        } else {
          for (int d = 0; d < 3; d++) p[3 * s + d] = u(rng);
        }
      }
    }
  }
  double sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < count; i++) sum += grid->GridValue(p[3 * i], p[3 * i + 1], p[3 * i + 2]);
  }
  benchmark::DoNotOptimize(sum);
  state.counters["ns_per_sample"] =
      benchmark::Counter((double)count * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
  state.SetLabel(shells ? "shells around a point" : "random");
}
BENCHMARK(BM_TrilinearSample)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
