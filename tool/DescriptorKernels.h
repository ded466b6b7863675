// The inner loops of the descriptor fill, in three instruction sets that give the same bits:
// SSE2, which every x86-64 machine has, and AVX2 and AVX-512, chosen at run time where the CPU
// has them.
#ifndef SIGMESH_TOOL_DESCRIPTORKERNELS_H
#define SIGMESH_TOOL_DESCRIPTORKERNELS_H

#include <cstddef>

enum SamplingPath {
  SAMPLING_PATH_SSE2 = 0,    // two lanes
  SAMPLING_PATH_AVX2 = 1,    // four lanes
  SAMPLING_PATH_AVX512 = 2,  // eight lanes
};
const int kNumSamplingPaths = 3;

// The path the descriptors use: the fastest this CPU can run, unless the environment variable
// SIGMESH_SAMPLING_PATH names a supported one ("sse2", "avx2" or "avx512"), which lets the
// paths be compared on one machine. An unknown or unsupported name is ignored.
SamplingPath BestSamplingPath();
// The path of that name ("sse2", "avx2" or "avx512"); 0 when there is none of that name.
int SamplingPathNamed(const char* name, SamplingPath* path);
// Whether this CPU can run the path.
int IsSamplingPathSupported(SamplingPath path);
// "sse2", "avx2" or "avx512".
const char* SamplingPathName(SamplingPath path);

// A distance grid as the kernels read it: its samples (single precision when they hold
// the values exactly, else double) and their layout.
struct SampledGrid {
  const float* floats;    // null when the samples are read as doubles
  const double* doubles;  // used when floats is null
  int resolution[3];
  int row_size;
  int sheet_size;
};

// One query point's shells: the spherical grid's mapping to the world, the distance grid's
// mapping from the world (rows of the upper 3 x 4 parts of the matrices), the angle tables
// and the Gaussian exp(d2 / q) * c of the squared distance d2.
struct ShellFrame {
  double a[3][4];  // spherical grid to world
  double b[3][4];  // world to distance grid
  int diagonal;    // both maps are scales and translations: the zero terms are left out
  int res;         // samples per ring and rings per shell (2B)
  const double* sin_theta;
  const double* cos_theta;
  const double* sin_phi;
  const double* cos_phi;
  double q;
  double c;
};

// y[i] = exp(x[i]) for 0 <= i < n with exactly the bits of the C library's exp; y may be x.
// The vector evaluation carries about 64 bits of the result. Where the result lies so close to
// half-way between two doubles that the C library's own error (about 0.011 units in the last
// place, documented) could round it the other way, or outside |x| < 512, the library's exp is
// called, so the bits never depend on the path or on this evaluation.
void ExpArray(const double* x, double* y, int n, SamplingPath path);
// How many of the n values ExpArray leaves to the C library.
int ExpDeferredCount(const double* x, int n, SamplingPath path);

// out[s] = R3Grid::TrilinearValue of the grid's samples at (x[s], y[s], z[s]), 0 <= s < n.
void TrilinearArray(const SampledGrid& grid, const double* x, const double* y, const double* z,
                    double* out, int n, SamplingPath path);

// All samples of a point, shell after shell and ring after ring as in R3SphericalGrid: the
// Gaussian of the trilinear squared distance at each sample's position, with the operations of
// R3SphericalGrid::WorldPosition, R3Grid::GridPosition, R3Grid::GridValue and exp.
// scratch holds SampleBallScratch(res) doubles.
void SampleBall(const SampledGrid& grid, const ShellFrame& frame, int nshells, double* scratch,
                double* samples, SamplingPath path);
size_t SampleBallScratch(int res);

// 2^(j/128) for j = 0 ... 127 as hi + lo, hi with 26 significant bits (the exp's table).
extern const double kExp2Table[128][2];

// The kernels of one path; DescriptorLanes.h defines them once for any lane count.
struct SamplingKernels {
  void (*exp_array)(const double* x, double* y, int n);
  int (*exp_deferred)(const double* x, int n);
  void (*trilinear_array)(const SampledGrid& grid, const double* x, const double* y,
                          const double* z, double* out, int n);
  void (*sample_ball)(const SampledGrid& grid, const ShellFrame& frame, int nshells,
                      double* scratch, double* samples);
};
extern const SamplingKernels kSse2SamplingKernels;
extern const SamplingKernels kAvx2SamplingKernels;
extern const SamplingKernels kAvx512SamplingKernels;

#endif
