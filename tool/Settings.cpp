/*
 * Turns the command line of sigmesh into one set of run options. The settings live in globals that
 * start at the defaults of DescriptorOptions; ParseArgs finds each option in small tables of name
 * and address and writes through the address, and SettingsOptions gathers the globals into the
 * struct that is checked and can be handed on. Since the globals outlast a parse, ResetSettings
 * has to run before a second command line is parsed in the same process. The help text takes its
 * defaults from the same struct, so a default changed there shows up in the help too.
 */
#include "tool/Settings.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "spherical/SphericalTransform.h"
#include "tool/ArgumentValues.h"
#include "tool/Messages.h"
#include "tool/Version.h"

// Null means not given, which is how ParseArgs tells the first bare argument from the second. The
// names point into argv and are not copied, so argv must outlive their use.
const char* mesh_name = nullptr;
const char* shd_name = nullptr;
const char* points_name = nullptr;
R3Point center_point = DescriptorOptions().center;
int center_initialized = DescriptorOptions().has_center;
int write_header = DescriptorOptions().write_header;
int print_verbose = DescriptorOptions().verbose;
int print_debug = DescriptorOptions().debug;
int max_grid_resolution = DescriptorOptions().max_resolution;
int nshells = DescriptorOptions().nshells;
int bandwidth = DescriptorOptions().bandwidth;
double world_radius_scale = DescriptorOptions().radius_scale;
double world_radius = DescriptorOptions().radius;
// Set only by -radius. It tells a radius of 0 that was typed, which is refused, from the default
// 0, which has the radius derived from the mesh. It has no field in DescriptorOptions, so that
// check must be made in ParseArgs.
int radius_initialized = 0;
int mesh_grid = DescriptorOptions().mesh_grid;
double gedt_sigma = DescriptorOptions().sigma;
int normalization_type = DescriptorOptions().normalization;
int descriptor_type = DescriptorOptions().descriptor_type;
int nthreads = DescriptorOptions().threads;

// The casts do not check the range: a -sig or -normalize number reaches CheckDescriptorOptions
// just as it was typed. A new setting has to be added here, in ResetSettings, in an option table
// and in OptionsHelp.
DescriptorOptions SettingsOptions() {
  DescriptorOptions options;
  options.descriptor_type = static_cast<DescriptorType>(descriptor_type);
  options.normalization = static_cast<NormalizationType>(normalization_type);
  options.nshells = nshells;
  options.bandwidth = bandwidth;
  options.sigma = gedt_sigma;
  options.radius_scale = world_radius_scale;
  options.radius = world_radius;
  options.mesh_grid = mesh_grid;
  options.max_resolution = max_grid_resolution;
  options.has_center = center_initialized;
  options.center = center_point;
  options.write_header = write_header;
  options.threads = nthreads;
  options.verbose = print_verbose;
  options.debug = print_debug;
  return options;
}

// Without this, names kept from an earlier parse would make the next mesh file look like a surplus
// argument, and flags would stay on, as no option turns one off.
void ResetSettings() {
  const DescriptorOptions defaults;
  mesh_name = nullptr;
  shd_name = nullptr;
  points_name = nullptr;
  center_point = defaults.center;
  center_initialized = defaults.has_center;
  write_header = defaults.write_header;
  print_verbose = defaults.verbose;
  print_debug = defaults.debug;
  max_grid_resolution = defaults.max_resolution;
  nshells = defaults.nshells;
  bandwidth = defaults.bandwidth;
  world_radius_scale = defaults.radius_scale;
  world_radius = defaults.radius;
  radius_initialized = 0;
  mesh_grid = defaults.mesh_grid;
  gedt_sigma = defaults.sigma;
  normalization_type = defaults.normalization;
  descriptor_type = defaults.descriptor_type;
  nthreads = defaults.threads;
}

static std::string OnOff(bool on) { return on ? "on" : "off"; }

