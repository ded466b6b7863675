// Reading a mesh of about a million triangles, adjacency included, in OFF, OBJ and
// binary PLY. Reports triangles per second ("items_per_second").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "mesh/R3Mesh.h"

namespace {

// A wavy height field of n x n vertices: 2 (n - 1)^2 triangles.
constexpr int kSide = 710;

double Height(int i, int j) { return 0.05 * ((i * 7 + j * 13) % 17) / 17.0; }

std::string BenchPath(const char* extension) {
  return "/tmp/sigmesh_mesh_read_bench_" + std::to_string(getpid()) + extension;
}

std::string WriteText(const char* extension) {
  R3Mesh mesh;
  for (int j = 0; j < kSide; j++) {
    for (int i = 0; i < kSide; i++) mesh.CreateVertex(R3Point(i * 0.001, j * 0.001, Height(i, j)));
  }
  for (int j = 0; j + 1 < kSide; j++) {
    for (int i = 0; i + 1 < kSide; i++) {
      R3MeshVertex* a = mesh.Vertex(j * kSide + i);
      R3MeshVertex* b = mesh.Vertex(j * kSide + i + 1);
      R3MeshVertex* c = mesh.Vertex((j + 1) * kSide + i + 1);
      R3MeshVertex* d = mesh.Vertex((j + 1) * kSide + i);
      mesh.CreateFace(a, b, c);
      mesh.CreateFace(a, c, d);
    }
  }
  std::string path = BenchPath(extension);
  if (!mesh.WriteFile(path.c_str())) return "";
  return path;
}

// Binary little-endian PLY of the same height field.
std::string WriteBinaryPly() {
  std::string path = BenchPath(".ply");
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return "";
  int nfaces = 2 * (kSide - 1) * (kSide - 1);
  fprintf(fp,
          "ply\nformat binary_little_endian 1.0\nelement vertex %d\n"
          "property float x\nproperty float y\nproperty float z\n"
          "element face %d\nproperty list uchar int vertex_indices\nend_header\n",
          kSide * kSide, nfaces);
  for (int j = 0; j < kSide; j++) {
    for (int i = 0; i < kSide; i++) {
      float xyz[3] = {static_cast<float>(i * 0.001), static_cast<float>(j * 0.001),
                      static_cast<float>(Height(i, j))};
      fwrite(xyz, sizeof(float), 3, fp);
    }
  }
  for (int j = 0; j + 1 < kSide; j++) {
    for (int i = 0; i + 1 < kSide; i++) {
      int32_t a = j * kSide + i, b = a + 1, c = a + kSide + 1, d = a + kSide;
      unsigned char three = 3;
      int32_t t1[3] = {a, b, c}, t2[3] = {a, c, d};
      fwrite(&three, 1, 1, fp);
      fwrite(t1, sizeof(int32_t), 3, fp);
      fwrite(&three, 1, 1, fp);
      fwrite(t2, sizeof(int32_t), 3, fp);
    }
  }
  if (fclose(fp) != 0) return "";
  return path;
}

void ReadMesh(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("could not write the input file");
    return;
  }
  int64_t triangles = 0;
  for (auto _ : state) {
    R3Mesh* mesh = new R3Mesh();
    int n = mesh->ReadFile(path.c_str());
    if (n <= 0) {
      state.SkipWithError("read failed");
      delete mesh;
      break;
    }
    triangles += mesh->NFaces();
    state.PauseTiming();
    delete mesh;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(triangles);
  remove(path.c_str());
}

void BM_ReadOff(benchmark::State& state) { ReadMesh(state, WriteText(".off")); }
void BM_ReadObj(benchmark::State& state) { ReadMesh(state, WriteText(".obj")); }
void BM_ReadBinaryPly(benchmark::State& state) { ReadMesh(state, WriteBinaryPly()); }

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
BENCHMARK(BM_ReadOff)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadObj)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadBinaryPly)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
