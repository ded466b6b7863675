#include "tool/Descriptors.h"

#include <emmintrin.h>

#include <cmath>
#include <memory>

#include "grid/R3Grid.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"
#include "spherical/SphericalTransform.h"
#include "tool/Messages.h"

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

int DescriptorLength(const DescriptorParameters& parameters) {
  return (int)(parameters.nshells *
               DescriptorValuesPerShell(parameters.descriptor_type, parameters.bandwidth));
}

DescriptorParameters DescriptorParametersFor(const DescriptorOptions& options, double radius) {
  return DescriptorParameters{options.nshells, options.bandwidth,       radius,
                              options.sigma,   options.descriptor_type, options.normalization,
                              options.debug};
}

double DescriptorThreadBytes(const DescriptorParameters& parameters) {
  const double b2 = (double)parameters.bandwidth * parameters.bandwidth;
  const double s = parameters.nshells;
  const double grid = 8 * 4 * b2 * s;       // 2B x 2B x S samples
  const double harmonics = 8 * 2 * b2 * s;  // 2B^2 doubles per shell
  const double positions = 8 * 3 * 4 * b2;  // one shell's distance-grid coordinates
  const double transform = 8 * 8 * b2;      // the transform's scratch
  const double records = 4 * 4.0 * DescriptorLength(parameters);  // slots waiting to be written
  const double stack = 8.0 * 1024 * 1024;
  return grid + harmonics + positions + transform + records + stack;
}

int IsSupportedBandwidth(int bandwidth) {
  if ((bandwidth < 1) || (bandwidth > kMaxTransformBandwidth)) return 0;
  return R2SphericalHarmonicTransformSize(2 * bandwidth);
}

// Area of the sphere of radius s + 0.5, in shell units, in single precision.
static float ShellWeight(int s) {
  float m = (float)(s + 0.5);
  return (float)(m * ((RN_PI * 4.0) * m));
}

