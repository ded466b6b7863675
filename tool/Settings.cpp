#include "tool/Settings.h"

#include <sched.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "tool/Descriptors.h"
#include "tool/Memory.h"

const char* mesh_name = nullptr;
const char* shd_name = nullptr;
const char* points_name = nullptr;
R3Point center_point(0.0, 0.0, 0.0);
int center_initialized = 0;
int write_header = 0;
int print_verbose = 0;
int print_debug = 0;
int max_grid_resolution = 512;
int nshells = 32;
int bandwidth = 16;
double world_radius_scale = 1.0;
double gedt_sigma = 2.8284271247461903;
int normalization_type = 0;
int descriptor_type = 0;
int nthreads = 0;

int RunThreads() {
  if (nthreads > 0) return nthreads;
  cpu_set_t set;
  int cores = (sched_getaffinity(0, sizeof(set), &set) == 0)
                  ? CPU_COUNT(&set)
                  : (int)std::thread::hardware_concurrency();
  return std::max(1, std::min(cores, kMaxThreads));
}

void ResetSettings() {
  mesh_name = nullptr;
  shd_name = nullptr;
  points_name = nullptr;
  center_point = R3Point(0.0, 0.0, 0.0);
  center_initialized = 0;
  write_header = 0;
  print_verbose = 0;
  print_debug = 0;
  max_grid_resolution = 512;
  nshells = 32;
  bandwidth = 16;
  world_radius_scale = 1.0;
  gedt_sigma = 2.8284271247461903;
  normalization_type = 0;
  descriptor_type = 0;
  nthreads = 0;
}

void PrintUsage(FILE* fp) {
  fprintf(
      fp,
      "Usage: sigmesh meshfile shdfile [options]\n"
      "Computes spherical-harmonic shape descriptors of a mesh (OFF, PLY, OBJ, RAY, STL,\n"
      "VRML, CATT or IFS) around query points and writes them to an SHD file.\n"
      "Options:\n"
      "  -points file          binary query points, 6 floats each (position, normal); default: one "
      "point\n"
      "  -center x y z         the one query point without -points; default: the mesh's "
      "area-weighted centroid\n"
      "  -scale s              world radius = 2.5 x mean centroid distance x s; default 1\n"
      "  -nshells n            number of concentric shells, at least 2; default 32\n"
      "  -bandwidth b          spherical harmonic bandwidth, 1 to 1024; default 16\n"
      "  -sigma s              Gaussian width of the distance field, in voxels; default 2.82843\n"
      "  -max_resolution n     largest distance-grid resolution along any axis, at least 2; "
      "default 512\n"
      "  -sig t                descriptor type: 0 per shell, 1 per degree, 2 moduli, 3 "
      "coefficients; default 0\n"
      "  -normalize n          0 none, 1 unit norm in double, 2 unit norm in single precision, 3 "
      "both; default 0\n"
      "  -header               write the run's parameters and the points before the descriptors; "
      "default off\n"
      "  -threads n            threads, at most 1024; default: every core the process may use\n"
      "  -v                    print the run's stages; default off\n"
      "  -debug                print every point's stages; default off\n"
      "  -h, --help            print this text\n");
}

// The radius scale and the Gaussian width in the arithmetic of a run, whatever the mesh:
// the spacing is the mesh's radius times 2.5 scale / nshells; the Gaussian's constants
// must be normal doubles, and its largest possible descriptor, whose squared values sum
// to at most 4 pi c^2 times the sum of the squared shell weights (Bessel's inequality
// for the transform), must fit single precision with the sum of its squares.
static int CheckScales() {
  double factor = 2.5 * world_radius_scale / nshells;
  if (!std::isnormal(factor)) {
    fprintf(stderr, "Invalid radius scale: %g (it makes the grid spacing 0 or infinite)\n",
            world_radius_scale);
    return 0;
  }
  const double c = 1.0 / pow(sqrt(RN_TWO_PI) * gedt_sigma, 3.0);
  const double q = gedt_sigma * (gedt_sigma * -2.0);
  if (!std::isnormal(c) || !std::isnormal(q)) {
    fprintf(stderr, "Invalid Gaussian width: %g (its Gaussian %s in double precision)\n",
            gedt_sigma, (std::fabs(c) > 1.0) ? "overflows" : "underflows");
    return 0;
  }
  // The sum over shells of (4 pi (s + 1/2)^2)^2 is a midpoint rule of a convex function,
  // so at most its integral.
  double weights = (4 * RN_PI) * (4 * RN_PI) * pow((double)nshells, 5.0) / 5;
  if (!(4 * RN_PI * c * c * weights < 0.5 * FLT_MAX)) {
    fprintf(stderr,
            "Descriptors of %d shells with Gaussian width %g would overflow single precision\n",
            nshells, gedt_sigma);
    return 0;
  }
  return 1;
}

