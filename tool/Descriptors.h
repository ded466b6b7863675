#ifndef SIGMESH_TOOL_DESCRIPTORS_H
#define SIGMESH_TOOL_DESCRIPTORS_H

#include <string>

#include "geometry/R3Shapes.h"

class R3Grid;

// What one descriptor is computed from; fixed for a run.
struct DescriptorParameters {
  int nshells;             // S, at least 2
  int bandwidth;           // B, a supported transform bandwidth
  double radius;           // world radius of the ball around the point
  double sigma;            // Gaussian width, in voxels of the distance grid
  int descriptor_type;     // 0 ... 3
  int normalization_type;  // odd: unit norm in double; above 1: unit norm in single precision
  int print_debug;         // append the per-point progress blocks to the log
};

// Number of values per shell of a descriptor type: 1, B, B^2 or 2 B^2 (0 for other types).
long long DescriptorValuesPerShell(int descriptor_type, int bandwidth);

// Number of values N of a descriptor.
int DescriptorLength(const DescriptorParameters& parameters);

// Powers of two from 4 to 1024: the bandwidths of the transform.
int IsSupportedBandwidth(int bandwidth);

// Computes the descriptor of the point at `position` into values[0 .. N-1] and returns N.
// With print_debug, the per-point progress blocks are appended to *log (they are printed
// by the caller, in point order). Returns -1 when a per-point object cannot be allocated;
// *error then holds the message.
int ComputeDescriptor(const R3Grid& grid, const R3Point& position,
                      const DescriptorParameters& parameters, float* values, std::string* log,
                      const char** error);

#endif
