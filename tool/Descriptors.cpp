/*
 * Turns one point into its descriptor values and works out how many values and how much memory
 * that takes. DescriptorComputer::Compute places a spherical grid around the point, fills it from
 * the distance grid, and hands it to FinishDescriptor, which transforms it, reduces the
 * coefficients to area-weighted values and normalizes them if asked. The computer keeps its
 * spherical grid, coefficients and scratch between points, so one object can serve only one point
 * at a time. Failures come back as -1 or null with *error set to a literal that nobody frees.
 */
#include "tool/Descriptors.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "grid/R3Grid.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"
#include "spherical/SphericalTransform.h"
#include "tool/DescriptorKernels.h"
#include "tool/Messages.h"

// Degrees run from 0 to B - 1 with 2l + 1 orders each, which adds up to B squared coefficients.
// Bandwidth 16 gives 1, 16, 256 or 512 values for types 0 to 3. The wide result lets a caller
// compare the product with the shell count against INT_MAX before narrowing it.
long long DescriptorValuesPerShell(int descriptor_type, int bandwidth) {
  long long b = bandwidth;
  switch (descriptor_type) {
    case 0:
      return 1;
    case 1:
      return b;
    case 2:
      return b * b;
    case 3:
      return 2 * b * b;
  }
  return 0;
}

// The cast holds only for options that passed CheckDescriptorOptions, which bounds this same
// product.
int DescriptorLength(const DescriptorParameters& parameters) {
  return (int)(parameters.nshells *
               DescriptorValuesPerShell(parameters.descriptor_type, parameters.bandwidth));
}

DescriptorParameters DescriptorParametersFor(const DescriptorOptions& options, double radius) {
  // The initializers go by position, so their order must follow the fields of
  // DescriptorParameters.
  return DescriptorParameters{options.nshells, options.bandwidth,       radius,
                              options.sigma,   options.descriptor_type, options.normalization,
                              options.debug};
}

// Worked in double so that large settings cannot overflow. The defaults, 32 shells of bandwidth 16
// with one value each, come to about 8.4 MiB, nearly all of it the stack; the grid takes 256 KiB.
double DescriptorThreadBytes(const DescriptorParameters& parameters) {
  const double b2 = (double)parameters.bandwidth * parameters.bandwidth;
  const double s = parameters.nshells;
  const double grid = 8 * 4 * b2 * s;       // 2B x 2B x S samples
  const double harmonics = 8 * 2 * b2 * s;  // 2B^2 doubles per shell
  const double positions = 8 * 4 * 4 * b2;  // one shell's coordinates, lanes left to exp
  const double transform = 8 * 8 * b2;      // the transform's scratch
  // Four slots of 4-byte floats per thread, in step with the smallest window ReorderWindow
  // returns.
  const double records = 4 * 4.0 * DescriptorLength(parameters);  // slots waiting to be written
  const double stack = 8.0 * 1024 * 1024;
  return grid + harmonics + positions + transform + records + stack;
}

// The wide window is the least of 1024 slots, the number of points and what fits in 64 MiB.
// Descriptors of 262,144 values take 1 MiB each, so 64 slots fit; 8 threads get those 64, while 32
// threads get 128 because four per thread wins over the memory limit.
int ReorderWindow(const DescriptorParameters& parameters, int threads, int npoints) {
  // With only a few slots per thread, one thread that the system holds up (a busy machine, a
  // core shared with the writer) soon stalls every other behind the point it owes.
  const double fit = 64.0 * 1024 * 1024 / std::max(4.0 * DescriptorLength(parameters), 64.0);
  const int wide = (int)std::min({1024.0, (double)npoints, fit});
  return std::max(4 * threads, wide);
}

int IsSupportedBandwidth(int bandwidth) {
  // The range is tested first, so doubling the bandwidth below cannot overflow.
  if ((bandwidth < 1) || (bandwidth > kMaxTransformBandwidth)) return 0;
  return R2SphericalHarmonicTransformSize(2 * bandwidth);
}

// Area of the sphere of radius s + 0.5, in shell units, in single precision.
static float ShellWeight(int s) {
  // Shell 0 has radius 0.5 and weight pi, shell 1 has radius 1.5 and weight 9 pi. The order of the
  // products and the roundings to float shape the last bits of every value.
  float m = (float)(s + 0.5);
  return (float)(m * ((RN_PI * 4.0) * m));
}

