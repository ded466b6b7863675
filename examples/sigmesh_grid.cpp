// sigmesh_grid: writes the distance grid that sigmesh builds for a mesh to a grid file (a
// CCP4 map, say, which volume viewers open), or converts a grid file to another format.
//   sigmesh_grid input output [-distances] [-blur s] [-iso level meshfile] [sigmesh options]

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DescriptorRun.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"
#include "tool/Settings.h"

namespace {

void PrintGridUsage(FILE* fp) {
  fprintf(fp,
          "Usage: sigmesh_grid input output [options]\n"
          "With a mesh as input (OFF, PLY, OBJ, RAY, STL, VRML, CATT or IFS), writes the grid of\n"
          "squared distances to the surface, in voxels, that sigmesh builds for it; with a grid\n"
          "file as input (.grd, .map, .ccp4, .mrc, .phi, .ins, .dx), converts it. The output\n"
          "format follows the extension: .map, .ccp4 or .mrc (CCP4 map), .grd, .dx, .pdb.\n"
          "Options:\n"
          "  -distances            write distances in world units instead of squared voxels\n"
          "  -blur s               smooth the grid with a Gaussian of s voxels\n"
          "  -iso level meshfile   also write the iso-surface at level (after the options\n"
          "                        above) as a mesh in world coordinates\n"
          "  -points, -center, -scale, -nshells, -max_resolution, -threads, -v\n"
          "                        place and size the grid as they do for sigmesh\n"
          "  -h, --help            print this text\n");
}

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
  if (!ReadRunMesh(&mesh, mesh_name, &message)) {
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

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
      PrintGridUsage(stdout);
      return 0;
    }
  }
  // Takes this program's own options out; the rest are sigmesh's and parsed as sigmesh does.
  bool distances = false;
  double blur = 0;
  const char* iso_name = nullptr;
  double iso_level = 0;
  std::vector<char*> args = {argv[0]};
  for (int i = 1; i < argc; i++) {
    int values = !strcmp(argv[i], "-blur") ? 1 : !strcmp(argv[i], "-iso") ? 2 : 0;
    if (i + values >= argc) {
      fprintf(stderr, "Missing value for program argument: %s\n", argv[i]);
      return 1;
    }
    char* end = nullptr;
    if (!strcmp(argv[i], "-distances")) {
      distances = true;
    } else if (values == 1) {
      blur = strtod(argv[++i], &end);
    } else if (values == 2) {
      iso_level = strtod(argv[++i], &end);
      iso_name = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
    if (end && (*end != '\0' || !std::isfinite(values == 1 ? blur : iso_level))) {
      fprintf(stderr, "Invalid value for program argument: %s\n", argv[i - values + 1]);
      return 1;
    }
  }
  if (args.size() < 3) {
    PrintGridUsage(stderr);
    return 1;
  }
  args.push_back(nullptr);
  int status = ParseArgs((int)args.size() - 1, args.data());
  if (status >= 0) return status;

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
  if (!grid->WriteFile(shd_name)) return 255;
  if (iso_name) {
    R3Mesh surface;
    if (grid->GenerateIsoSurface(iso_level, &surface) < 0) return 255;
    if (surface.NFaces() == 0) {
      fprintf(stderr, "No surface at level %g\n", iso_level);
      return 255;
    }
    if (!surface.WriteFile(iso_name)) return 255;
  }
  if (print_verbose) {
    RNInterval range = grid->Range();
    printf("Wrote %s: %d x %d x %d samples from %g to %g\n", shd_name, grid->XResolution(),
           grid->YResolution(), grid->ZResolution(), range.Min(), range.Max());
  }
  return 0;
}