float ReduceCoefficients(const R3SphericalHarmonics& harmonics, int type, float* values) {
  int nshells = harmonics.NShells();
  int bandwidth = harmonics.ShellHarmonics(0)->Bandwidth();
  float sum = 0.0f;
  int n = 0;
  for (int s = 0; s < nshells; s++) {
    float w = ShellWeight(s);
    float w2 = (float)((double)w * (double)w);
    if (type == 0) {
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
      for (int m = -l; m <= l; m++) {
        if (type == 2) {
          float v = (float)(harmonics.L2NormSquared(s, l, m) * w2);
          values[n++] = sqrtf(v);
          sum += v;
        } else {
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
  const double s = (sgrid.ZResolution() - 1) / radius;
  const R3Triad triad(R3negz_vector, R3posy_vector);
  R3Affine w2g(R4identity_matrix, 0);
  w2g.Transform(R3Affine(triad.InverseMatrix(), 0));
  w2g.Scale(s);
  w2g.Translate(R3Vector(-position.X(), -position.Y(), -position.Z()));
  sgrid.R3Grid::SetWorldToGridTransformation(w2g);
}

// A spherical grid of 2B x 2B x S samples, or null when it cannot be allocated.
static R3SphericalGrid* NewSphericalGrid(int B, int S) {
  R3SphericalGrid* sgrid = new (std::nothrow) R3SphericalGrid(2 * B, 2 * B, S);
  if (sgrid && !sgrid->GridValues()) {
    delete sgrid;
    return nullptr;
  }
  return sgrid;
}

int FinishDescriptor(const R3SphericalGrid& sgrid, const R3Point& position,
                     const DescriptorParameters& parameters, RNTime& timer,
                     R3SphericalHarmonics* reused, float* values, std::string* log,
                     const char** error) {
  const int S = parameters.nshells;
  const int B = parameters.bandwidth;
  const double R = parameters.radius;
  const double sigma = parameters.sigma;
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
                                       const DescriptorParameters& parameters)
    : grid_(grid), parameters_(parameters) {
  // The angles of R3SphericalGrid::WorldPosition, so the same bits.
  const int res = 2 * parameters.bandwidth;
  for (int n = 0; n < res; n++) {
    double phi, theta;
    R3SphericalGrid::SampleAngles(n, n, res, res, &phi, &theta);
    sin_phi_.push_back(sin(phi));
    cos_phi_.push_back(cos(phi));
    sin_theta_.push_back(sin(theta));
    cos_theta_.push_back(cos(theta));
  }
  gx_.resize(res * res);
  gy_.resize(res * res);
  gz_.resize(res * res);
}

DescriptorComputer::~DescriptorComputer() = default;

// Two trilinear values at once, lane by lane the operations of R3Grid::TrilinearValue, so the
// same bits; a pair with a coordinate outside the grid takes the scalar path.
template <typename Sample>
static inline void TrilinearPair(const Sample* values, const int resolution[3], int row_size,
                                 int sheet_size, const double* x, const double* y, const double* z,
                                 double* result) {
  const __m128d vx = _mm_loadu_pd(x), vy = _mm_loadu_pd(y), vz = _mm_loadu_pd(z);
  const __m128d zero = _mm_setzero_pd();
  const __m128d xmax = _mm_set1_pd(resolution[0] - 1);
  const __m128d ymax = _mm_set1_pd(resolution[1] - 1);
  const __m128d zmax = _mm_set1_pd(resolution[2] - 1);
  __m128d inside = _mm_and_pd(_mm_cmpge_pd(vx, zero), _mm_cmple_pd(vx, xmax));
  inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(vy, zero), _mm_cmple_pd(vy, ymax)));
  inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(vz, zero), _mm_cmple_pd(vz, zmax)));
  if (_mm_movemask_pd(inside) != 3) {
    result[0] = R3Grid::TrilinearValue(values, resolution, row_size, sheet_size, x[0], y[0], z[0]);
    result[1] = R3Grid::TrilinearValue(values, resolution, row_size, sheet_size, x[1], y[1], z[1]);
    return;
  }
  const __m128i vi = _mm_cvttpd_epi32(vx), vj = _mm_cvttpd_epi32(vy), vk = _mm_cvttpd_epi32(vz);
  const __m128d fx = _mm_sub_pd(vx, _mm_cvtepi32_pd(vi));
  const __m128d fy = _mm_sub_pd(vy, _mm_cvtepi32_pd(vj));
  const __m128d fz = _mm_sub_pd(vz, _mm_cvtepi32_pd(vk));
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d gx = _mm_sub_pd(one, fx), gy = _mm_sub_pd(one, fy), gz = _mm_sub_pd(one, fz);
  int i[2] = {_mm_cvtsi128_si32(vi), _mm_cvtsi128_si32(_mm_shuffle_epi32(vi, 1))};
  int j[2] = {_mm_cvtsi128_si32(vj), _mm_cvtsi128_si32(_mm_shuffle_epi32(vj, 1))};
  int k[2] = {_mm_cvtsi128_si32(vk), _mm_cvtsi128_si32(_mm_shuffle_epi32(vk, 1))};
  const Sample* v[2];
  int di[2], dj[2], dk[2];
  for (int lane = 0; lane < 2; lane++) {
    di[lane] = (i[lane] + 1 < resolution[0]) ? 1 : 0;
    dj[lane] = (j[lane] + 1 < resolution[1]) ? row_size : 0;
    dk[lane] = (k[lane] + 1 < resolution[2]) ? sheet_size : 0;
    v[lane] = values + i[lane] + j[lane] * row_size + k[lane] * sheet_size;
  }
  auto corner = [&](int a, int b, int c) {
    return _mm_set_pd((double)v[1][a * di[1] + b * dj[1] + c * dk[1]],
                      (double)v[0][a * di[0] + b * dj[0] + c * dk[0]]);
  };
  const __m128d gxgy = _mm_mul_pd(gx, gy), gxfy = _mm_mul_pd(gx, fy);
  const __m128d fxgy = _mm_mul_pd(fx, gy), fxfy = _mm_mul_pd(fx, fy);
  __m128d sum = _mm_setzero_pd();
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(gxgy, gz), corner(0, 0, 0)));
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(gxgy, fz), corner(0, 0, 1)));
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(gxfy, gz), corner(0, 1, 0)));
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(gxfy, fz), corner(0, 1, 1)));
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(fxgy, gz), corner(1, 0, 0)));
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(fxgy, fz), corner(1, 0, 1)));
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(fxfy, gz), corner(1, 1, 0)));
  sum = _mm_add_pd(sum, _mm_mul_pd(_mm_mul_pd(fxfy, fz), corner(1, 1, 1)));
  _mm_storeu_pd(result, sum);
}

