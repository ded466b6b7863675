// Feeds arbitrary bytes to the grid reader of one format (GRID_EXTENSION).

#include <cstdint>
#include <string>

#include "grid/R3Grid.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile(GRID_EXTENSION);
  if (!WriteScratchFile(path, data, size)) return 0;
  R3Grid grid;
  if (grid.ReadFile(path.c_str())) {
    // What was read must be usable: every value and sample position can be touched.
    volatile double sum = grid.L1Norm();
    R3Point p = grid.WorldPosition(grid.XResolution() - 1, grid.YResolution() - 1, 0);
    sum = sum + p.X();
  }
  return 0;
}
