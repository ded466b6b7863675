// The options of one descriptor run, with their defaults. The command line fills one
// (Settings.h), the library's callers fill their own; everything a run computes or
// prints follows from this record and its inputs.
#ifndef SIGMESH_TOOL_DESCRIPTOROPTIONS_H
#define SIGMESH_TOOL_DESCRIPTOROPTIONS_H

#include <string>

#include "geometry/R3Shapes.h"

// What the values of a descriptor are; every value carries the area weight of its shell.
enum DescriptorType : int {
  DESCRIPTOR_TYPE_SHELLS = 0,        // one per shell: the norm of its coefficients
  DESCRIPTOR_TYPE_DEGREES = 1,       // one per shell and degree: the norm of the degree band
  DESCRIPTOR_TYPE_MODULI = 2,        // one per coefficient: its modulus
  DESCRIPTOR_TYPE_COEFFICIENTS = 3,  // the coefficients, real part then imaginary part
};

// How a descriptor is scaled to unit length. Every int is a normalization: an odd positive
// value scales in double precision, a value above 1 then (again) in single precision. The
// named values are the four combinations; others print as given.
enum NormalizationType : int {
  NORMALIZATION_NONE = 0,
  NORMALIZATION_DOUBLE = 1,  // values divided by their norm, computed in double precision
  NORMALIZATION_SINGLE = 2,  // the same in single precision throughout
  NORMALIZATION_BOTH = 3,    // double, then single
};

inline bool NormalizesInDouble(NormalizationType n) { return n % 2 == 1; }
inline bool NormalizesInSingle(NormalizationType n) { return n > 1; }

// The most threads a run starts; more are refused.
constexpr int kMaxThreads = 1024;

// A run's options; the initial values are the defaults of the program and of the library.
struct DescriptorOptions {
  DescriptorType descriptor_type = DESCRIPTOR_TYPE_SHELLS;  // -sig
  NormalizationType normalization = NORMALIZATION_NONE;     // -normalize
  int nshells = 32;                                         // -nshells: S, at least 2
  int bandwidth = 16;                                       // -bandwidth: B, 1 to 1024
  double sigma = 2.8284271247461903;                        // -sigma: 2 sqrt(2), in voxels
  double radius_scale = 1.0;                                // -scale: factor on the radius
  double radius = 0.0;       // -radius: in mesh units, times radius_scale; 0 derives it (RunRadius)
  int max_resolution = 512;  // -max_resolution: samples along any grid axis
  bool mesh_grid = false;    // -mesh_grid: the grid covers the mesh, not the points (RunGridBox)
  bool has_center = false;   // -center given
  R3Point center = R3Point(0.0, 0.0, 0.0);  // the one point of a run without points
  bool write_header = false;                // -header: SHD files start with the run's header
  int threads = 0;                          // -threads: 0 is every core the process may use
  bool verbose = false;                     // -v: progress of the run's stages on stdout
  bool debug = false;                       // -debug: progress of every point on stdout
};

// Refuses options that make a run meaningless or that it cannot compute, before any work:
// returns 1 when the run can go ahead, otherwise 0 with the reason, a line of its own, in
// *message. Among them: a type outside 0 to 3, fewer than 2 shells, a bandwidth the
// transform does not compute, a scale or width whose arithmetic leaves double or single
// precision, and a point that needs more memory than the process has left.
int CheckDescriptorOptions(const DescriptorOptions& options, std::string* message);

#endif
