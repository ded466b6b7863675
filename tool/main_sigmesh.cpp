// sigmesh: spherical-harmonic shape descriptors of a triangle mesh around query points.

#include "tool/Pipeline.h"

int main(int argc, char** argv) { return RunSigmesh(argc, argv); }
