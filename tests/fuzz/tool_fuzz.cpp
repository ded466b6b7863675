// Runs the whole tool on a small fixed mesh with options taken from the input: one
// argument per line. Runs that would be slow by design (large grids or bandwidths) and
// runs that name other files are skipped, so the fuzzer spends its time on parsing and
// on the pipeline's edge cases.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tool/Pipeline.h"
#include "tool/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string shd = "/tmp/sigmesh_fuzz_" + std::to_string(getpid()) + ".shd";
  std::vector<std::string> args = {"sigmesh", FUZZ_MESH, shd};
  std::string current;
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '\n') {
      args.push_back(current);
      current.clear();
    } else if (data[i] != '\0') {
      current += (char)data[i];
    }
  }
  if (!current.empty()) args.push_back(current);
  if (args.size() > 40) return 0;
  for (const std::string& a : args) {
    if (a == "-points" || a == "-h" || a == "--help") return 0;
  }

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  int argc = (int)args.size();

  // A dry parse decides whether the run is cheap enough. It also skips runs whose grid
  // has no extent at the center's magnitude (a far center or a tiny radius scale): the
  // tool ends those with exit status 255, which would end the fuzzer too.
  ResetSettings();
  if (ParseArgs(argc, argv.data()) < 0) {
    if (bandwidth > 16 || nshells > 8 || max_grid_resolution > 48 || world_radius_scale > 4) {
      return 0;
    }
    if (world_radius_scale < 1e-3) return 0;
    if (center_initialized &&
        (std::fabs(center_point.X()) > 1e3 || std::fabs(center_point.Y()) > 1e3 ||
         std::fabs(center_point.Z()) > 1e3)) {
      return 0;
    }
  }
  ResetSettings();
  RunSigmesh(argc, argv.data());
  return 0;
}
