// The sigmesh program: the command line, the inputs and the stages of the run, and the one
// way a failed run ends.
#ifndef SIGMESH_TOOL_PIPELINE_H
#define SIGMESH_TOOL_PIPELINE_H

#include <string>

// Ends the process with `status` after printing `message` (when there is one) on standard
// error: abandons the run's output (OutputFile.h) and flushes the standard streams. Every
// early end of the program goes through here; the libraries only return.
[[noreturn]] void ExitRun(int status, const std::string& message = std::string());

// The whole run of the sigmesh program: parses the command line, reads the mesh and the
// points, builds the distance grid and writes the SHD file. Returns 0 when the run is done
// (or only printed the usage); every failure ends the process through ExitRun with status
// 1 or 255, its message printed. An exception of the C++ library ends the run with a
// message and 255; a run that fails leaves the SHD file as it was (see OutputFile.h).
int RunSigmesh(int argc, char** argv);

#endif