// Reads a fresh DescriptorOptions rather than the globals, because options ahead of -h have
// already changed those: "-nshells 5 -h" must still show the true default. An empty last field
// means that PrintUsage adds no "; default" part, either because there is none or because the text
// already tells it.
std::vector<OptionHelp> OptionsHelp() {
  const DescriptorOptions defaults;
  return {
      {"-points file", "binary query points, 6 floats each (position, normal); default: one point",
       ""},
      {"-center x y z",
       "the one query point without -points; default: the mesh's area-weighted centroid", ""},
      {"-radius r", "world radius in mesh units; default: 2.5 x mean centroid distance", ""},
      {"-scale s", "factor on the world radius", Format("%g", defaults.radius_scale)},
      {"-nshells n", "number of concentric shells, at least 2", Format("%d", defaults.nshells)},
      {"-bandwidth b", Format("spherical harmonic bandwidth, 1 to %d", kMaxTransformBandwidth),
       Format("%d", defaults.bandwidth)},
      {"-sigma s", "Gaussian width of the distance field, in voxels", Format("%g", defaults.sigma)},
      {"-max_resolution n", "largest distance-grid resolution along any axis, at least 2",
       Format("%d", defaults.max_resolution)},
      {"-mesh_grid", "grid around the mesh: descriptors do not depend on the other points",
       OnOff(defaults.mesh_grid)},
      {"-sig t", "descriptor type: 0 per shell, 1 per degree, 2 moduli, 3 coefficients",
       Format("%d", (int)defaults.descriptor_type)},
      {"-normalize n", "0 none, 1 unit norm in double, 2 unit norm in single precision, 3 both",
       Format("%d", (int)defaults.normalization)},
      {"-header", "write the run's parameters and the points before the descriptors",
       OnOff(defaults.write_header)},
      {"-threads n",
       Format("threads, at most %d%s", kMaxThreads,
              defaults.threads ? "" : "; default: every core the process may use"),
       defaults.threads ? Format("%d", defaults.threads) : ""},
      {"-v", "print the run's stages", OnOff(defaults.verbose)},
      {"-debug", "print every point's stages", OnOff(defaults.debug)},
      {"-h, --help", "print this text", ""},
      {"--version", "print the program's version", ""},
  };
}

void PrintUsage(FILE* fp) {
  fprintf(fp,
          "Usage: sigmesh meshfile shdfile [options]\n"
          "Computes spherical-harmonic shape descriptors of a mesh (OFF, PLY, OBJ, RAY, STL,\n"
          "VRML, CATT or IFS) around query points and writes them to an SHD file. A point\n"
          "cloud is described too: .xyz or .pts text (x y z or x y z nx ny nz per line) or\n"
          "an OFF, PLY or OBJ file of vertices without faces.\n"
          "Options:\n");
  for (const OptionHelp& option : OptionsHelp()) {
    fprintf(fp, "  %-22s%s", option.usage, option.text.c_str());
    if (!option.default_value.empty()) fprintf(fp, "; default %s", option.default_value.c_str());
    fprintf(fp, "\n");
  }
  // For example, with S = 2 shells and bandwidth B = 4, N is 2, 8, 32 or 64 for -sig 0, 1, 2 or 3.
  fprintf(
      fp,
      "Output (little-endian): with -header, 76 bytes (magic 0xFAC6804F, points, type, radius,\n"
      "  scale, shells, bandwidth, sigma, 32 zero bytes) and 6 floats per point (position, "
      "normal);\n"
      "  then per point, in order, int32 N and N float32: N = S, S*B, S*B*B, 2*S*B*B for -sig "
      "0-3.\n"
      "Exit status: 0 success; 1 invalid argument (found before any work); 255 any other\n"
      "failure, with its message on standard error.\n");
}

namespace {

// The options of the command line that set one setting each.
template <typename T>
struct Option {
  const char* name;
  T* value;
};
const Option<int> kFlags[] = {{"-v", &print_verbose},
                              {"-debug", &print_debug},
                              {"-header", &write_header},
                              {"-mesh_grid", &mesh_grid}};
// Only the number's form is handled while parsing; whether the values make sense is decided once
// all options are in.
const Option<int> kIntegers[] = {{"-max_resolution", &max_grid_resolution},
                                 {"-nshells", &nshells},
                                 {"-bandwidth", &bandwidth},
                                 {"-normalize", &normalization_type},
                                 {"-sig", &descriptor_type},
                                 {"-threads", &nthreads}};
const Option<double> kReals[] = {
    {"-scale", &world_radius_scale}, {"-sigma", &gedt_sigma}, {"-radius", &world_radius}};

// The setting of the option named arg exactly, or null.
template <typename T, size_t N>
T* Find(const Option<T> (&options)[N], const char* arg) {
  // The whole name must match, so -sig is never taken for the start of -sigma.
  for (const Option<T>& option : options) {
    if (!strcmp(option.name, arg)) return option.value;
  }
  return nullptr;
}

}  // namespace

