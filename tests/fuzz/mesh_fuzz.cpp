// Feeds arbitrary bytes to the mesh reader of one format (MESH_EXTENSION).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "mesh/R3Mesh.h"

static std::string ScratchFile() {
  return "/tmp/sigmesh_fuzz_" + std::to_string(getpid()) + MESH_EXTENSION;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile();
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return 0;
  fwrite(data, 1, size, fp);
  fclose(fp);
  R3Mesh mesh;
  mesh.ReadFile(path.c_str());
  return 0;
}
