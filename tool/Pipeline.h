#ifndef SIGMESH_TOOL_PIPELINE_H
#define SIGMESH_TOOL_PIPELINE_H

// The whole run of the sigmesh program: parses the command line, reads the mesh and the
// points, builds the distance grid and writes the SHD file. Returns the exit status (0, 1
// or 255); a few failures in the middle of writing end the process at once with 255.
// An exception of the C++ library ends the run with a message and 255; a run that fails
// leaves the SHD file as it was (see OutputFile.h).
int RunSigmesh(int argc, char** argv);

#endif
