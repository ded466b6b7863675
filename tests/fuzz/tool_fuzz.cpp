// Parses a command line taken from the input (one argument per line) and runs the
// descriptor run on a small fixed mesh with its options, in memory. Runs that would be
// slow by design (large grids or bandwidths) and runs that name other files are skipped,
// so the fuzzer spends its time on parsing and on the run's edge cases. Every failure of
// the run returns: none may end the process.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "command_line.h"
#include "mesh/R3Mesh.h"
#include "tool/DescriptorRun.h"
#include "tool/Points.h"
#include "tool/Settings.h"

namespace {

// Checks what a run delivers: every point once, in order, all of the same length.
class CheckingSink : public DescriptorSink {
 public:
  int Begin(const RunInfo& info, std::string*) override {
    expected_ = info.nvalues;
    return 1;
  }
  int Write(int index, const float*, int count, std::string*) override {
    if ((index != next_++) || (count != expected_)) abort();
    return 1;
  }

 private:
  int expected_ = 0;
  int next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static R3Mesh* mesh = [] {
    R3Mesh* m = new R3Mesh();
    if (!m->ReadFile(FUZZ_MESH)) abort();
    return m;
  }();
  std::vector<std::string> args =
      ArgumentsFromInput({"sigmesh", "mesh.off", "out.shd"}, data, size);
  if (args.size() > 40) return 0;
  for (const std::string& a : args) {
    if (a == "-points" || a == "-h" || a == "--help") return 0;
  }

  std::vector<char*> argv = ArgumentVector(args);

  ResetSettings();
  // The parser prints and returns the status of a command line it refuses.
  if (ParseArgs((int)args.size(), argv.data()) >= 0) return 0;
  if (bandwidth > 16 || nshells > 8 || max_grid_resolution > 48 || world_radius_scale > 4) {
    return 0;
  }
  const DescriptorOptions options = SettingsOptions();
  RNArray<Point*>* points = DefaultPoints(mesh, options.has_center ? &options.center : nullptr);
  if (!points) return 0;
  CheckingSink sink;
  std::string error;
  int status = ComputeDescriptors(*mesh, *points, options, sink, &error);
  if ((status != RUN_SUCCEEDED) && error.empty()) abort();  // a failure says why
  DeletePoints(points);
  return 0;
}
