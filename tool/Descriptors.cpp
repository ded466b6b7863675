#include "tool/Descriptors.h"

#include <cmath>
#include <cstdarg>
#include <memory>

#include "grid/R3Grid.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"
#include "spherical/SphericalTransform.h"

long long DescriptorValuesPerShell(int descriptor_type, int bandwidth)
{
  long long b = bandwidth;
  switch (descriptor_type) {
    case 0: return 1;
    case 1: return b;
    case 2: return b * b;
    case 3: return 2 * b * b;
  }
  return 0;
}

int DescriptorLength(const DescriptorParameters& parameters)
{
  return (int) (parameters.nshells *
                DescriptorValuesPerShell(parameters.descriptor_type, parameters.bandwidth));
}

int IsSupportedBandwidth(int bandwidth)
{
  if ((bandwidth < 4) || (bandwidth > 1024)) return 0;
  return (bandwidth & (bandwidth - 1)) == 0;
}

static void Append(std::string* log, const char* format, ...) __attribute__((format(printf, 2, 3)));

static void Append(std::string* log, const char* format, ...)
{
  char line[512];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  log->append(line);
}

// Area of the sphere of radius s + 0.5, in shell units, in single precision.
static float ShellWeight(int s)
{
  float m = (float) (s + 0.5);
  return (float) (m * ((RN_PI * 4.0) * m));
}

// Fills values with the descriptor of the coefficients; returns the sum of the squares
// that the odd normalization divides by, accumulated in single precision in output order.
static float ReduceCoefficients(const R3SphericalHarmonics& harmonics, int type, float* values)
{
  int nshells = harmonics.NShells();
  int bandwidth = harmonics.ShellHarmonics(0)->Bandwidth();
  float sum = 0.0f;
  int n = 0;
  for (int s = 0; s < nshells; s++) {
    float w = ShellWeight(s);
    float w2 = (float) ((double) w * (double) w);
    if (type == 0) {
      float v = (float) (w2 * harmonics.L2NormSquared(s));
      values[n++] = sqrtf(v);
      sum += v;
      continue;
    }
    const R2SphericalHarmonics* shell = harmonics.ShellHarmonics(s);
    for (int l = 0; l < bandwidth; l++) {
      if (type == 1) {
        float v = (float) (w2 * harmonics.L2NormSquared(s, l));
        values[n++] = sqrtf(v);
        sum += v;
        continue;
      }
      for (int m = -l; m <= l; m++) {
        if (type == 2) {
          float v = (float) (harmonics.L2NormSquared(s, l, m) * w2);
          values[n++] = sqrtf(v);
          sum += v;
        }
        else {
          float a = (float) (w * shell->RealCoefficient(l, m));
          float b = (float) (w * shell->ImaginaryCoefficient(l, m));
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

int ComputeDescriptor(const R3Grid& grid, const R3Point& position,
                      const DescriptorParameters& parameters, float* values, std::string* log,
                      const char** error)
{
  const int S = parameters.nshells;
  const int B = parameters.bandwidth;
  const double R = parameters.radius;
  const double sigma = parameters.sigma;
  const int debug = parameters.print_debug && log;

  RNTime timer;
  timer.Start();
  std::unique_ptr<R3SphericalGrid> sgrid(new (std::nothrow) R3SphericalGrid(2 * B, 2 * B, S));
  if (!sgrid || !sgrid->GridValues()) {
    *error = "Unable to allocate spherical grid\n";
    return -1;
  }
  sgrid->SetWorldToGridTransformation(position, R3negz_vector, R3posy_vector, R);

  // The normalized Gaussian of the squared distance, which is in squared voxels.
  const double c = 1.0 / pow(sqrt(RN_TWO_PI) * sigma, 3.0);
  const double q = sigma * (sigma * -2.0);
  double* samples = sgrid->GridValues();
  int index = 0;
  for (int k = 0; k < S; k++) {
    for (int j = 0; j < 2 * B; j++) {
      for (int i = 0; i < 2 * B; i++) {
        R3Point p = sgrid->WorldPosition(i, j, k);
        R3Point g = grid.GridPosition(p.X(), p.Y(), p.Z());
        double d2 = grid.GridValue(g.X(), g.Y(), g.Z());
        samples[index++] = exp(d2 / q) * c;
      }
    }
  }

  if (debug) {
    Append(log, "Created spherical grid ...\n");
    Append(log, "  Time = %.2f seconds\n", timer.Elapsed());
    Append(log, "  # Voxels = %d %d% d\n", 2 * B, 2 * B, S);
    Append(log, "  L2Norm = %g\n", sqrt(sgrid->Integral(R3SphericalGrid::L2NormFunction)));
    Append(log, "  World center = %g %g %g\n", position.X(), position.Y(), position.Z());
    Append(log, "  World radius = %g\n", R);
    Append(log, "  Sigma = %g\n", sigma);
  }

  timer.Start();
  std::unique_ptr<R3SphericalHarmonics> harmonics(new (std::nothrow) R3SphericalHarmonics(B, S));
  if (!harmonics || harmonics->NShells() != S || !harmonics->ShellHarmonics(S - 1)) {
    *error = "Unable to allocate spherical harmonics\n";
    return -1;
  }
  ForwardSphericalHarmonicTransform(*sgrid, *harmonics);
  if (debug) {
    Append(log, "Created spherical harmonics ...\n");
    Append(log, "  Time = %.2f seconds\n", timer.Elapsed());
    Append(log, "  # Coefficients = %d\n", S * 2 * B * B);
    Append(log, "  # Shells = %d\n", S);
    Append(log, "  Bandwidth = %d\n", B);
    Append(log, "  L2Norm = %g\n", harmonics->L2Norm());
  }

  timer.Start();
  const int N = DescriptorLength(parameters);
  float sum = ReduceCoefficients(*harmonics, parameters.descriptor_type, values);
  double norm = sqrt((double) sum);
  if ((parameters.normalization_type % 2 == 1) && (norm > 0) && (N > 0)) {
    for (int i = 0; i < N; i++) values[i] = (float) (values[i] / norm);
  }
  if (debug) {
    Append(log, "Created spherical harmonic descriptor ...\n");
    Append(log, "  Time = %.2f seconds\n", timer.Elapsed());
    Append(log, "  # Values = %d\n", N);
    Append(log, "  # Shells = %d\n", S);
    Append(log, "  Bandwidth = %d\n", B);
    Append(log, "  L2Norm = %g\n", norm);
  }

  if (parameters.normalization_type > 1) {
    timer.Start();
    float n2 = 0.0f;
    for (int i = 0; i < N; i++) n2 += values[i] * values[i];
    float n = sqrtf(n2);
    if (n > 0) {
      for (int i = 0; i < N; i++) values[i] /= n;
    }
    if (debug) {
      Append(log, "Normalized spherical harmonic descriptor ...\n");
      Append(log, "  Time = %.2f seconds\n", timer.Elapsed());
      Append(log, "  Normalization type = %d\n", parameters.normalization_type);
      Append(log, "  L2Norm = %g\n", n);
    }
  }

  return N;
}
