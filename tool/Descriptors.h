#ifndef SIGMESH_TOOL_DESCRIPTORS_H
#define SIGMESH_TOOL_DESCRIPTORS_H

#include <memory>
#include <string>
#include <vector>

#include "geometry/R3Shapes.h"
#include "grid/R3Grid.h"
#include "tool/DescriptorKernels.h"
#include "tool/DescriptorOptions.h"

class R3SphericalGrid;
class R3SphericalHarmonics;

// What one descriptor is computed from; fixed for a run.
struct DescriptorParameters {
  int nshells;                           // S, at least 2
  int bandwidth;                         // B, a supported transform bandwidth
  double radius;                         // world radius of the ball around the point
  double sigma;                          // Gaussian width, in voxels of the distance grid
  DescriptorType descriptor_type;        // what the values are
  NormalizationType normalization_type;  // how they are scaled
  int print_debug;                       // append the per-point progress blocks to the log
};

// The parameters of a run's descriptors, on balls of the given world radius.
DescriptorParameters DescriptorParametersFor(const DescriptorOptions& options, double radius);

// Number of values per shell of a descriptor type: 1, B, B^2 or 2 B^2 (0 for other types).
long long DescriptorValuesPerShell(int descriptor_type, int bandwidth);

// Number of values N of a descriptor.
int DescriptorLength(const DescriptorParameters& parameters);

// Bytes one descriptor thread holds at a time: its spherical grid, coefficient set,
// sample positions and transform scratch, the records it may have waiting to be
// written, and its stack.
double DescriptorThreadBytes(const DescriptorParameters& parameters);

// How many computed points of a run on `threads` threads may wait to be written in point
// order: a few per thread at least, and up to 1024 while their values take at most 64 MiB.
int ReorderWindow(const DescriptorParameters& parameters, int threads, int npoints);

// Places the spherical grid on the ball of the given radius around position, with the
// polar axis +y and longitude 0 along +x: the library's ball mapping, with the same bits,
// but for every radius, also one within the library's absolute tolerance of 0.
void PlaceSphericalGrid(R3SphericalGrid& sgrid, const R3Point& position, double radius);

// The bandwidths the transform computes: 1 to 1024.
int IsSupportedBandwidth(int bandwidth);

// Fills values with the descriptor of the given type of the coefficients, every shell
// weighted by its area in shell units; returns the sum of the squared values, accumulated
// in single precision in output order.
float ReduceCoefficients(const R3SphericalHarmonics& harmonics, int type, float* values);

// The steps of a descriptor after its samples: the transform of the spherical grid that
// holds them, the reduction to values[0 .. N-1] and both normalizations. Uses *reused as
// the coefficient set when it is given, else one of its own. With print_debug, the
// per-point progress blocks are appended to *log (timed from `timer`, which is restarted).
// Returns N, or -1 with the message in *error when memory runs out.
int FinishDescriptor(const R3SphericalGrid& sgrid, const R3Point& position,
                     const DescriptorParameters& parameters, RNTime& timer,
                     R3SphericalHarmonics* reused, float* values, std::string* log,
                     const char** error);

// The distance grid as the descriptor loop reads it: the same trilinear values as
// R3Grid::GridValue, from floats when single precision holds every sample exactly (the
// squared distances are integers), which halves the memory traffic of the loop.
using DescriptorGrid = R3GridSamples;

// Computes the descriptor of a point: its samples on a spherical grid placed on the ball
// around it (a Gaussian of the distance grid's trilinear value at every sample's world
// position), then FinishDescriptor. The angles of the samples are computed once, the
// spherical grid and the coefficients reused, and the sampling runs in vector kernels of
// the given instruction set (the CPU's best by default); every path gives the values of the
// definition, bit for bit. One per thread.
class DescriptorComputer {
 public:
  DescriptorComputer(const DescriptorGrid& grid, const DescriptorParameters& parameters,
                     SamplingPath path = BestSamplingPath());
  ~DescriptorComputer();

  // Allocates the spherical grid and the coefficient set that every Compute reuses (it
  // allocates them itself otherwise). Returns 0 when they cannot be had.
  int Allocate();

  // Computes the descriptor of the point at `position` into values[0 .. N-1] and returns
  // N. With print_debug, the per-point progress blocks are appended to *log (they are
  // printed by the caller, in point order). Returns -1 when a per-point object cannot be
  // allocated; *error then holds the message.
  int Compute(const R3Point& position, float* values, std::string* log, const char** error);
  // Only the sampling: the point's spherical grid with the samples that Compute
  // transforms. Valid until the next call; null (and *error set) when it cannot be allocated.
  const R3SphericalGrid* Sample(const R3Point& position, const char** error);

 private:
  void Fill();

  const DescriptorGrid& grid_;
  DescriptorParameters parameters_;
  std::vector<double> sin_theta_, cos_theta_, sin_phi_, cos_phi_;
  SamplingPath path_;
  std::vector<double> scratch_;  // positions of a shell's samples, lanes the C library finishes
  std::unique_ptr<R3SphericalGrid> sgrid_;
  std::unique_ptr<R3SphericalHarmonics> harmonics_;
};

#endif
