#ifndef SIGMESH_TOOL_DESCRIPTORS_H
#define SIGMESH_TOOL_DESCRIPTORS_H

#include <memory>
#include <string>
#include <vector>

#include "geometry/R3Shapes.h"
#include "tool/DescriptorKernels.h"

class R3Grid;
class R3SphericalGrid;
class R3SphericalHarmonics;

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

// Computes the descriptor of the point at `position` into values[0 .. N-1] and returns N.
// With print_debug, the per-point progress blocks are appended to *log (they are printed
// by the caller, in point order). Returns -1 when a per-point object cannot be allocated;
// *error then holds the message.
int ComputeDescriptor(const R3Grid& grid, const R3Point& position,
                      const DescriptorParameters& parameters, float* values, std::string* log,
                      const char** error);

// The distance grid as the descriptor loop reads it: the same trilinear values as
// R3Grid::GridValue. When single precision holds every sample exactly (the squared
// distances are integers), the grid's own array holds them as floats for the lifetime of
// this object, which halves the memory traffic of the loop without a second copy; the
// doubles are restored on destruction. Meanwhile the grid's samples must not be read
// through the grid.
class DescriptorGrid {
 public:
  explicit DescriptorGrid(R3Grid& grid);
  ~DescriptorGrid();
  DescriptorGrid(const DescriptorGrid&) = delete;
  DescriptorGrid& operator=(const DescriptorGrid&) = delete;

  const R3Grid& Grid() const { return grid_; }
  // The samples as floats, or null when they are read as doubles.
  const float* FloatValues() const { return floats_; }
  const double* DoubleValues() const;

 private:
  R3Grid& grid_;
  const float* floats_ = nullptr;
};

// Computes descriptors point after point with exactly the values of ComputeDescriptor,
// but with the angles of the samples computed once, the spherical grid and coefficients
// reused, and the sampling in vector kernels of the given instruction set (the CPU's best
// by default; every path gives the same bits). One per thread.
class DescriptorComputer {
 public:
  DescriptorComputer(const DescriptorGrid& grid, const DescriptorParameters& parameters,
                     SamplingPath path = BestSamplingPath());
  ~DescriptorComputer();

  // Allocates the spherical grid and the coefficient set that every Compute reuses (it
  // allocates them itself otherwise). Returns 0 when they cannot be had.
  int Allocate();

  // As ComputeDescriptor.
  int Compute(const R3Point& position, float* values, std::string* log, const char** error);
  // Only the sampling: the point's spherical grid with the samples ComputeDescriptor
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
