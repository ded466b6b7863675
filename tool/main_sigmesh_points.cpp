// sigmesh-points: writes a points file for sigmesh -points, of points drawn uniformly by
// area from a mesh's surface or of the mesh's vertices, each with its normal.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "mesh/R3Mesh.h"
#include "tool/ArgumentValues.h"
#include "tool/OutputFile.h"
#include "tool/PointCloud.h"
#include "tool/SurfacePoints.h"
#include "tool/Version.h"

namespace {

struct PointsOptions {
  const char* mesh_name = nullptr;
  const char* points_name = nullptr;
  int count = 1000;
  int count_given = 0;
  int vertices = 0;
  uint64_t seed = 0;
};

void PrintUsage(FILE* fp) {
  fprintf(fp,
          "Usage: sigmesh-points meshfile pointsfile [-count n | -vertices] [-seed s]\n"
          "Writes a points file for sigmesh -points: records of six binary32 values (position,\n"
          "normal), of points drawn uniformly by area from the mesh's surface with the normals "
          "of\n"
          "their faces, or of the mesh's vertices with their normals.\n"
          "Options:\n"
          "  -count n              number of points drawn from the surface; default 1000\n"
          "  -vertices             the mesh's vertices, each position once (a cloud's points,\n"
          "                        all of them), instead of drawn points\n"
          "  -seed s               seed of the drawing, 0 or more; the same seed gives the same "
          "points; default 0\n"
          "  -h, --help            print this text\n"
          "  --version             print the program's version\n");
}

// Returns -1 when the run should go on, otherwise the exit status (the message printed).
int ParseArgs(int argc, char** argv, PointsOptions* options) {
  auto is_help = [](const char* arg) { return !strcmp(arg, "-h") || !strcmp(arg, "--help"); };
  if ((argc == 2) && is_help(argv[1])) {
    PrintUsage(stdout);
    return 0;
  }
  if ((argc == 2) && !strcmp(argv[1], "--version")) {
    PrintVersion("sigmesh-points");
    return 0;
  }
  if (argc < 3) {
    printf("Usage: sigmesh-points meshfile pointsfile [-count n | -vertices] [-seed s]\n");
    return 0;
  }
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] == '-') {
      int has_value = i + 1 < argc;
      if (is_help(arg)) {
        PrintUsage(stdout);
        return 0;
      } else if (!strcmp(arg, "--version")) {
        PrintVersion("sigmesh-points");
        return 0;
      } else if (!strcmp(arg, "-vertices")) {
        options->vertices = 1;
      } else if (!strcmp(arg, "-count") || !strcmp(arg, "-seed")) {
        if (!has_value) {
          fprintf(stderr, "Missing value for program argument: %s\n", arg);
          return 1;
        }
        const char* text = argv[++i];
        bool in_range = false;
        if (!strcmp(arg, "-count")) {
          long count = 0;
          if (!ParseWholeNumber(arg, text, &count, &in_range)) return 1;
          if (!in_range || (count < 1) || (count > INT_MAX)) {
            fprintf(stderr, "Invalid number of points: %s (use 1 to %d)\n", text, INT_MAX);
            return 1;
          }
          options->count = (int)count;
          options->count_given = 1;
        } else {
          unsigned long long seed = 0;
          if (!ParseWholeNumber(arg, text, &seed, &in_range)) return 1;
          if (!in_range) {
            fprintf(stderr, "Invalid seed: %s (use 0 to %llu)\n", text, ULLONG_MAX);
            return 1;
          }
          options->seed = seed;
        }
      } else {
        fprintf(stderr, "Invalid program argument: %s\n", arg);
        return 1;
      }
    } else if (!options->mesh_name) {
      options->mesh_name = arg;
    } else if (!options->points_name) {
      options->points_name = arg;
    } else {
      fprintf(stderr, "Invalid program argument: %s\n", arg);
      return 1;
    }
  }
  if (!options->mesh_name) {
    fprintf(stderr, "You did not specify a mesh file.\n");
    return 255;
  }
  if (!options->points_name) {
    fprintf(stderr, "You did not specify a points file.\n");
    return 255;
  }
  if (options->vertices && options->count_given) {
    fprintf(stderr, "Use either -count or -vertices, not both\n");
    return 1;
  }
  return -1;
}

// The points file would hold infinities where a coordinate does not fit a binary32.
int CheckVertices(const R3Mesh& mesh, const char* mesh_name) {
  for (int k = 0; k < mesh.NVertices(); k++) {
    const R3Point& p = mesh.VertexPosition(mesh.Vertex(k));
    if (!std::isfinite((float)p.X()) || !std::isfinite((float)p.Y()) ||
        !std::isfinite((float)p.Z())) {
      fprintf(stderr, "Vertex %d of mesh %s is not finite\n", k, mesh_name);
      return 0;
    }
  }
  return 1;
}

int RunPoints(int argc, char** argv) {
  PointsOptions options;
  int status = ParseArgs(argc, argv, &options);
  if (status >= 0) return status;
  if (!CheckOutputIsNoInput(options.points_name, kPointsOutput, {{"mesh", options.mesh_name}}))
    return 1;
  // Opened first, so that an output that cannot be written is found before any work.
  AbandonOutputOnReturn abandon;
  if (!OpenOutput(options.points_name, kPointsOutput)) return 255;

  std::unique_ptr<R3Mesh> owned_mesh(new R3Mesh());
  R3Mesh& mesh = *owned_mesh;
  std::string message;
  if (!ReadRunInput(options.mesh_name, &mesh, &message)) {
    fputs(message.c_str(), stderr);
    return 255;
  }
  if (!CheckVertices(mesh, options.mesh_name)) return 255;

  int written = 0;
  if (options.vertices) {
    // Each position once: an STL file repeats the corners of every facet, whose copies would
    // be points of one normal each instead of one point of the normal of all their faces. A
    // cloud's points are written as they are, every one with its own normal.
    if (!IsPointCloud(mesh)) mesh.MergeCoincidentVertices(0);
    written = WritePointsFile(options.points_name, mesh.NVertices(),
                              [&](int k) { return VertexPoint(mesh, k); });
  } else if (IsPointCloud(mesh)) {
    fprintf(stderr, "Point cloud %s has no surface to sample: use -vertices for its points\n",
            options.mesh_name);
    return 255;
  } else {
    SurfaceSampler sampler(mesh, options.seed);
    if (!sampler.CanSample()) {
      fprintf(stderr, "Mesh has no surface area: %s\n", options.mesh_name);
      return 255;
    }
    written =
        WritePointsFile(options.points_name, options.count, [&](int) { return sampler.Next(); });
  }
  return written ? 0 : 255;
}

}  // namespace

int main(int argc, char** argv) {
  // Allocations of the C++ library (the sampler's table of areas) throw; they end the run as
  // a reported failure.
  try {
    return RunPoints(argc, argv);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "Unable to allocate memory\n");
    return 255;
  }
}
