#ifndef SIGMESH_TOOL_SETTINGS_H
#define SIGMESH_TOOL_SETTINGS_H

#include <cstdio>
#include <string>
#include <vector>

#include "geometry/R3Shapes.h"
#include "tool/DescriptorOptions.h"

// The program's settings: filled by the command line and read by the program's entry
// alone, which hands them on as a DescriptorOptions record. Their initial values are the
// record's defaults.
extern const char* mesh_name;
extern const char* shd_name;
extern const char* points_name;
extern R3Point center_point;
extern int center_initialized;
extern int write_header;
extern int print_verbose;
extern int print_debug;
extern int max_grid_resolution;
extern int nshells;
extern int bandwidth;
extern double world_radius_scale;
extern double world_radius;
extern int radius_initialized;
extern int mesh_grid;
extern double gedt_sigma;
extern int normalization_type;
extern int descriptor_type;
extern int nthreads;

// The options the settings hold.
DescriptorOptions SettingsOptions();

// Restores every setting to its default (the tests parse several command lines).
void ResetSettings();

// Parses the command line into the settings. Returns -1 when the run should
// go on, otherwise the exit status; the message has then been printed.
int ParseArgs(int argc, char** argv);

// One option of the usage text: its usage, what it does, and its default when that is a
// value (empty when the text says it, or there is none).
struct OptionHelp {
  const char* usage;
  std::string text;
  std::string default_value;
};

// The options of the usage text, in its order, with the defaults of DescriptorOptions.
std::vector<OptionHelp> OptionsHelp();

// The full usage text of -h and --help.
void PrintUsage(FILE* fp);

#endif
