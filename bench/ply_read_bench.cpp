// Binary PLY read throughput: a grid of about a million triangles, read once with
// the file component alone and once into a mesh with full adjacency.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "mesh/PlyFile.h"
#include "mesh/R3Mesh.h"

namespace {

const int kGrid = 710;  // vertices per side: 2 * 709 * 709 = 1,005,362 triangles

struct VertexRecord {
  float x, y, z;
};
struct FaceRecord {
  unsigned char n;
  int* verts;
};

const PlyProperty kVertexProps[] = {
    {"x", PLY_FLOAT, PLY_FLOAT, offsetof(VertexRecord, x), 0, 0, 0, 0},
    {"y", PLY_FLOAT, PLY_FLOAT, offsetof(VertexRecord, y), 0, 0, 0, 0},
    {"z", PLY_FLOAT, PLY_FLOAT, offsetof(VertexRecord, z), 0, 0, 0, 0}};
const PlyProperty kFaceProp = {
    "vertex_indices",       PLY_INT, PLY_INT, offsetof(FaceRecord, verts), 1, PLY_UCHAR, PLY_UCHAR,
    offsetof(FaceRecord, n)};

const std::string& GridFile() {
  static std::string path;
  if (!path.empty()) return path;
  path = "/tmp/ply_read_bench_" + std::to_string(getpid()) + ".ply";
  const char* names[] = {"vertex", "face"};
  float version;
  PlyFile* ply = ply_open_for_writing(path.c_str(), 2, names, PLY_BINARY_LE, &version);
  if (!ply) abort();
  int ncells = kGrid - 1;
  ply_element_count(ply, "vertex", kGrid * kGrid);
  for (const PlyProperty& p : kVertexProps) ply_describe_property(ply, "vertex", &p);
  ply_element_count(ply, "face", 2 * ncells * ncells);
  ply_describe_property(ply, "face", &kFaceProp);
  ply_header_complete(ply);
  ply_put_element_setup(ply, "vertex");
  for (int j = 0; j < kGrid; j++)
    for (int i = 0; i < kGrid; i++) {
      VertexRecord v = {static_cast<float>(i), static_cast<float>(j),
                        0.01f * ((i * 7 + j * 3) % 11)};
      ply_put_element(ply, &v);
    }
  ply_put_element_setup(ply, "face");
  int corners[3];
  FaceRecord f = {3, corners};
  for (int j = 0; j < ncells; j++)
    for (int i = 0; i < ncells; i++) {
      int a = j * kGrid + i, b = a + 1, c = a + kGrid, d = c + 1;
      corners[0] = a, corners[1] = b, corners[2] = d;
      ply_put_element(ply, &f);
      corners[0] = a, corners[1] = d, corners[2] = c;
      ply_put_element(ply, &f);
    }
  if (!ply_close(ply)) abort();
  atexit([] { remove(GridFile().c_str()); });
  return path;
}

void BM_PlyFileElementsOnly(benchmark::State& state) {
  const std::string& path = GridFile();
  long long triangles = 0;
  for (auto _ : state) {
    FILE* fp = fopen(path.c_str(), "rb");
    int nelems;
    char** names;
    PlyFile* ply = ply_read(fp, &nelems, &names);
    if (!ply) abort();
    int count, nprops;
    ply_get_element_description(ply, "vertex", &count, &nprops);
    for (const PlyProperty& p : kVertexProps) ply_get_property(ply, "vertex", &p);
    VertexRecord v;
    for (int i = 0; i < count; i++) ply_get_element(ply, &v);
    benchmark::DoNotOptimize(v);
    ply_get_element_description(ply, "face", &count, &nprops);
    ply_get_property(ply, "face", &kFaceProp);
    FaceRecord f;
    for (int i = 0; i < count; i++) {
      ply_get_element(ply, &f);
      free(f.verts);
    }
    ply_close(ply);
    triangles += count;
  }
  state.SetItemsProcessed(triangles);
}
BENCHMARK(BM_PlyFileElementsOnly)->Unit(benchmark::kMillisecond);

void BM_ReadPlyFileIntoMesh(benchmark::State& state) {
  const std::string& path = GridFile();
  long long triangles = 0;
  for (auto _ : state) {
    R3Mesh mesh;
    int n = mesh.ReadPlyFile(path.c_str());
    if (n <= 0) abort();
    triangles += n;
    state.PauseTiming();
    mesh.Empty();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(triangles);
}
BENCHMARK(BM_ReadPlyFileIntoMesh)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
