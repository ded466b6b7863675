// PLY read throughput on a closed mesh of about a million triangles, binary and ASCII: the
// read into a mesh with full adjacency beside the file component alone reading the same
// elements into records (no mesh built), measured in the same iterations.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_mesh.h"
#include "mesh/PlyFile.h"
#include "mesh/R3Mesh.h"

namespace {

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

// The torus as vertex positions and triangles, in the given encoding.
bool WriteTorus(const char* path, int file_type) {
  std::unique_ptr<R3Mesh> mesh = bench_mesh::Torus();
  const char* names[] = {"vertex", "face"};
  float version;
  PlyFile* ply = ply_open_for_writing(path, 2, names, file_type, &version);
  if (!ply) return false;
  bool ok = ply_element_count(ply, "vertex", mesh->NVertices());
  for (const PlyProperty& p : kVertexProps) ok = ok && ply_describe_property(ply, "vertex", &p);
  ok = ok && ply_element_count(ply, "face", mesh->NFaces()) &&
       ply_describe_property(ply, "face", &kFaceProp) && ply_header_complete(ply) &&
       ply_put_element_setup(ply, "vertex");
  for (int i = 0; ok && i < mesh->NVertices(); i++) {
    const R3Point& p = mesh->VertexPosition(mesh->Vertex(i));
    VertexRecord v = {static_cast<float>(p.X()), static_cast<float>(p.Y()),
                      static_cast<float>(p.Z())};
    ok = ply_put_element(ply, &v);
  }
  ok = ok && ply_put_element_setup(ply, "face");
  int corners[3];
  FaceRecord f = {3, corners};
  for (int i = 0; ok && i < mesh->NFaces(); i++) {
    for (int k = 0; k < 3; k++) corners[k] = mesh->VertexOnFace(mesh->Face(i), k)->id;
    ok = ply_put_element(ply, &f);
  }
  return ply_close(ply) && ok;
}

// The file component alone: every vertex and face read into a record and dropped.
long ParseElements(const char* path) {
  FILE* fp = fopen(path, "rb");
  if (!fp) return 0;
  int nelems;
  char** names;
  PlyFile* ply = ply_read(fp, &nelems, &names);
  if (!ply) {
    fclose(fp);
    return 0;
  }
  int count, nprops;
  long faces = 0;
  if (ply_get_element_description(ply, "vertex", &count, &nprops)) {
    for (const PlyProperty& p : kVertexProps) ply_get_property(ply, "vertex", &p);
    VertexRecord v;
    for (int i = 0; i < count; i++)
      if (!ply_get_element(ply, &v)) count = 0;
    benchmark::DoNotOptimize(v);
  }
  if (ply_get_element_description(ply, "face", &count, &nprops)) {
    ply_get_property(ply, "face", &kFaceProp);
    FaceRecord f;
    for (int i = 0; i < count; i++) {
      if (!ply_get_element(ply, &f)) break;
      free(f.verts);
      faces++;
    }
  }
  ply_close(ply);
  return faces;
}

void ReadPly(benchmark::State& state, const char* name, int file_type) {
  bench_mesh::TempFile file(name);
  if (!WriteTorus(file.Path(), file_type)) return state.SkipWithError("no input file");
  bench_mesh::ReadBesideAnchor(state, file.Path(), ParseElements);
}

void BM_ReadBinaryPly(benchmark::State& state) {
  ReadPly(state, "torus_binary.ply", PLY_BINARY_LE);
}
void BM_ReadAsciiPly(benchmark::State& state) { ReadPly(state, "torus_ascii.ply", PLY_ASCII); }

}  // namespace

BENCHMARK(BM_ReadBinaryPly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ReadAsciiPly)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