// Returns -1 when the run can go on. Otherwise the value is an exit status as listed in the usage
// text: 0 after help, version or the short usage line, 1 for an invalid argument, 255 for a
// missing file name. Settings read before a failure stay changed.
int ParseArgs(int argc, char** argv) {
  auto is_help = [](const char* arg) { return !strcmp(arg, "-h") || !strcmp(arg, "--help"); };
  // Has to come before the argc test below, which would answer a lone -h with the short usage
  // line.
  if ((argc == 2) && is_help(argv[1])) {
    PrintUsage(stdout);
    return 0;
  }
  if ((argc == 2) && !strcmp(argv[1], "--version")) {
    PrintVersion("sigmesh");
    return 0;
  }
  if (argc < 3) {
    printf("Usage: sigmesh meshfile shdfile [-points pointsfile] [-v]\n");
    return 0;
  }

  // Options take their values whatever they look like (negative numbers included); an
  // option without all of its values is refused instead of reading past argv.
  int i = 1;
  auto value = [&](int count) {
    // The last value sits at i + count, which must be below argc. With argc 6 and -center at index
    // 3, 3 + 3 is not below 6, so the option is refused. Call it before i moves, as the message
    // names argv[i].
    if (i + count < argc) return 1;
    fprintf(stderr, "Missing value for program argument: %s\n", argv[i]);
    return 0;
  };
  for (; i < argc; i++) {
    const char* arg = argv[i];
    // Names may stand before, between or after the options, but a file name that starts with '-'
    // is taken for an option.
    if (arg[0] != '-') {
      if (!mesh_name)
        mesh_name = arg;
      else if (!shd_name)
        shd_name = arg;
      else {
        fprintf(stderr, "Invalid program argument: %s\n", arg);
        return 1;
      }
    } else if (is_help(arg)) {
      PrintUsage(stdout);
      return 0;
    } else if (!strcmp(arg, "--version")) {
      PrintVersion("sigmesh");
      return 0;
    } else if (int* flag = Find(kFlags, arg)) {
      *flag = 1;
    } else if (int* integer = Find(kIntegers, arg)) {
      if (!value(1) || !ParseInteger(arg, argv[i + 1], integer)) return 1;
      i++;
    } else if (double* real = Find(kReals, arg)) {
      if (!value(1) || !ParseReal(arg, argv[i + 1], real)) return 1;
      // The address tells which real option matched.
      if (real == &world_radius) radius_initialized = 1;
      i++;
    } else if (!strcmp(arg, "-points")) {
      if (!value(1)) return 1;
      points_name = argv[++i];
    } else if (!strcmp(arg, "-center")) {
      if (!value(3)) return 1;
      double xyz[3];
      // Leaves i on the third value, so the loop's own step moves to the next argument.
      for (double& c : xyz) {
        if (!ParseReal(arg, argv[++i], &c)) return 1;
      }
      center_point = R3Point(xyz[0], xyz[1], xyz[2]);
      center_initialized = 1;
    } else {
      fprintf(stderr, "Invalid program argument: %s\n", arg);
      return 1;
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
  // Values that make the run meaningless are refused before any work. A radius given must
  // be one: the options' 0, which derives it, is no value to give.
  if (radius_initialized && !(std::isfinite(world_radius) && (world_radius > 0.0))) {
    fprintf(stderr, "Invalid radius: %g (use a finite positive value)\n", world_radius);
    return 1;
  }
  std::string message;
  // Runs after the loop so that the settings are judged together, whatever order they were given
  // in. The message is printed as it is, so it must bring its own newline.
  if (!CheckDescriptorOptions(SettingsOptions(), &message)) {
    fputs(message.c_str(), stderr);
    return 1;
  }
  return -1;
}
