#pragma once

// The project's version, the one the package and the CMake configuration carry.
const char* SigmeshVersion();

// Prints "<program> <version>" on standard output; what --version shows.
void PrintVersion(const char* program);