// Writes the values shell by shell, by degree within a shell and by order within a degree, and
// returns the sum of their squares before any normalization. The array must hold DescriptorLength
// values, and there must be at least one shell, as the bandwidth is read from shell 0.
float ReduceCoefficients(const R3SphericalHarmonics& harmonics, int type, float* values) {
  int nshells = harmonics.NShells();
  int bandwidth = harmonics.ShellHarmonics(0)->Bandwidth();
  float sum = 0.0f;
  int n = 0;
  for (int s = 0; s < nshells; s++) {
    float w = ShellWeight(s);
    float w2 = (float)((double)w * (double)w);
    if (type == 0) {
      // The square is weighted and summed, and its root is stored. A squared norm of 4 in shell 0
      // adds about 39.48 to the sum and stores about 6.283, which is pi times 2.
      float v = (float)(w2 * harmonics.L2NormSquared(s));
      values[n++] = sqrtf(v);
      sum += v;
      continue;
    }
    const R2SphericalHarmonics* shell = harmonics.ShellHarmonics(s);
    for (int l = 0; l < bandwidth; l++) {
      if (type == 1) {
        float v = (float)(w2 * harmonics.L2NormSquared(s, l));
        values[n++] = sqrtf(v);
        sum += v;
        continue;
      }
      // Within a shell, order m of degree l is coefficient l * l + l + m, so degree 2 with order
      // -1 is number 5, counted from 0. Type 3 uses two values for each.
      for (int m = -l; m <= l; m++) {
        if (type == 2) {
          float v = (float)(harmonics.L2NormSquared(s, l, m) * w2);
          values[n++] = sqrtf(v);
          sum += v;
        } else {
          // These values keep their sign, since no root is taken; the other types store magnitudes
          // only.
          float a = (float)(w * shell->RealCoefficient(l, m));
          float b = (float)(w * shell->ImaginaryCoefficient(l, m));
          values[n++] = a;
          values[n++] = b;
          sum += a * a;
          sum += b * b;
        }
      }
    }
  }
  return sum;
}

// A coefficient set of S shells, or null when it cannot be allocated.
static R3SphericalHarmonics* NewHarmonics(int B, int S) {
  R3SphericalHarmonics* harmonics = new (std::nothrow) R3SphericalHarmonics(B, S);
  // The object can exist while its inner arrays do not, so the last shell's array is probed as
  // well. S is tested before S - 1 serves as an index.
  if (harmonics && ((S <= 0) || (harmonics->NShells() != S) || !harmonics->ShellHarmonics(S - 1) ||
                    !harmonics->ShellHarmonics(S - 1)->Coefficients())) {
    delete harmonics;
    return nullptr;
  }
  return harmonics;
}

// The library's ball mapping, step for step and so bit for bit, but for every radius: the
// library leaves a grid unplaced when the radius is within an absolute tolerance of 0,
// which a mesh in small units falls below. The run has at least two shells.
void PlaceSphericalGrid(R3SphericalGrid& sgrid, const R3Point& position, double radius) {
  // Stretches the radius to the last shell's index: with 32 shells and a radius of 2 the scale is
  // 15.5, so a point 2 away lands on shell 31.
  const double s = (sgrid.ZResolution() - 1) / radius;
  const R3Triad triad(R3negz_vector, R3posy_vector);
  R3Affine w2g(R4identity_matrix, 0);
  w2g.Transform(R3Affine(triad.InverseMatrix(), 0));
  w2g.Scale(s);
  // The offset is in unscaled world units, so it has to act on a point before the scale does, and
  // for that it is applied last in this chain.
  w2g.Translate(R3Vector(-position.X(), -position.Y(), -position.Z()));
  sgrid.R3Grid::SetWorldToGridTransformation(w2g);
}

// A spherical grid of 2B x 2B x S samples, or null when it cannot be allocated.
static R3SphericalGrid* NewSphericalGrid(int B, int S) {
  R3SphericalGrid* sgrid = new (std::nothrow) R3SphericalGrid(2 * B, 2 * B, S);
  // As with the coefficients, a grid object without sample storage counts as a failed allocation.
  if (sgrid && !sgrid->GridValues()) {
    delete sgrid;
    return nullptr;
  }
  return sgrid;
}

