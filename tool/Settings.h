#ifndef SIGMESH_TOOL_SETTINGS_H
#define SIGMESH_TOOL_SETTINGS_H

#include "geometry/R3Shapes.h"
#include "tool/DescriptorOptions.h"

// The run's settings: set once by the command line, read by every stage.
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
extern double gedt_sigma;
extern int normalization_type;
extern int descriptor_type;
extern int nthreads;

// The number of threads of the run: -threads, or every core the process may use (at most
// kMaxThreads).
int RunThreads();

// Restores every setting to its default (the tests parse several command lines).
void ResetSettings();

// Parses the command line into the settings. Returns -1 when the run should
// go on, otherwise the exit status; the message has then been printed.
int ParseArgs(int argc, char** argv);

// The full usage text of -h and --help.
void PrintUsage(FILE* fp);

#endif
