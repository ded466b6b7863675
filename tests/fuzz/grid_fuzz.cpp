// Feeds arbitrary bytes to the grid reader of one format (GRID_EXTENSION).

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "grid/R3Grid.h"

static std::string ScratchFile() {
  return "/tmp/sigmesh_fuzz_" + std::to_string(getpid()) + GRID_EXTENSION;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile();
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return 0;
  fwrite(data, 1, size, fp);
  fclose(fp);
  R3Grid grid;
  if (grid.ReadFile(path.c_str())) {
    // What was read must be usable: every value and sample position can be touched.
    volatile double sum = grid.L1Norm();
    R3Point p = grid.WorldPosition(grid.XResolution() - 1, grid.YResolution() - 1, 0);
    sum = sum + p.X();
  }
  return 0;
}