// The timer must have been running since sampling began, because the first progress block reports
// it. With a null reused, a coefficient set is made for this call and freed on return. Returns the
// number of values written.
int FinishDescriptor(const R3SphericalGrid& sgrid, const R3Point& position,
                     const DescriptorParameters& parameters, RNTime& timer,
                     R3SphericalHarmonics* reused, float* values, std::string* log,
                     const char** error) {
  const int S = parameters.nshells;
  const int B = parameters.bandwidth;
  const double R = parameters.radius;
  const double sigma = parameters.sigma;
  // A null log turns the progress blocks off, even when the parameters ask for them.
  const int debug = parameters.print_debug && log;

  if (debug) {
    AppendFormat(log, "Created spherical grid ...\n");
    AppendFormat(log, "  Time = %.2f seconds\n", timer.Elapsed());
    AppendFormat(log, "  # Voxels = %d %d% d\n", 2 * B, 2 * B, S);
    AppendFormat(log, "  L2Norm = %g\n", sqrt(sgrid.Integral(R3SphericalGrid::L2NormFunction)));
    AppendFormat(log, "  World center = %g %g %g\n", position.X(), position.Y(), position.Z());
    AppendFormat(log, "  World radius = %g\n", R);
    AppendFormat(log, "  Sigma = %g\n", sigma);
  }

  // Restarted for each stage, so a block's time covers that stage alone.
  timer.Start();
  std::unique_ptr<R3SphericalHarmonics> owned;
  R3SphericalHarmonics* harmonics = reused;
  if (!harmonics) {
    owned.reset(NewHarmonics(B, S));
    harmonics = owned.get();
  }
  if (!harmonics) {
    *error = "Unable to allocate spherical harmonics\n";
    return -1;
  }
  // The transform reports why it failed (its tables could not be allocated).
  if (!ForwardSphericalHarmonicTransform(sgrid, *harmonics)) {
    *error = "Unable to allocate spherical harmonic transform\n";
    return -1;
  }
  if (debug) {
    AppendFormat(log, "Created spherical harmonics ...\n");
    AppendFormat(log, "  Time = %.2f seconds\n", timer.Elapsed());
    AppendFormat(log, "  # Coefficients = %d\n", S * 2 * B * B);
    AppendFormat(log, "  # Shells = %d\n", S);
    AppendFormat(log, "  Bandwidth = %d\n", B);
    AppendFormat(log, "  L2Norm = %g\n", harmonics->L2Norm());
  }

  timer.Start();
  const int N = DescriptorLength(parameters);
  float sum = ReduceCoefficients(*harmonics, parameters.descriptor_type, values);
  double norm = sqrt((double)sum);
  // An all-zero descriptor has norm 0 and stays as it is. Otherwise values 3 and 4 give a sum of
  // 25, a norm of 5 and results 0.6 and 0.8.
  if (NormalizesInDouble(parameters.normalization_type) && (norm > 0) && (N > 0)) {
    for (int i = 0; i < N; i++) values[i] = (float)(values[i] / norm);
  }
  if (debug) {
    AppendFormat(log, "Created spherical harmonic descriptor ...\n");
    AppendFormat(log, "  Time = %.2f seconds\n", timer.Elapsed());
    AppendFormat(log, "  # Values = %d\n", N);
    AppendFormat(log, "  # Shells = %d\n", S);
    AppendFormat(log, "  Bandwidth = %d\n", B);
    AppendFormat(log, "  L2Norm = %g\n", norm);
  }

  if (NormalizesInSingle(parameters.normalization_type)) {
    timer.Start();
    // Summed again from the stored values, because the double-precision division may have changed
    // them since the first sum. With type 3 this norm is already close to 1 and the second
    // division only shifts the rounding.
    float n2 = 0.0f;
    for (int i = 0; i < N; i++) n2 += values[i] * values[i];
    float n = sqrtf(n2);
    if (n > 0) {
      for (int i = 0; i < N; i++) values[i] /= n;
    }
    if (debug) {
      AppendFormat(log, "Normalized spherical harmonic descriptor ...\n");
      AppendFormat(log, "  Time = %.2f seconds\n", timer.Elapsed());
      AppendFormat(log, "  Normalization type = %d\n", (int)parameters.normalization_type);
      AppendFormat(log, "  L2Norm = %g\n", n);
    }
  }

  return N;
}

DescriptorComputer::DescriptorComputer(const DescriptorGrid& grid,
                                       const DescriptorParameters& parameters, SamplingPath path)
    : grid_(grid), parameters_(parameters), path_(path) {
  // The angles of R3SphericalGrid::WorldPosition, so the same bits.
  const int res = 2 * parameters.bandwidth;
  // The grid has 2B samples along both angles, so one index serves for phi and theta. The sines
  // and cosines depend on the bandwidth alone and are computed once for all points.
  for (int n = 0; n < res; n++) {
    double phi, theta;
    R3SphericalGrid::SampleAngles(n, n, res, res, &phi, &theta);
    sin_phi_.push_back(sin(phi));
    cos_phi_.push_back(cos(phi));
    sin_theta_.push_back(sin(theta));
    cos_theta_.push_back(cos(theta));
  }
  scratch_.resize(SampleBallScratch(res));
}

