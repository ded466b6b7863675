// Time per sphere of the spherical harmonic transform, forward and inverse, for
// each method beside the library called directly, in one run:
//   transform_bench --benchmark_counters_tabular=true
// The "sphere" counter is the time per sphere.
#include <benchmark/benchmark.h>
#include <libsharp/sharp.h>
#include <libsharp/sharp_almhelpers.h>
#include <libsharp/sharp_geomhelpers.h>

#include <cmath>
#include <random>
#include <vector>

#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"
#include "spherical/SphericalTransform.h"

namespace {

// A smooth function with energy in every degree, as the descriptor's shells have.
std::vector<double> Samples(int B, int nspheres = 1) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> samples(4 * (size_t)B * B * nspheres);
  for (double& s : samples) s = exp(-4.0 * uniform(generator));
  return samples;
}

void PerSphere(benchmark::State& state, int nspheres) {
  state.counters["sphere"] =
      benchmark::Counter((double)nspheres, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

void Forward(benchmark::State& state, R2SphericalTransformMethod method) {
  const int B = (int)state.range(0);
  std::vector<double> samples = Samples(B), c(2 * (size_t)B * B);
  R2ForwardSphericalHarmonicTransform(samples.data(), c.data(), 2 * B, method);  // tables
  for (auto _ : state) {
    R2ForwardSphericalHarmonicTransform(samples.data(), c.data(), 2 * B, method);
    benchmark::DoNotOptimize(c.data());
  }
  PerSphere(state, 1);
}

void Inverse(benchmark::State& state, R2SphericalTransformMethod method) {
  const int B = (int)state.range(0);
  std::vector<double> samples = Samples(B), c(2 * (size_t)B * B);
  R2ForwardSphericalHarmonicTransform(samples.data(), c.data(), 2 * B, method);
  R2InverseSphericalHarmonicTransform(c.data(), samples.data(), 2 * B, method);
  for (auto _ : state) {
    R2InverseSphericalHarmonicTransform(c.data(), samples.data(), 2 * B, method);
    benchmark::DoNotOptimize(samples.data());
  }
  PerSphere(state, 1);
}

// The tool's call: every shell of a point's grid through the wrapper.
void ForwardShells(benchmark::State& state) {
  const int B = (int)state.range(0), S = 32;
  R3SphericalGrid grid(2 * B, 2 * B, S);
  std::vector<double> samples = Samples(B, S);
  std::copy(samples.begin(), samples.end(), grid.GridValues());
  R3SphericalHarmonics harmonics(B, S);
  ForwardSphericalHarmonicTransform(grid, harmonics);
  for (auto _ : state) {
    ForwardSphericalHarmonicTransform(grid, harmonics);
    benchmark::DoNotOptimize(harmonics.ShellHarmonics(0)->Coefficients());
  }
  PerSphere(state, S);
}

// The library called directly on the same grid (its rings of Fejer's first rule
// are the same nodes and weights), with only the non-negative orders and on one
// thread: the figure to compare with.
struct Sharp {
  explicit Sharp(int B) {
    sharp_make_fejer1_geom_info(2 * B, 2 * B, 0.0, 1, 2 * B, &geometry);
    sharp_make_triangular_alm_info(B - 1, B - 1, 1, &alm);
  }
  ~Sharp() {
    sharp_destroy_geom_info(geometry);
    sharp_destroy_alm_info(alm);
  }
  sharp_geom_info* geometry = nullptr;
  sharp_alm_info* alm = nullptr;
};

void SharpDirect(benchmark::State& state, sharp_jobtype type) {
  const int B = (int)state.range(0);
  Sharp sharp(B);
  std::vector<double> samples = Samples(B), c(2 * (size_t)B * B);
  void* a = c.data();
  void* m = samples.data();
  sharp_execute(SHARP_MAP2ALM, 0, &a, &m, sharp.geometry, sharp.alm, SHARP_DP | SHARP_NO_OPENMP,
                nullptr, nullptr);
  for (auto _ : state) {
    sharp_execute(type, 0, &a, &m, sharp.geometry, sharp.alm, SHARP_DP | SHARP_NO_OPENMP, nullptr,
                  nullptr);
    benchmark::DoNotOptimize(c.data());
  }
  PerSphere(state, 1);
}

void Bandwidths(benchmark::internal::Benchmark* b, int largest) {
  for (int B = 16; B <= largest; B *= 2) b->Arg(B);
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_CAPTURE(Forward, automatic, R2_SPHERICAL_TRANSFORM_AUTOMATIC)->Apply([](auto* b) {
  Bandwidths(b, 512);
});
BENCHMARK_CAPTURE(Forward, table, R2_SPHERICAL_TRANSFORM_TABLE)->Apply([](auto* b) {
  Bandwidths(b, 128);
});
BENCHMARK_CAPTURE(Forward, library, R2_SPHERICAL_TRANSFORM_LIBRARY)->Apply([](auto* b) {
  Bandwidths(b, 512);
});
BENCHMARK_CAPTURE(SharpDirect, map2alm, SHARP_MAP2ALM)->Apply([](auto* b) { Bandwidths(b, 512); });
BENCHMARK(ForwardShells)->Apply([](auto* b) { Bandwidths(b, 64); });
BENCHMARK_CAPTURE(Inverse, automatic, R2_SPHERICAL_TRANSFORM_AUTOMATIC)->Apply([](auto* b) {
  Bandwidths(b, 512);
});
BENCHMARK_CAPTURE(Inverse, table, R2_SPHERICAL_TRANSFORM_TABLE)->Apply([](auto* b) {
  Bandwidths(b, 128);
});
BENCHMARK_CAPTURE(Inverse, library, R2_SPHERICAL_TRANSFORM_LIBRARY)->Apply([](auto* b) {
  Bandwidths(b, 512);
});
BENCHMARK_CAPTURE(SharpDirect, alm2map, SHARP_ALM2MAP)->Apply([](auto* b) { Bandwidths(b, 512); });

BENCHMARK_MAIN();
