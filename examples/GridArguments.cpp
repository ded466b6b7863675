/*
 * Sorts the command line into this program's own options and everything else. A first pass looks
 * for a help or version request; a second fills GridArguments and gathers the remaining words,
 * file names included, into a new argument vector. That vector goes to ParseArgs last, so an error
 * in this program's own options ends the run before any of the shared settings are parsed.
 */
#include "examples/GridArguments.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tool/Settings.h"
#include "tool/Version.h"

void PrintGridUsage(FILE* fp) {
  fprintf(fp,
          "Usage: sigmesh-grid input output [options]\n"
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
          "  -h, --help            print this text\n"
          "  --version             print the program's version\n");
}

int ParseGridArguments(int argc, char** argv, GridArguments* arguments) {
  // Runs before any checking, so help is printed even when another option is malformed. It also
  // matches a word standing where a value belongs, as in "-blur -h".
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "-h") || !strcmp(argv[i], "--help")) {
      PrintGridUsage(stdout);
      return 0;
    }
    if (!strcmp(argv[i], "--version")) {
      PrintVersion("sigmesh-grid");
      return 0;
    }
  }
  // Takes this program's own options out; the rest are sigmesh's and parsed as sigmesh does.
  std::vector<char*> args = {argv[0]};
  for (int i = 1; i < argc; i++) {
    // The number of words the option takes after itself. With argc 5 and -iso at index 3, 3 + 2
    // reaches argc, so the second value is missing.
    int values = !strcmp(argv[i], "-blur") ? 1 : !strcmp(argv[i], "-iso") ? 2 : 0;
    if (i + values >= argc) {
      fprintf(stderr, "Missing value for program argument: %s\n", argv[i]);
      return 1;
    }
    const char* text = nullptr;
    char* end = nullptr;
    if (!strcmp(argv[i], "-distances")) {
      arguments->distances = true;
    } else if (values == 1) {
      text = argv[++i];
      arguments->blur = strtod(text, &end);
    } else if (values == 2) {
      text = argv[++i];
      arguments->iso_level = strtod(text, &end);
      arguments->iso_name = argv[++i];
    } else {
      args.push_back(argv[i]);
    }
    // strtod reads nothing of an empty value and stops at the first character it cannot use.
    if (end && ((end == text) || (*end != '\0') ||
                !std::isfinite(values == 1 ? arguments->blur : arguments->iso_level))) {
      // By now i is at the option's last value, and i - values + 1 steps back to the number: for
      // -iso at 3, i is 5 and the level is at 4.
      fprintf(stderr, "Invalid value for program argument: %s\n", argv[i - values + 1]);
      return 1;
    }
  }
  // Like sigmesh: a call without both file names only shows how to call it.
  if (args.size() < 3) {
    PrintGridUsage(stdout);
    return 0;
  }
  // Ends the vector with a null pointer as argv does; the count passed on leaves it out.
  args.push_back(nullptr);
  return ParseArgs((int)args.size() - 1, args.data());
}