// Values that make the run meaningless are refused before any work.
static int CheckSettings() {
  if ((descriptor_type < 0) || (descriptor_type > 3)) {
    fprintf(stderr, "Invalid descriptor type: %d (use 0, 1, 2 or 3)\n", descriptor_type);
    return 1;
  }
  if (nshells < 2) {
    fprintf(stderr, "Invalid number of shells: %d (use at least 2)\n", nshells);
    return 1;
  }
  if (!IsSupportedBandwidth(bandwidth)) {
    fprintf(stderr, "Unsupported bandwidth: %d (use 1 to 1024)\n", bandwidth);
    return 1;
  }
  if (max_grid_resolution < 2) {
    fprintf(stderr, "Invalid maximum resolution: %d (use at least 2)\n", max_grid_resolution);
    return 1;
  }
  if (!std::isfinite(gedt_sigma) || (gedt_sigma == 0.0)) {
    fprintf(stderr, "Invalid Gaussian width: %g (use a finite nonzero value)\n", gedt_sigma);
    return 1;
  }
  if (!std::isfinite(world_radius_scale) || (world_radius_scale <= 0.0)) {
    fprintf(stderr, "Invalid radius scale: %g (use a finite positive value)\n", world_radius_scale);
    return 1;
  }
  if (center_initialized && (!std::isfinite(center_point.X()) || !std::isfinite(center_point.Y()) ||
                             !std::isfinite(center_point.Z()))) {
    fprintf(stderr, "Invalid center: %g %g %g (use finite values)\n", center_point.X(),
            center_point.Y(), center_point.Z());
    return 1;
  }
  if (nthreads < 0) {
    fprintf(stderr, "Invalid number of threads: %d (use 0 for every core, or more)\n", nthreads);
    return 1;
  }
  if (nthreads > kMaxThreads) {
    fprintf(stderr, "Invalid number of threads: %d (use at most %d)\n", nthreads, kMaxThreads);
    return 1;
  }
  if ((long long)nshells * DescriptorValuesPerShell(descriptor_type, bandwidth) > INT_MAX) {
    fprintf(stderr, "Descriptor too long: %d shells of bandwidth %d\n", nshells, bandwidth);
    return 1;
  }
  // The spherical grid counts its samples in an int.
  if (4LL * bandwidth * bandwidth * nshells > INT_MAX) {
    fprintf(stderr, "Spherical grid too large: %d x %d x %d samples (at most %d)\n", 2 * bandwidth,
            2 * bandwidth, nshells, INT_MAX);
    return 1;
  }
  if (!CheckScales()) return 1;
  DescriptorParameters parameters = {nshells,
                                     bandwidth,
                                     1.0,
                                     gedt_sigma,
                                     static_cast<DescriptorType>(descriptor_type),
                                     static_cast<NormalizationType>(normalization_type),
                                     print_debug};
  double need = DescriptorThreadBytes(parameters);
  double budget = MemoryBudget();
  if (need > budget) {
    fprintf(stderr, "Not enough memory for one point: %d shells of bandwidth %d need %s, %s left\n",
            nshells, bandwidth, FormatBytes(need).c_str(), FormatBytes(budget).c_str());
    return 1;
  }
  return -1;
}

int ParseArgs(int argc, char** argv) {
  auto is_help = [](const char* arg) { return !strcmp(arg, "-h") || !strcmp(arg, "--help"); };
  if ((argc == 2) && is_help(argv[1])) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc < 3) {
    printf("Usage: sigmesh meshfile shdfile [-points pointsfile] [-v]\n");
    return 0;
  }

  // Options take their values whatever they look like (negative numbers included);
  // an option without all of its values is refused instead of reading past argv.
  auto need = [&](int i, int count) {
    if (i + count < argc) return 1;
    fprintf(stderr, "Missing value for program argument: %s\n", argv[i]);
    return 0;
  };
  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (arg[0] == '-') {
      if (is_help(arg)) {
        PrintUsage(stdout);
        return 0;
      } else if (!strcmp(arg, "-v"))
        print_verbose = 1;
      else if (!strcmp(arg, "-debug"))
        print_debug = 1;
      else if (!strcmp(arg, "-header"))
        write_header = 1;
      else if (!strcmp(arg, "-points")) {
        if (!need(i, 1)) return 1;
        points_name = argv[++i];
      } else if (!strcmp(arg, "-max_resolution")) {
        if (!need(i, 1)) return 1;
        max_grid_resolution = (int)strtol(argv[++i], nullptr, 10);
      } else if (!strcmp(arg, "-nshells")) {
        if (!need(i, 1)) return 1;
        nshells = (int)strtol(argv[++i], nullptr, 10);
      } else if (!strcmp(arg, "-bandwidth")) {
        if (!need(i, 1)) return 1;
        bandwidth = (int)strtol(argv[++i], nullptr, 10);
      } else if (!strcmp(arg, "-scale")) {
        if (!need(i, 1)) return 1;
        world_radius_scale = strtod(argv[++i], nullptr);
      } else if (!strcmp(arg, "-sigma")) {
        if (!need(i, 1)) return 1;
        gedt_sigma = strtod(argv[++i], nullptr);
      } else if (!strcmp(arg, "-normalize")) {
        if (!need(i, 1)) return 1;
        normalization_type = (int)strtol(argv[++i], nullptr, 10);
      } else if (!strcmp(arg, "-sig")) {
        if (!need(i, 1)) return 1;
        descriptor_type = (int)strtol(argv[++i], nullptr, 10);
      } else if (!strcmp(arg, "-threads")) {
        if (!need(i, 1)) return 1;
        nthreads = (int)strtol(argv[++i], nullptr, 10);
      } else if (!strcmp(arg, "-center")) {
        if (!need(i, 3)) return 1;
        double x = strtod(argv[++i], nullptr);
        double y = strtod(argv[++i], nullptr);
        double z = strtod(argv[++i], nullptr);
        center_point = R3Point(x, y, z);
        center_initialized = 1;
      } else {
        fprintf(stderr, "Invalid program argument: %s", arg);
        return 1;
      }
    } else {
      if (!mesh_name)
        mesh_name = arg;
      else if (!shd_name)
        shd_name = arg;
      else {
        fprintf(stderr, "Invalid program argument: %s", arg);
        return 1;
      }
    }
  }

  if (!mesh_name) {
    fprintf(stderr, "You did not specify a mesh file.\n");
    return 255;
  }
  if (!shd_name) {
    fprintf(stderr, "You did not specify a signature file.\n");
    return 255;
  }
  return CheckSettings();
}
