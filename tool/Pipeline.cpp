#include "tool/Pipeline.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DescriptorRun.h"
#include "tool/DistanceGrid.h"
#include "tool/Messages.h"
#include "tool/OutputFile.h"
#include "tool/PointCloud.h"
#include "tool/Points.h"
#include "tool/Settings.h"
#include "tool/ShdFile.h"

void ExitRun(int status, const std::string& message) {
  if (!message.empty()) fputs(message.c_str(), stderr);
  AbandonOutput();
  fflush(stdout);
  fflush(stderr);
  _exit(status);
}

// A library that ends the process with exit() in the middle of a run (the Fourier library
// does when its planner runs out of memory) still leaves no temporary file, and the run
// ends as a failure.
static void ExitDuringRun() {
  if (OutputIsOpen()) ExitRun(255);
}

// The run's mesh, left to the system at exit. A variable of external linkage keeps the store
// (a function's unused static is optimized away) and so the mesh reachable for leak checks.
R3Mesh* run_mesh_kept_until_exit = nullptr;

static int RunPipeline(int argc, char** argv) {
  int status = ParseArgs(argc, argv);
  if (status == 0) return 0;
  if (status > 0) ExitRun(status);
  // The program's entry is the one reader of the settings.
  const DescriptorOptions options = SettingsOptions();

  // Nothing is opened for writing before the inputs are known to be safe from it; the
  // output is then created first, so that an unwritable path is found before any work.
  if (!CheckOutputIsNoInput(shd_name, mesh_name, points_name)) ExitRun(1);
  if (points_name && !CheckPointsFile(points_name, nullptr)) ExitRun(255);
  if (!OpenOutput(shd_name)) ExitRun(255);

  RNTime timer;
  timer.Start();
  std::unique_ptr<R3Mesh> owned_mesh(new R3Mesh());
  R3Mesh* mesh = owned_mesh.get();
  std::string message;
  if (!ReadRunInput(mesh_name, mesh, &message)) ExitRun(255, message);
  if (options.verbose && IsPointCloud(*mesh)) {
    printf("Read point cloud ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  # Points = %d\n", mesh->NVertices());
    fflush(stdout);
  } else if (options.verbose) {
    printf("Read mesh ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  # Faces = %d\n", mesh->NFaces());
    printf("  # Edges = %d\n", mesh->NEdges());
    printf("  # Vertices = %d\n", mesh->NVertices());
    fflush(stdout);
  }
  if (!CheckRunMesh(*mesh, mesh_name, &message)) ExitRun(255, message);

  std::unique_ptr<RNArray<Point*>, void (*)(RNArray<Point*>*)> owned_points(nullptr, DeletePoints);
  if (points_name) {
    timer.Start();
    owned_points.reset(ReadPoints(points_name));
    if (!owned_points) ExitRun(255);
    if (options.verbose) {
      printf("Read point file: %s ...\n", points_name);
      printf("  Time = %.2f seconds\n", timer.Elapsed());
      printf("  # Points = %d\n", owned_points->NEntries());
      fflush(stdout);
    }
  } else {
    owned_points.reset(DefaultPoints(mesh, options.has_center ? &options.center : nullptr));
    if (!owned_points) ExitRun(255);
  }
  const RNArray<Point*>* points = owned_points.get();
  if (options.write_header && !CheckHeaderPoints(points)) ExitRun(255);

  double radius = 0;
  if (!RunRadius(*mesh, options, mesh_name, &radius, &message)) ExitRun(255, message);
  std::string warning;
  if (!CheckRunPoints(*mesh, *points, radius, options, points_name, &warning, &message)) {
    ExitRun(255, message);
  }
  if (options.mesh_grid &&
      !CheckPointsInGrid(*points, RunPointsBox(*mesh, *points, radius, options), true, &message)) {
    ExitRun(255, message);
  }
  double spacing = radius / (double)options.nshells;

  std::unique_ptr<R3Grid> grid(CreateGrid(mesh, points, radius, spacing, options));
  if (!grid) ExitRun(255);
  fputs(warning.c_str(), stderr);

  if (!WriteDescriptors(grid.get(), points, radius, options, shd_name)) ExitRun(255);
  // The process ends with the run, and the system takes the mesh back at once: deleting it
  // record by record would cost about as much as reading it did.
  run_mesh_kept_until_exit = owned_mesh.release();
  return 0;
}

int RunSigmesh(int argc, char** argv) {
  static const bool guarded = (atexit(ExitDuringRun) == 0);
  (void)guarded;
  try {
    return RunPipeline(argc, argv);
  } catch (...) {
    ExitRun(255, CurrentExceptionMessage());
  }
}
