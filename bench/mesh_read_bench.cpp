// Reading a closed mesh of about a million triangles, adjacency included, from OFF and OBJ,
// each beside a bare parse of the same file: the whole file read into memory and every
// number converted (std::from_chars) into flat arrays, with no mesh built. The ratio says
// what building the mesh costs on top of reading its numbers.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_mesh.h"
#include "mesh/R3Mesh.h"

namespace {

std::string Contents(const char* path) {
  std::string text;
  FILE* fp = fopen(path, "rb");
  if (!fp) return text;
  char chunk[1 << 16];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) text.append(chunk, n);
  fclose(fp);
  return text;
}

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
  return p;
}

const char* NextLine(const char* p, const char* end) {
  const char* newline = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
  return newline ? newline + 1 : end;
}

// Converts numbers of type T separated by blanks until the line ends; returns past them.
template <typename T>
const char* Numbers(const char* p, const char* end, std::vector<T>* out) {
  for (;;) {
    p = SkipBlanks(p, end);
    T value;
    auto result = std::from_chars(p, end, value);
    if (result.ec != std::errc()) return p;
    out->push_back(value);
    p = result.ptr;
  }
}

// The OFF files written here: "OFF", the counts, vertex lines, face lines.
long ParseOff(const char* path) {
  std::string text = Contents(path);
  const char* p = text.data();
  const char* end = p + text.size();
  p = NextLine(p, end);
  std::vector<long> counts;
  p = NextLine(Numbers(p, end, &counts), end);
  if (counts.size() < 2) return 0;
  std::vector<double> xyz;
  xyz.reserve(3 * counts[0]);
  for (long i = 0; i < counts[0]; i++) p = NextLine(Numbers(p, end, &xyz), end);
  std::vector<int> corners;
  corners.reserve(4 * counts[1]);
  for (long i = 0; i < counts[1]; i++) p = NextLine(Numbers(p, end, &corners), end);
  benchmark::DoNotOptimize(xyz.data());
  benchmark::DoNotOptimize(corners.data());
  return static_cast<long>(corners.size() / 4);
}

long ParseObj(const char* path) {
  std::string text = Contents(path);
  const char* p = text.data();
  const char* end = p + text.size();
  std::vector<double> xyz;
  std::vector<int> corners;
  while (p < end) {
    if (p[0] == 'v' && p[1] == ' ')
      p = Numbers(p + 2, end, &xyz);
    else if (p[0] == 'f' && p[1] == ' ')
      p = Numbers(p + 2, end, &corners);
    p = NextLine(p, end);
  }
  benchmark::DoNotOptimize(xyz.data());
  return static_cast<long>(corners.size() / 3);
}

void BM_ReadOff(benchmark::State& state) {
  bench_mesh::TempFile file("torus.off");
  if (!bench_mesh::Torus()->WriteFile(file.Path())) return state.SkipWithError("no input file");
  bench_mesh::ReadBesideAnchor(state, file.Path(), ParseOff);
}

void BM_ReadObj(benchmark::State& state) {
  bench_mesh::TempFile file("torus.obj");
  if (!bench_mesh::Torus()->WriteFile(file.Path())) return state.SkipWithError("no input file");
  bench_mesh::ReadBesideAnchor(state, file.Path(), ParseObj);
}

// One vertex of very high degree: a fan of n triangles around an apex, built and
// emptied. Stays linear only when edge searches avoid the apex's long list.
void BM_BuildAndEmptyFan(benchmark::State& state) {
  int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    R3Mesh mesh;
    R3MeshVertex* apex = mesh.CreateVertex(R3Point(0, 0, 1));
    for (int i = 0; i <= n; i++) mesh.CreateVertex(R3Point(i, 0, 0));
    for (int i = 1; i <= n; i++) mesh.CreateFace(apex, mesh.Vertex(i), mesh.Vertex(i + 1));
    mesh.Empty();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_BuildAndEmptyFan)->Unit(benchmark::kMillisecond)->Arg(100000)->Arg(400000);
BENCHMARK(BM_ReadOff)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

BENCHMARK_MAIN();