DescriptorComputer::~DescriptorComputer() = default;

// Reads the placement from sgrid_, so PlaceSphericalGrid must have run for the current point. The
// samples land directly in that grid's storage.
void DescriptorComputer::Fill() {
  const R3Grid& grid = grid_.Grid();
  SampledGrid sampled;
  sampled.floats = grid_.FloatValues();
  sampled.doubles = grid_.DoubleValues();
  for (int d = 0; d < 3; d++) sampled.resolution[d] = grid.Resolution(d);
  sampled.row_size = grid.RowSize();
  sampled.sheet_size = grid.SheetSize();

  ShellFrame frame;
  // The first matrix takes a spherical grid position to the world, the second takes the world to
  // the distance grid; a sample passes through both in turn.
  const R4Matrix& a = sgrid_->GridToWorldTransformation().Matrix();
  const R4Matrix& b = grid.WorldToGridTransformation().Matrix();
  for (int r = 0; r < 3; r++) {
    for (int c = 0; c < 4; c++) {
      frame.a[r][c] = a[r][c];
      frame.b[r][c] = b[r][c];
    }
  }
  // True when neither matrix mixes axes, so each output coordinate depends on one input
  // coordinate. The translations in column 3 do not count against it.
  frame.diagonal = (a[0][1] == 0) && (a[0][2] == 0) && (a[1][0] == 0) && (a[1][2] == 0) &&
                   (a[2][0] == 0) && (a[2][1] == 0) && (b[0][1] == 0) && (b[0][2] == 0) &&
                   (b[1][0] == 0) && (b[1][2] == 0) && (b[2][0] == 0) && (b[2][1] == 0);
  frame.res = 2 * parameters_.bandwidth;
  frame.sin_theta = sin_theta_.data();
  frame.cos_theta = cos_theta_.data();
  frame.sin_phi = sin_phi_.data();
  frame.cos_phi = cos_phi_.data();
  const double sigma = parameters_.sigma;
  // The same expressions CheckScales tests, so both must change together. The default width of 2
  // sqrt(2) gives c of about 0.0028 and q of -16.
  frame.c = 1.0 / pow(sqrt(RN_TWO_PI) * sigma, 3.0);
  frame.q = sigma * (sigma * -2.0);

  SampleBall(sampled, frame, parameters_.nshells, scratch_.data(), sgrid_->GridValues(), path_);
}

// The returned grid belongs to this object, and the next Sample or Compute overwrites it.
const R3SphericalGrid* DescriptorComputer::Sample(const R3Point& position, const char** error) {
  if (!sgrid_) sgrid_.reset(NewSphericalGrid(parameters_.bandwidth, parameters_.nshells));
  if (!sgrid_) {
    *error = "Unable to allocate spherical grid\n";
    return nullptr;
  }
  // Placed anew for each point, since the grid is reused and still carries the placement of the
  // previous one.
  PlaceSphericalGrid(*sgrid_, position, parameters_.radius);
  Fill();
  return sgrid_.get();
}

// Makes the large buffers ahead of the first point. Both are attempted even if one fails, and
// whatever is missing is tried again by Compute.
int DescriptorComputer::Allocate() {
  const int S = parameters_.nshells;
  const int B = parameters_.bandwidth;
  if (!sgrid_) sgrid_.reset(NewSphericalGrid(B, S));
  if (!harmonics_) harmonics_.reset(NewHarmonics(B, S));
  return sgrid_ && harmonics_;
}

int DescriptorComputer::Compute(const R3Point& position, float* values, std::string* log,
                                const char** error) {
  const int S = parameters_.nshells;
  const int B = parameters_.bandwidth;
  RNTime timer;
  // Started before sampling so that the first progress block includes the time spent filling the
  // grid.
  timer.Start();
  if (!Sample(position, error)) return -1;
  if (!harmonics_) harmonics_.reset(NewHarmonics(B, S));
  if (!harmonics_) {
    *error = "Unable to allocate spherical harmonics\n";
    return -1;
  }
  // Sample has succeeded by now, so sgrid_ is set. The coefficient set is passed in to be
  // overwritten, which spares an allocation for each point.
  return FinishDescriptor(*sgrid_, position, parameters_, timer, harmonics_.get(), values, log,
                          error);
}
