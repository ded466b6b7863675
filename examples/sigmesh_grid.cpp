// sigmesh-grid: writes the distance grid that sigmesh builds for a mesh to a grid file (a
// CCP4 map, say, which volume viewers open), or converts a grid file to another format.
//   sigmesh-grid input output [-distances] [-blur s] [-iso level meshfile] [sigmesh options]

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "examples/GridArguments.h"
#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DescriptorRun.h"
#include "tool/DistanceGrid.h"
#include "tool/OutputFile.h"
#include "tool/PointCloud.h"
#include "tool/Points.h"
#include "tool/Settings.h"

namespace {

// Chooses between the two paths in main. Only the text from the last dot counts, compared
// case-sensitively and as a prefix: ".map2" passes as ".map", while ".MAP" or a name without a dot
// is read as a mesh.
bool IsGridFile(const char* filename) {
  static const char* const kGridExtensions[] = {".grd", ".map", ".ccp4", ".mrc",
                                                ".phi", ".ins", ".dx"};
  const char* extension = strrchr(filename, '.');
  if (!extension) return false;
  for (const char* e : kGridExtensions)
    if (!strncmp(extension, e, strlen(e))) return true;
  return false;
}

// The distance grid of the mesh file, placed and sized by the sigmesh settings.
R3Grid* MeshDistanceGrid() {
  R3Mesh mesh;
  std::string message;
  if (!ReadRunInput(mesh_name, &mesh, &message)) {
    fputs(message.c_str(), stderr);
    return nullptr;
  }
  const DescriptorOptions options = SettingsOptions();
  if (!CheckRunMesh(mesh, mesh_name, &message)) {
    fputs(message.c_str(), stderr);
    return nullptr;
  }
  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> points(
      points_name ? ReadPoints(points_name)
                  : DefaultPoints(&mesh, options.has_center ? &options.center : nullptr),
      DeletePoints);
  if (!points) return nullptr;
  double radius = 0;
  if (!RunRadius(mesh, options, mesh_name, &radius, &message)) {
    fputs(message.c_str(), stderr);
    return nullptr;
  }
  return CreateGrid(&mesh, points.get(), radius, radius / options.nshells, options);
}

const OutputKind kGridOutput = {"grid file", "write", true};
const OutputKind kIsoSurfaceOutput = {"mesh file", "write", true};

// The outputs may replace no input, and not each other.
int CheckOutputs(const char* iso_name) {
  const std::vector<RunInput> inputs = {{IsGridFile(mesh_name) ? "grid" : "mesh", mesh_name},
                                        {"points", points_name}};
  if (!CheckOutputIsNoInput(shd_name, kGridOutput, inputs)) return 0;
  if (!iso_name) return 1;
  if (!CheckOutputIsNoInput(iso_name, kIsoSurfaceOutput, inputs)) return 0;
  struct stat grid, iso;
  bool same =
      !strcmp(shd_name, iso_name) || ((stat(shd_name, &grid) == 0) && (stat(iso_name, &iso) == 0) &&
                                      (grid.st_dev == iso.st_dev) && (grid.st_ino == iso.st_ino));
  if (same) {
    fprintf(stderr, "The mesh file %s is the grid file %s: refusing to write both to one file\n",
            iso_name, shd_name);
    return 0;
  }
  return 1;
}

// The writers name the temporary file they write; the user's name follows.
int WriteFailed(const OutputKind& kind, const char* path) {
  fprintf(stderr, "Unable to write %s %s\n", kind.noun, path);
  return 255;
}

}  // namespace

int main(int argc, char** argv) {
  GridArguments arguments;
  int status = ParseGridArguments(argc, argv, &arguments);
  if (status >= 0) return status;
  const bool distances = arguments.distances;
  const double blur = arguments.blur;
  const char* iso_name = arguments.iso_name;
  const double iso_level = arguments.iso_level;
  if (!CheckOutputs(iso_name)) return 1;

  // Opened first, so that an output that cannot be written is found before any work. One
  // output is open at a time: the surface's is tried and let go, and opened again at the end.
  AbandonOutputOnReturn abandon;
  if (iso_name) {
    if (!OpenNamedOutput(iso_name, kIsoSurfaceOutput)) return 255;
    AbandonOutput();
  }
  const char* grid_file = OpenNamedOutput(shd_name, kGridOutput);
  if (!grid_file) return 255;
  std::unique_ptr<R3Grid> grid;
  if (IsGridFile(mesh_name)) {
    grid.reset(new R3Grid());
    if (!grid->ReadFile(mesh_name)) return 255;
  } else {
    grid.reset(MeshDistanceGrid());
    if (!grid) return 255;
  }
  if (distances) {
    grid->Sqrt();
    grid->Multiply(grid->GridToWorldScaleFactor());
  }
  if (blur != 0 && !grid->Blur(blur)) return 255;
  // The surface is made before the grid replaces anything, so that a level without one
  // leaves both files as they were.
  R3Mesh surface;
  if (iso_name) {
    if (grid->GenerateIsoSurface(iso_level, &surface) < 0) return 255;
    if (surface.NFaces() == 0) {
      fprintf(stderr, "No surface at level %g\n", iso_level);
      return 255;
    }
  }
  if (!grid->WriteFile(grid_file)) return WriteFailed(kGridOutput, shd_name);
  if (!CommitOutputOrReport()) return 255;
  if (iso_name) {
    const char* surface_file = OpenNamedOutput(iso_name, kIsoSurfaceOutput);
    if (!surface_file) return 255;
    if (!surface.WriteFile(surface_file)) return WriteFailed(kIsoSurfaceOutput, iso_name);
    if (!CommitOutputOrReport()) return 255;
  }
  if (print_verbose) {
    RNInterval range = grid->Range();
    printf("Wrote %s: %d x %d x %d samples from %g to %g\n", shd_name, grid->XResolution(),
           grid->YResolution(), grid->ZResolution(), range.Min(), range.Max());
  }
  return 0;
}
