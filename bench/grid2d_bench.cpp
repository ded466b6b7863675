// 2D grid benchmarks on 4096 x 4096 samples: the exact squared distance transform of
// scattered seeds and of drawn outlines, Voronoi labelling, and the separable blur.
//
//   grid2d_bench   (about 1 GB: the seed grid and the grid under work)
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "planar/R2Grid.h"

namespace {

// Each benchmark fetches a shared input grid, built on first use, and works on its own copy. The
// copy is restored from the input with the clock paused before every timed call, so each iteration
// starts from the same samples and the restore is not measured. Times are reported per sample,
// which makes the cases comparable.
const int kSize = 4096;

// Kind 0: 0.5% scattered seeds; kind 1: the outlines of circles, as a drawing gives; kinds 2
// and 3: random values, with 1% unknown samples and without, for the blur.
const R2Grid& Input(int kind) {
  // Grids stay cached until the process exits, so callers must work on copies. The kind indexes
  // this array unchecked and must be 0 to 3.
  static std::unique_ptr<R2Grid> cache[4];
  if (!cache[kind]) {
    cache[kind].reset(new R2Grid(kSize, kSize));
    R2Grid& grid = *cache[kind];
    std::mt19937 rng(5 + kind);
    std::uniform_real_distribution<double> u(0, 1);
    double* v = grid.GridValues();
    if (kind == 0) {
      for (int i = 0; i < grid.NEntries(); i++)
        if (u(rng) < 0.005) v[i] = 1;
    } else if (kind == 1) {
      for (int c = 0; c < 64; c++) {
        R2Point centre(kSize * u(rng), kSize * u(rng));
        double r = 20 + 400 * u(rng);
        // With 8r steps around a circumference of 2 pi r, neighbouring steps lie about 0.79
        // samples apart, which keeps the outline closely spaced at any radius.
        for (int s = 0; s < 8 * r; s++) {
          double a = 2 * M_PI * s / (8 * r);
          int i = (int)(centre.X() + r * std::cos(a)), j = (int)(centre.Y() + r * std::sin(a));
          // Circles near the border run past the grid; those samples are dropped.
          if (grid.IsInside(i, j)) grid.SetGridValue(i, j, 1);
        }
      }
    } else {
      // The draws are never below 0, so a threshold of 0 leaves every sample known.
      const double unknown = (kind == 2) ? 0.01 : 0;
      for (int i = 0; i < grid.NEntries(); i++)
        v[i] = (u(rng) < unknown) ? R2_GRID_UNKNOWN_VALUE : u(rng);
    }
  }
  return *cache[kind];
}

void NsPerSample(benchmark::State& state, const R2Grid& grid) {
  // The rate is samples times 1e-9 times iterations over seconds, and inverting it gives
  // nanoseconds per sample: 16,777,216 samples in 0.168 s give about 10.
  state.counters["ns_per_sample"] = benchmark::Counter(
      (double)grid.NEntries() * 1e-9,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SquaredDistanceTransform(benchmark::State& state) {
  const R2Grid& input = Input((int)state.range(0));
  R2Grid grid(input);
  for (auto _ : state) {
    state.PauseTiming();
    grid = input;
    state.ResumeTiming();
    grid.SquaredDistanceTransform();
    benchmark::DoNotOptimize(grid.GridValues());
  }
  NsPerSample(state, grid);
  state.SetLabel(state.range(0) == 0 ? "0.5% scattered seeds" : "circle outlines");
}
BENCHMARK(BM_SquaredDistanceTransform)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Voronoi(benchmark::State& state) {
  const R2Grid& input = Input(0);
  R2Grid grid(input), distances(kSize, kSize);
  for (auto _ : state) {
    state.PauseTiming();
    grid = input;
    state.ResumeTiming();
    grid.Voronoi(&distances);
    benchmark::DoNotOptimize(grid.GridValues());
  }
  NsPerSample(state, grid);
  state.SetLabel("0.5% scattered seeds");
}
BENCHMARK(BM_Voronoi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Blur(benchmark::State& state) {
  const double sigma = (double)state.range(0);
  // The second argument, 0 or 1, selects input kind 2 or 3.
  const R2Grid& input = Input(2 + (int)state.range(1));
  R2Grid grid(input);
  for (auto _ : state) {
    state.PauseTiming();
    grid = input;
    state.ResumeTiming();
    grid.Blur(sigma);
    benchmark::DoNotOptimize(grid.GridValues());
  }
  NsPerSample(state, grid);
  state.SetLabel("sigma " + std::to_string((int)sigma) +
                 (state.range(1) == 0 ? ", 1% unknown" : ", all known"));
}
BENCHMARK(BM_Blur)->ArgsProduct({{1, 2, 8}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
