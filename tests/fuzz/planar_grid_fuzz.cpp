// Feeds arbitrary bytes to the 2D grid reader of one format (GRID_EXTENSION); a grid that
// reads is sampled and written again in the same format.

#include <cstdint>
#include <string>

#include "planar/R2Grid.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile("_grid" GRID_EXTENSION);
  static const std::string copy = ScratchFile("_grid_copy" GRID_EXTENSION);
  if (!WriteScratchFile(path, data, size)) return 0;
  R2Grid grid;
  if (!grid.Read(path.c_str())) return 0;
  grid.Median();
  grid.GridValue(0.5 * grid.XResolution(), 0.5 * grid.YResolution(), 1.5);
  grid.Write(copy.c_str());
  return 0;
}
