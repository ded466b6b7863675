// The command line of sigmesh-grid: its own options, and sigmesh's for the grid.
#ifndef SIGMESH_EXAMPLES_GRIDARGUMENTS_H
#define SIGMESH_EXAMPLES_GRIDARGUMENTS_H

#include <cstdio>

struct GridArguments {
  bool distances = false;          // -distances
  double blur = 0;                 // -blur s
  const char* iso_name = nullptr;  // -iso level meshfile
  double iso_level = 0;
};

// Takes this program's own options into *arguments and parses the rest as sigmesh does, into
// the settings (tool/Settings.h). Returns -1 when the run should go on, otherwise the exit
// status; the message or the usage text has then been printed.
int ParseGridArguments(int argc, char** argv, GridArguments* arguments);

void PrintGridUsage(FILE* fp);

#endif
