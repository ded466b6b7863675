// Feeds arbitrary bytes to the mesh reader of one format (MESH_EXTENSION).

#include <cstdint>
#include <string>

#include "mesh/R3Mesh.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile(MESH_EXTENSION);
  if (!WriteScratchFile(path, data, size)) return 0;
  R3Mesh mesh;
  mesh.ReadFile(path.c_str());
  return 0;
}