template <typename Sample>
void DescriptorComputer::Fill(const Sample* grid_values) {
  const R3Grid& grid = grid_.Grid();
  const int resolution[3] = {grid.XResolution(), grid.YResolution(), grid.ZResolution()};
  const int row_size = grid.RowSize(), sheet_size = grid.SheetSize();
  const R4Matrix& a = sgrid_->GridToWorldTransformation().Matrix();
  const R4Matrix& b = grid.WorldToGridTransformation().Matrix();
  const double a00 = a[0][0], a01 = a[0][1], a02 = a[0][2], a03 = a[0][3];
  const double a10 = a[1][0], a11 = a[1][1], a12 = a[1][2], a13 = a[1][3];
  const double a20 = a[2][0], a21 = a[2][1], a22 = a[2][2], a23 = a[2][3];
  const double b00 = b[0][0], b01 = b[0][1], b02 = b[0][2], b03 = b[0][3];
  const double b10 = b[1][0], b11 = b[1][1], b12 = b[1][2], b13 = b[1][3];
  const double b20 = b[2][0], b21 = b[2][1], b22 = b[2][2], b23 = b[2][3];
  const double sigma = parameters_.sigma;
  const double c = 1.0 / pow(sqrt(RN_TWO_PI) * sigma, 3.0);
  const double q = sigma * (sigma * -2.0);
  const int S = parameters_.nshells, res = 2 * parameters_.bandwidth;
  const int n = res * res;
  const bool diagonal = (a01 == 0) && (a02 == 0) && (a10 == 0) && (a12 == 0) && (a20 == 0) &&
                        (a21 == 0) && (b01 == 0) && (b02 == 0) && (b10 == 0) && (b12 == 0) &&
                        (b20 == 0) && (b21 == 0);
  double* samples = sgrid_->GridValues();
  // Shell by shell in three passes, so that the arithmetic of the first and last passes
  // vectorizes; every sample goes through the same operations as in WorldPosition,
  // GridPosition and GridValue.
  for (int k = 0; k < S; k++, samples += n) {
    const double r = k;
    double* gx = gx_.data();
    double* gy = gy_.data();
    double* gz = gz_.data();
    if (diagonal) {
      // Both maps are scales and translations: the terms with a zero factor add only a
      // zero, which cannot change a finite sum that goes on to add the translation (or
      // only its sign, which no later step sees), so they are left out.
      for (int j = 0; j < res; j++) {
        const double rs = r * sin_theta_[j];
        const double y = r * cos_theta_[j];
        const double wy = a11 * y + a13;
        const double grid_y = b11 * wy + b13;
        for (int i = 0; i < res; i++) {
          const double wx = a00 * (rs * cos_phi_[i]) + a03;
          const double wz = a22 * (rs * sin_phi_[i]) + a23;
          gx[j * res + i] = b00 * wx + b03;
          gy[j * res + i] = grid_y;
          gz[j * res + i] = b22 * wz + b23;
        }
      }
    } else
      for (int j = 0; j < res; j++) {
        const double rs = r * sin_theta_[j];
        const double y = r * cos_theta_[j];
        const double* cos_phi = cos_phi_.data();
        const double* sin_phi = sin_phi_.data();
        for (int i = 0; i < res; i++) {
          const double x = rs * cos_phi[i];
          const double z = rs * sin_phi[i];
          const double wx = a00 * x + a01 * y + a02 * z + a03;
          const double wy = a10 * x + a11 * y + a12 * z + a13;
          const double wz = a20 * x + a21 * y + a22 * z + a23;
          gx[j * res + i] = b00 * wx + b01 * wy + b02 * wz + b03;
          gy[j * res + i] = b10 * wx + b11 * wy + b12 * wz + b13;
          gz[j * res + i] = b20 * wx + b21 * wy + b22 * wz + b23;
        }
      }
    int s = 0;
    for (; s + 1 < n; s += 2) {
      TrilinearPair(grid_values, resolution, row_size, sheet_size, gx + s, gy + s, gz + s,
                    samples + s);
    }
    for (; s < n; s++) {
      samples[s] = R3Grid::TrilinearValue(grid_values, resolution, row_size, sheet_size, gx[s],
                                          gy[s], gz[s]);
    }
    for (int t = 0; t < n; t++) samples[t] = exp(samples[t] / q) * c;
  }
}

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
  timer.Start();
  if (!sgrid_) sgrid_.reset(NewSphericalGrid(B, S));
  if (!sgrid_) {
    *error = "Unable to allocate spherical grid\n";
    return -1;
  }
  PlaceSphericalGrid(*sgrid_, position, parameters_.radius);
  if (grid_.FloatValues())
    Fill(grid_.FloatValues());
  else
    Fill(grid_.DoubleValues());
  if (!harmonics_) harmonics_.reset(NewHarmonics(B, S));
  if (!harmonics_) {
    *error = "Unable to allocate spherical harmonics\n";
    return -1;
  }
  return FinishDescriptor(*sgrid_, position, parameters_, timer, harmonics_.get(), values, log,
                          error);
}
