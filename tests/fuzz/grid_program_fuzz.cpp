// Parses a command line of sigmesh-grid taken from the input (one argument per line) and,
// when it is accepted, builds the grid it asks for from a small fixed mesh, in memory: its
// distances, blur and iso-surface. Runs that would be slow by design (large grids, wide
// blurs) and runs that name other files are skipped. No command line may end the process.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "examples/GridArguments.h"
#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DescriptorRun.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"
#include "tool/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static R3Mesh* mesh = [] {
    R3Mesh* m = new R3Mesh();
    if (!m->ReadFile(FUZZ_MESH)) abort();
    return m;
  }();
  std::vector<std::string> args = ArgumentsFromInput({"sigmesh-grid"}, data, size);
  if (args.size() > 40) return 0;
  for (const std::string& a : args) {
    if (a == "-points") return 0;
  }
  std::vector<char*> argv = ArgumentVector(args);

  ResetSettings();
  GridArguments arguments;
  if (ParseGridArguments((int)args.size(), argv.data(), &arguments) >= 0) return 0;
  // An accepted command line names its input and output and gives finite values.
  if (!mesh_name || !shd_name || !std::isfinite(arguments.blur) ||
      !std::isfinite(arguments.iso_level)) {
    abort();
  }
  if (nshells > 8 || max_grid_resolution > 48 || world_radius_scale > 4 || arguments.blur > 8) {
    return 0;
  }
  const DescriptorOptions options = SettingsOptions();
  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(
      DefaultPoints(mesh, options.has_center ? &options.center : nullptr), DeletePoints);
  if (!points) return 0;
  double radius = 0;
  std::string message;
  if (!RunRadius(*mesh, options, "mesh.off", &radius, &message)) return 0;
  std::unique_ptr<R3Grid> grid(
      CreateGrid(mesh, points.get(), radius, radius / options.nshells, options));
  if (!grid) return 0;
  if (arguments.distances) {
    grid->Sqrt();
    grid->Multiply(grid->GridToWorldScaleFactor());
  }
  if (arguments.blur != 0) grid->Blur(arguments.blur);
  if (arguments.iso_name) {
    R3Mesh surface;
    grid->GenerateIsoSurface(arguments.iso_level, &surface);
  }
  return 0;
}
