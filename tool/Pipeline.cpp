#include "tool/Pipeline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"
#include "tool/Settings.h"
#include "tool/ShdFile.h"

int RunSigmesh(int argc, char** argv) {
  int status = ParseArgs(argc, argv);
  if (status >= 0) return status;

  RNTime timer;
  timer.Start();
  std::unique_ptr<R3Mesh> owned_mesh(new R3Mesh());
  R3Mesh* mesh = owned_mesh.get();
  if (!mesh->ReadFile(mesh_name)) {
    // Readers fail without a word on a readable file that yields no triangle (an empty
    // file, say); files they cannot open or read they report themselves.
    struct stat info;
    if ((mesh->NFaces() == 0) && (stat(mesh_name, &info) == 0) && S_ISREG(info.st_mode) &&
        (access(mesh_name, R_OK) == 0)) {
      fprintf(stderr, "Mesh has no faces: %s\n", mesh_name);
    }
    return 255;
  }
  if (print_verbose) {
    printf("Read mesh ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  # Faces = %d\n", mesh->NFaces());
    printf("  # Edges = %d\n", mesh->NEdges());
    printf("  # Vertices = %d\n", mesh->NVertices());
    fflush(stdout);
  }

  // Both area-weighted means divide by the total area.
  double area = 0.0;
  MeshCentroid(mesh, &area);
  if (mesh->NFaces() == 0) {
    fprintf(stderr, "Mesh has no faces: %s\n", mesh_name);
    return 255;
  }
  if (!(area > 0.0) || !std::isfinite(area)) {
    fprintf(stderr, "Mesh has no surface area: %s\n", mesh_name);
    return 255;
  }

  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> owned_points(nullptr, DeletePoints);
  if (points_name) {
    timer.Start();
    owned_points.reset(ReadPoints(points_name));
    if (!owned_points) return 255;
    if (print_verbose) {
      printf("Read point file: %s ...\n", points_name);
      printf("  Time = %.2f seconds\n", timer.Elapsed());
      printf("  # Points = %d\n", owned_points->NEntries());
      fflush(stdout);
    }
  } else {
    owned_points.reset(DefaultPoints(mesh, center_initialized ? &center_point : nullptr));
    if (!owned_points) return 255;
  }
  const RNArray<Point*>* points = owned_points.get();

  double radius = WorldRadius(mesh, world_radius_scale);
  double spacing = radius / (double)nshells;
  if (!(radius > 0.0) || !std::isfinite(radius)) {
    fprintf(stderr, "Mesh has no extent: %s\n", mesh_name);
    return 255;
  }

  std::unique_ptr<R3Grid> grid(CreateGrid(mesh, points, radius, spacing, max_grid_resolution));
  if (!grid) return 255;

  int written = WriteDescriptors(grid.get(), points, write_header, nshells, bandwidth, radius,
                                 gedt_sigma, shd_name);
  if (written == 0) return 255;
  return 0;
}
