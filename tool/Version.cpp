/*
 * Serves the version text from SIGMESH_VERSION, which the build must define.
 */
#include "tool/Version.h"

#include <cstdio>

const char* SigmeshVersion() { return SIGMESH_VERSION; }

void PrintVersion(const char* program) { printf("%s %s\n", program, SigmeshVersion()); }
