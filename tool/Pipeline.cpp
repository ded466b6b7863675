#include "tool/Pipeline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <system_error>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DistanceGrid.h"
#include "tool/OutputFile.h"
#include "tool/Points.h"
#include "tool/Settings.h"
#include "tool/ShdFile.h"

// Refuses, with a message, a mesh whose coordinates the run cannot compute with: its
// largest coordinate and, unless it is flat, its extent must be world lengths.
static int CheckMeshCoordinates(R3Mesh* mesh) {
  double magnitude = 0, extent = 0;
  if (mesh->NVertices() > 0) {
    R3Point low = mesh->VertexPosition(mesh->Vertex(0)), high = low;
    for (int i = 1; i < mesh->NVertices(); i++) {
      const R3Point& p = mesh->VertexPosition(mesh->Vertex(i));
      for (int dim = 0; dim < 3; dim++) {
        low[dim] = std::min(low[dim], p[dim]);
        high[dim] = std::max(high[dim], p[dim]);
      }
    }
    for (int dim = 0; dim < 3; dim++) {
      magnitude = std::max({magnitude, std::fabs(low[dim]), std::fabs(high[dim])});
      extent = std::max(extent, high[dim] - low[dim]);
    }
  }
  if ((magnitude <= kMaxWorldLength) && ((extent == 0) || (extent >= kMinWorldLength))) return 1;
  fprintf(stderr,
          "Mesh coordinates out of range: %s spans %g with coordinates up to %g (use extents "
          "from %g and coordinates up to %g)\n",
          mesh_name, extent, magnitude, kMinWorldLength, kMaxWorldLength);
  return 0;
}

static int RunPipeline(int argc, char** argv) {
  int status = ParseArgs(argc, argv);
  if (status >= 0) return status;

  // Nothing is opened for writing before the inputs are known to be safe from it; the
  // output is then created first, so that an unwritable path is found before any work.
  if (!CheckOutputIsNoInput(shd_name, mesh_name, points_name)) return 1;
  if (points_name && !CheckPointsFile(points_name, nullptr)) return 255;
  if (!OpenOutput(shd_name)) return 255;

  RNTime timer;
  timer.Start();
  std::unique_ptr<R3Mesh> owned_mesh(new R3Mesh());
  R3Mesh* mesh = owned_mesh.get();
  if (!mesh->ReadFile(mesh_name)) {
    // Readers fail without a word on a readable file that yields no triangle (an empty
    // file, say); files they cannot open or read, or memory they cannot get, they report
    // themselves.
    struct stat info;
    if ((mesh->NFaces() == 0) && !mesh->AllocationFailed() && (stat(mesh_name, &info) == 0) &&
        S_ISREG(info.st_mode) && (access(mesh_name, R_OK) == 0)) {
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

  if (!CheckMeshCoordinates(mesh)) return 255;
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
  if (write_header && !CheckHeaderPoints(points)) return 255;

  double radius = WorldRadius(mesh, world_radius_scale);
  double spacing = radius / (double)nshells;
  if (!(radius > 0.0) || !std::isfinite(radius)) {
    fprintf(stderr, "Mesh has no extent: %s\n", mesh_name);
    return 255;
  }

  DescriptorOptions grid_options;
  grid_options.max_resolution = max_grid_resolution;
  grid_options.threads = nthreads;
  grid_options.verbose = print_verbose;
  std::unique_ptr<R3Grid> grid(CreateGrid(mesh, points, radius, spacing, grid_options));
  if (!grid) ExitRun(255);

  int written = WriteDescriptors(grid.get(), points, write_header, nshells, bandwidth, radius,
                                 gedt_sigma, shd_name);
  if (written == 0) return 255;
  return 0;
}

int RunSigmesh(int argc, char** argv) {
  int status = 255;
  // Exceptions of the C++ library (allocations, threads) end the run as reported failures.
  try {
    status = RunPipeline(argc, argv);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "Unable to allocate memory\n");
  } catch (const std::system_error& error) {
    fprintf(stderr, "System error: %s\n", error.what());
  } catch (const std::exception& error) {
    fprintf(stderr, "Unexpected error: %s\n", error.what());
  } catch (...) {
    fprintf(stderr, "Unexpected error\n");
  }
  if (status != 0) AbandonOutput();
  return status;
}
