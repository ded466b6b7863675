#include "spherical/SphericalTransform.h"

#include <fftw3.h>
#include <libsharp/sharp.h>
#include <libsharp/sharp_almhelpers.h>
#include <libsharp/sharp_geomhelpers.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "foundation/RNBasics.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"

// Up to these bandwidths the cached table is faster than the library (measured by
// bench/transform_bench; its table is 8.4 MB at 128). Above them the library's
// on-the-fly recurrence is as fast or faster and needs no O(B^3) table.
static const int kAutomaticForwardTableBandwidth = 128;
static const int kAutomaticInverseTableBandwidth = 64;

// The library parallelizes internally with OpenMP; callers already run one
// transform per thread, so it is kept to the calling thread.
static const int kSharpFlags = SHARP_DP | SHARP_NO_OPENMP;

namespace {

struct Complex {
  double re, im;
};

// Everything a transform of one bandwidth needs, built once and then only read.
struct TransformTables {
  int B = 0;

  // Complex FFTs of length 2B, B at a time: each carries the two real latitude
  // circles j and 2B - 1 - j as real and imaginary part, which is several times
  // faster than 2B real transforms and hands over the sums and differences of the
  // mirrored circles that the Legendre step needs. Executed on per-thread scratch
  // of the planning arrays' alignment.
  std::once_flag fft_once;
  fftw_plan forward_fft = nullptr;
  fftw_plan inverse_fft = nullptr;

  // Forward table: for order m, the degrees l = m, m + 2, ... (even) and then
  // l = m + 1, m + 3, ... (odd), each a row of
  // sqrt(2 pi) w(j) P(l, m)(cos theta(j)) / (2B) over the northern latitudes
  // j = 0 ... B - 1 (the southern ones are folded onto them), padded with zeros
  // to RowLength(B).
  std::once_flag forward_once;
  double* forward_table = nullptr;
  size_t* forward_offset = nullptr;

  // Inverse table: for order m, degrees l = m, m + 2, ... then m + 1, m + 3, ...,
  // each a row of P(l, m)(cos theta(j)) for j = 0 ... B - 1 padded to RowLength(B).
  std::once_flag inverse_once;
  double* inverse_table = nullptr;
  size_t* inverse_offset = nullptr;

  // The library's description of the grid (rings of Fejer's first rule are the
  // same nodes with the same weights) and of the triangular m-major coefficients,
  // which is exactly the order of the non-negative orders.
  std::once_flag sharp_once;
  sharp_geom_info* geometry = nullptr;
  sharp_alm_info* alm = nullptr;
};

// Coefficient positions of one bandwidth.
struct R2SphericalHarmonicsIndex {
  explicit R2SphericalHarmonicsIndex(int bandwidth) : B(bandwidth) {}
  int operator()(int l, int m) const { return R2SphericalHarmonics::CoefficientIndex(B, l, m); }
  int B;
};

TransformTables* tables[kMaxTransformBandwidth + 1];
std::once_flag tables_once[kMaxTransformBandwidth + 1];
// FFTW's planner is not thread-safe; executing a finished plan is.
std::mutex fftw_planner_mutex;

// Per-thread scratch memory, kept between calls; FFTW alignment.
struct Workspace {
  double* data = nullptr;
  size_t size = 0;
  ~Workspace() { fftw_free(data); }
  double* Get(size_t n) {
    if (n > size) {
      fftw_free(data);
      data = (double*)fftw_malloc(sizeof(double) * n);
      size = data ? n : 0;
    }
    return data;
  }
};
thread_local Workspace workspace;

TransformTables* Tables(int B) {
  std::call_once(tables_once[B], [B]() {
    TransformTables* t = new (std::nothrow) TransformTables();
    if (t) t->B = B;
    tables[B] = t;
  });
  return tables[B];
}

double Theta(int j, int B) { return (2 * j + 1) * M_PI / (4.0 * B); }

// Quadrature weight of latitude j.
double Weight(int j, int B) {
  double theta = Theta(j, B);
  double sum = 0.0;
  for (int h = 0; h < B; h++) sum += sin((2 * h + 1) * theta) / (2 * h + 1);
  return (2.0 / B) * sin(theta) * sum;
}

// Normalized associated Legendre values P(l, m)(cos theta), l = m ... B - 1, by the
// three-term recurrence in degree; the sectoral start uses sin theta directly,
// which stays accurate near the poles.
void LegendreColumn(int m, int B, double theta, double* values) {
  double x = cos(theta), s = sin(theta);
  double p = sqrt(0.5);
  for (int k = 1; k <= m; k++) p = -sqrt((2.0 * k + 1.0) / (2.0 * k)) * s * p;
  double previous = 0.0;
  double current = p;
  for (int l = m; l < B; l++) {
    values[l - m] = current;
    if (l + 1 >= B) break;
    double a = sqrt((2.0 * l + 3.0) / (2.0 * l + 1.0) * (l - m + 1.0) / (l + m + 1.0)) *
               (2.0 * l + 1.0) / (l - m + 1.0);
    double c = 0.0;
    if (l > m) {
      c = -sqrt((2.0 * l + 3.0) / (2.0 * l - 1.0) * (l - m + 1.0) / (l + m + 1.0) *
                (double)(l - m) / (double)(l + m)) *
          (l + m) / (l - m + 1.0);
    }
    double next = a * x * current + c * previous;
    previous = current;
    current = next;
  }
}

int NumberEven(int m, int B) { return (B - m + 1) / 2; }
int NumberOdd(int m, int B) { return (B - m) / 2; }

void BuildFFT(TransformTables* t) {
  const int B = t->B, n = 2 * B;
  std::lock_guard<std::mutex> lock(fftw_planner_mutex);
  fftw_complex* in = (fftw_complex*)fftw_malloc(sizeof(fftw_complex) * n * B);
  fftw_complex* out = (fftw_complex*)fftw_malloc(sizeof(fftw_complex) * n * B);
  if (!in || !out) {
    fftw_free(in);
    fftw_free(out);
    return;
  }
  // Estimated plans: measured ones would pick the algorithm by timing, and so
  // give results whose last bits depend on the machine's load.
  t->forward_fft = fftw_plan_many_dft(1, &n, B, in, nullptr, 1, n, out, nullptr, 1, n, FFTW_FORWARD,
                                      FFTW_ESTIMATE);
  t->inverse_fft = fftw_plan_many_dft(1, &n, B, in, nullptr, 1, n, out, nullptr, 1, n,
                                      FFTW_BACKWARD, FFTW_ESTIMATE);
  fftw_free(in);
  fftw_free(out);
}

// Lanes of the partial sums in Project; table rows are padded to a multiple of them.
const int kLanes = 8;  // the sum tree in Project is written for 8

int RowLength(int B) { return (B + kLanes - 1) / kLanes * kLanes; }

void BuildForwardTable(TransformTables* t) {
  const int B = t->B, P = RowLength(B);
  size_t* offset = new (std::nothrow) size_t[B + 1];
  if (!offset) return;
  offset[0] = 0;
  for (int m = 0; m < B; m++) offset[m + 1] = offset[m] + (size_t)P * (B - m);
  double* table = new (std::nothrow) double[offset[B]]();
  double* column = new (std::nothrow) double[B];
  if (!table || !column) {
    delete[] offset;
    delete[] table;
    delete[] column;
    return;
  }
  // The 1/2 of separating the two circles of a complex transform is folded in.
  const double scale = sqrt(2.0 * M_PI) / (2.0 * B) * 0.5;
  for (int j = 0; j < B; j++) {
    double theta = Theta(j, B);
    double w = Weight(j, B) * scale;
    for (int m = 0; m < B; m++) {
      LegendreColumn(m, B, theta, column);
      int ne = NumberEven(m, B), no = NumberOdd(m, B);
      double* even = table + offset[m] + j;
      double* odd = even + (size_t)P * ne;
      for (int i = 0; i < ne; i++) even[(size_t)i * P] = w * column[2 * i];
      for (int i = 0; i < no; i++) odd[(size_t)i * P] = w * column[2 * i + 1];
    }
  }
  delete[] column;
  t->forward_offset = offset;
  t->forward_table = table;
}

void BuildInverseTable(TransformTables* t) {
  const int B = t->B, P = RowLength(B);
  size_t* offset = new (std::nothrow) size_t[B + 1];
  if (!offset) return;
  offset[0] = 0;
  for (int m = 0; m < B; m++) offset[m + 1] = offset[m] + (size_t)P * (B - m);
  double* table = new (std::nothrow) double[offset[B]]();
  double* column = new (std::nothrow) double[B];
  if (!table || !column) {
    delete[] offset;
    delete[] table;
    delete[] column;
    return;
  }
  for (int j = 0; j < B; j++) {
    double theta = Theta(j, B);
    for (int m = 0; m < B; m++) {
      LegendreColumn(m, B, theta, column);
      int ne = NumberEven(m, B);
      double* rows = table + offset[m];
      for (int l = m; l < B; l++) {
        int d = l - m;
        int row = (d % 2 == 0) ? d / 2 : ne + d / 2;
        rows[(size_t)row * P + j] = column[d];
      }
    }
  }
  delete[] column;
  t->inverse_offset = offset;
  t->inverse_table = table;
}

void BuildSharp(TransformTables* t) {
  const int B = t->B, n = 2 * B;
  sharp_make_fejer1_geom_info(n, n, 0.0, 1, n, &t->geometry);
  sharp_make_triangular_alm_info(B - 1, B - 1, 1, &t->alm);
}

TransformTables* FFTTables(int B) {
  TransformTables* t = Tables(B);
  if (!t) return nullptr;
  std::call_once(t->fft_once, BuildFFT, t);
  return (t->forward_fft && t->inverse_fft) ? t : nullptr;
}

TransformTables* ForwardTables(int B) {
  TransformTables* t = FFTTables(B);
  if (!t) return nullptr;
  std::call_once(t->forward_once, BuildForwardTable, t);
  return t->forward_table ? t : nullptr;
}

TransformTables* InverseTables(int B) {
  TransformTables* t = FFTTables(B);
  if (!t) return nullptr;
  std::call_once(t->inverse_once, BuildInverseTable, t);
  return t->inverse_table ? t : nullptr;
}

TransformTables* SharpTables(int B) {
  TransformTables* t = Tables(B);
  if (!t) return nullptr;
  std::call_once(t->sharp_once, BuildSharp, t);
  return (t->geometry && t->alm) ? t : nullptr;
}

// Negative orders of a real function: c(l, -m) = (-1)^m conj(c(l, m)).
void FillNegativeOrders(double* coefficients, int B) {
  // The degrees of one order are contiguous in both blocks.
  R2SphericalHarmonicsIndex index(B);
  for (int m = 1; m < B; m++) {
    const double sign = (m % 2) ? -1.0 : 1.0;
    const double* c = coefficients + index(m, m);
    double* d = coefficients + index(m, -m);
    for (int i = 0; i < 2 * (B - m); i += 2) {
      d[i] = sign * c[i];
      d[i + 1] = -sign * c[i + 1];
    }
  }
}

// acc(i) = sum over j of row(i)(j) x(j), for the real and imaginary parts, with
// rows of length P (a multiple of kLanes). The source fixes the order of every
// addition (kLanes partial sums, then a fixed tree), so vector width does not
// change a bit; hence the AVX2 clone (no FMA: contraction is off).
typedef double Lanes __attribute__((vector_size(4 * sizeof(double))));

__attribute__((target_clones("avx2", "default"))) void Project(const double* table,
                                                               const double* xr, const double* xi,
                                                               int P, int count, double* accr,
                                                               double* acci) {
  for (int i = 0; i < count; i++) {
    const double* row = table + (size_t)i * P;
    Lanes r0 = {0, 0, 0, 0}, r1 = r0, s0 = r0, s1 = r0;
    for (int j = 0; j < P; j += kLanes) {
      Lanes t0, t1, x0, x1, y0, y1;
      memcpy(&t0, row + j, sizeof(Lanes));
      memcpy(&t1, row + j + 4, sizeof(Lanes));
      memcpy(&x0, xr + j, sizeof(Lanes));
      memcpy(&x1, xr + j + 4, sizeof(Lanes));
      memcpy(&y0, xi + j, sizeof(Lanes));
      memcpy(&y1, xi + j + 4, sizeof(Lanes));
      r0 += t0 * x0;
      r1 += t1 * x1;
      s0 += t0 * y0;
      s1 += t1 * y1;
    }
    Lanes r = r0 + r1, s = s0 + s1;
    accr[i] = (r[0] + r[1]) + (r[2] + r[3]);
    acci[i] = (s[0] + s[1]) + (s[2] + s[3]);
  }
}

// s(j) = sum over i of row(i)(j) c(i), real and imaginary parts, i in order, with
// rows of length P (a multiple of kLanes).
__attribute__((target_clones("avx2", "default"))) void Synthesize(const double* table,
                                                                  const double* cr,
                                                                  const double* ci, int P,
                                                                  int count, double* sr,
                                                                  double* si) {
  for (int j = 0; j < P; j += 4) {
    Lanes r = {0, 0, 0, 0}, s = r;
    for (int i = 0; i < count; i++) {
      Lanes t;
      memcpy(&t, table + (size_t)i * P + j, sizeof(Lanes));
      Lanes x = {cr[i], cr[i], cr[i], cr[i]}, y = {ci[i], ci[i], ci[i], ci[i]};
      r += t * x;
      s += t * y;
    }
    memcpy(sr + j, &r, sizeof(Lanes));
    memcpy(si + j, &s, sizeof(Lanes));
  }
}

// Packs circles j and 2B - 1 - j of a sphere as one complex row of the scratch.
void PackCircles(const double* samples, int B, Complex* packed) {
  const int n = 2 * B;
  for (int j = 0; j < B; j++) {
    const double* north = samples + (size_t)j * n;
    const double* south = samples + (size_t)(n - 1 - j) * n;
    Complex* row = packed + (size_t)j * n;
    for (int k = 0; k < n; k++) {
      row[k].re = north[k];
      row[k].im = south[k];
    }
  }
}

void ForwardTable(const TransformTables* t, const double* samples, double* coefficients,
                  double* scratch) {
  const int B = t->B, n = 2 * B, P = RowLength(B);
  Complex* packed = (Complex*)scratch;
  Complex* spectrum = packed + (size_t)n * B;
  double* er = (double*)(spectrum + (size_t)n * B);
  double* ei = er + P;
  double* odr = ei + P;
  double* odi = odr + P;
  double* accr = odi + P;
  double* acci = accr + P;
  for (int j = B; j < P; j++) er[j] = ei[j] = odr[j] = odi[j] = 0.0;

  PackCircles(samples, B, packed);
  fftw_execute_dft(t->forward_fft, (fftw_complex*)packed, (fftw_complex*)spectrum);

  R2SphericalHarmonicsIndex index(B);
  for (int m = 0; m < B; m++) {
    // With Z the transform of north + i south, 2 north(m) = Z(m) + conj(Z(-m)) and
    // 2i south(m) = Z(m) - conj(Z(-m)). Latitudes j and 2B - 1 - j have opposite
    // cosines, so P(l, m) differs there by (-1)^(l + m): even degrees see the sum of
    // the two circles, odd degrees the difference.
    const int mirror = (n - m) % n;
    for (int j = 0; j < B; j++) {
      const Complex& z = spectrum[(size_t)j * n + m];
      const Complex& w = spectrum[(size_t)j * n + mirror];
      double a = z.re, b = z.im, c = w.re, d = w.im;
      er[j] = (a + c) + (b + d);
      ei[j] = (b - d) + (c - a);
      odr[j] = (a + c) - (b + d);
      odi[j] = (b - d) - (c - a);
    }
    const int ne = NumberEven(m, B), no = NumberOdd(m, B);
    const double* even = t->forward_table + t->forward_offset[m];
    const double* odd = even + (size_t)P * ne;
    Project(even, er, ei, P, ne, accr, acci);
    for (int i = 0; i < ne; i++) {
      double* c = coefficients + index(m + 2 * i, m);
      c[0] = accr[i];
      c[1] = acci[i];
    }
    Project(odd, odr, odi, P, no, accr, acci);
    for (int i = 0; i < no; i++) {
      double* c = coefficients + index(m + 2 * i + 1, m);
      c[0] = accr[i];
      c[1] = acci[i];
    }
  }
  FillNegativeOrders(coefficients, B);
}

size_t ForwardTableScratch(int B) {
  size_t n = 2 * (size_t)B;
  return 4 * n * B + 6 * (size_t)RowLength(B);
}

// Combined coefficients of order m >= 0 for the real part of the synthesis:
// Re(sum over m of c(l, m) Y(l, m)) = sum over m >= 0 of Re(a(l, m) e^(i m phi)) P(l, m)
// with a(l, 0) = Re c(l, 0) and a(l, m) = c(l, m) + (-1)^m conj(c(l, -m)).
void CombineOrders(const R2SphericalHarmonicsIndex& index, const double* coefficients, int l, int m,
                   double* re, double* im) {
  const double* c = coefficients + index(l, m);
  if (m == 0) {
    *re = c[0];
    *im = 0.0;
    return;
  }
  const double* d = coefficients + index(l, -m);
  double sign = (m % 2) ? -1.0 : 1.0;
  *re = c[0] + sign * d[0];
  *im = c[1] - sign * d[1];
}

void InverseTable(const TransformTables* t, const double* coefficients, double* samples,
                  double* scratch) {
  const int B = t->B, n = 2 * B;
  Complex* spectrum = (Complex*)scratch;
  Complex* packed = spectrum + (size_t)n * B;
  const int P = RowLength(B);
  double* se_r = (double*)(packed + (size_t)n * B);
  double* se_i = se_r + P;
  double* so_r = se_i + P;
  double* so_i = so_r + P;
  double* cr = so_i + P;
  double* ci = cr + P;

  // The harmonics carry 1 / sqrt(2 pi) in longitude; the transform adds every
  // order m > 0 twice (as m and as -m), hence its half.
  const double scale = 1.0 / sqrt(2.0 * M_PI);
  R2SphericalHarmonicsIndex index(B);
  for (int m = 0; m < B; m++) {
    const double factor = (m == 0) ? scale : 0.5 * scale;
    const int ne = NumberEven(m, B), no = NumberOdd(m, B);
    const double* rows = t->inverse_table + t->inverse_offset[m];
    for (int i = 0; i < ne; i++) {
      CombineOrders(index, coefficients, m + 2 * i, m, &cr[i], &ci[i]);
      cr[i] *= factor;
      ci[i] *= factor;
    }
    Synthesize(rows, cr, ci, P, ne, se_r, se_i);
    for (int i = 0; i < no; i++) {
      CombineOrders(index, coefficients, m + 2 * i + 1, m, &cr[i], &ci[i]);
      cr[i] *= factor;
      ci[i] *= factor;
    }
    Synthesize(rows + (size_t)ne * P, cr, ci, P, no, so_r, so_i);
    // North X = even + odd, south Y = even - odd; one complex transform of
    // W(m) = X(m) + i Y(m), W(-m) = conj(X(m)) + i conj(Y(m)) gives north + i south.
    for (int j = 0; j < B; j++) {
      double xr = se_r[j] + so_r[j], xi = se_i[j] + so_i[j];
      double yr = se_r[j] - so_r[j], yi = se_i[j] - so_i[j];
      Complex* row = spectrum + (size_t)j * n;
      if (m == 0) {
        row[0].re = xr;
        row[0].im = yr;
        continue;
      }
      row[m].re = xr - yi;
      row[m].im = xi + yr;
      row[n - m].re = xr + yi;
      row[n - m].im = yr - xi;
    }
  }
  // The Nyquist order of 2B longitudes takes no part.
  for (int j = 0; j < B; j++) spectrum[(size_t)j * n + B] = Complex{0.0, 0.0};

  fftw_execute_dft(t->inverse_fft, (fftw_complex*)spectrum, (fftw_complex*)packed);
  for (int j = 0; j < B; j++) {
    double* north = samples + (size_t)j * n;
    double* south = samples + (size_t)(n - 1 - j) * n;
    const Complex* row = packed + (size_t)j * n;
    for (int k = 0; k < n; k++) {
      north[k] = row[k].re;
      south[k] = row[k].im;
    }
  }
}

size_t InverseTableScratch(int B) {
  size_t n = 2 * (size_t)B;
  return 4 * n * B + 6 * (size_t)RowLength(B);
}

void ForwardSharp(const TransformTables* t, const double* samples, double* coefficients) {
  // The non-negative orders come out in place: the library's triangular m-major
  // layout is the first B (B + 1) / 2 positions of ours.
  void* alm = coefficients;
  void* map = const_cast<double*>(samples);
  sharp_execute(SHARP_MAP2ALM, 0, &alm, &map, t->geometry, t->alm, kSharpFlags, nullptr, nullptr);
  FillNegativeOrders(coefficients, t->B);
}

void InverseSharp(const TransformTables* t, const double* coefficients, double* samples,
                  double* scratch) {
  const int B = t->B;
  // The library synthesizes a real map from the non-negative orders as
  // a(l, 0) Y(l, 0) + 2 Re(a(l, m) Y(l, m)), so the combined orders are halved.
  R2SphericalHarmonicsIndex index(B);
  double* a = scratch;
  for (int l = 0; l < B; l++) {
    a[index(l, 0)] = coefficients[index(l, 0)];
    a[index(l, 0) + 1] = 0.0;
  }
  for (int m = 1; m < B; m++) {
    const double sign = (m % 2) ? -1.0 : 1.0;
    const double* c = coefficients + index(m, m);
    const double* e = coefficients + index(m, -m);
    double* d = a + index(m, m);
    for (int i = 0; i < 2 * (B - m); i += 2) {
      d[i] = 0.5 * (c[i] + sign * e[i]);
      d[i + 1] = 0.5 * (c[i + 1] - sign * e[i + 1]);
    }
  }
  void* alm = a;
  void* map = samples;
  sharp_execute(SHARP_ALM2MAP, 0, &alm, &map, t->geometry, t->alm, kSharpFlags, nullptr, nullptr);
}

int CheckSize(int size) {
  if (R2SphericalHarmonicTransformSize(size)) return 1;
  RNFail("Unsupported spherical harmonic transform size %d (must be 2B for 1 <= B <= %d)", size,
         kMaxTransformBandwidth);
  return 0;
}

R2SphericalTransformMethod Resolve(R2SphericalTransformMethod method, int B, int forward) {
  if (method != R2_SPHERICAL_TRANSFORM_AUTOMATIC) return method;
  int bound = forward ? kAutomaticForwardTableBandwidth : kAutomaticInverseTableBandwidth;
  return (B <= bound) ? R2_SPHERICAL_TRANSFORM_TABLE : R2_SPHERICAL_TRANSFORM_LIBRARY;
}

// Forward transform of nspheres consecutive sample matrices with one set of
// tables and one scratch area.
int ForwardMany(const double* samples, int nspheres, double* const* coefficients, int size,
                R2SphericalTransformMethod method) {
  if (!CheckSize(size)) return 0;
  const int B = size / 2;
  const size_t stride = (size_t)size * size;
  method = Resolve(method, B, 1);
  if (method == R2_SPHERICAL_TRANSFORM_TABLE) {
    if (B > kMaxTableTransformBandwidth) {
      RNFail("Spherical harmonic transform table too large for bandwidth %d", B);
      return 0;
    }
    TransformTables* t = ForwardTables(B);
    double* scratch = workspace.Get(ForwardTableScratch(B));
    if (!t || !scratch) {
      RNFail("Unable to allocate spherical harmonic transform tables for bandwidth %d", B);
      return 0;
    }
    for (int s = 0; s < nspheres; s++) {
      ForwardTable(t, samples + s * stride, coefficients[s], scratch);
    }
  } else {
    TransformTables* t = SharpTables(B);
    if (!t) {
      RNFail("Unable to allocate spherical harmonic transform tables for bandwidth %d", B);
      return 0;
    }
    for (int s = 0; s < nspheres; s++) ForwardSharp(t, samples + s * stride, coefficients[s]);
  }
  return nspheres * size;
}

int InverseOne(const double* coefficients, double* samples, int size,
               R2SphericalTransformMethod method) {
  if (!CheckSize(size)) return 0;
  const int B = size / 2;
  method = Resolve(method, B, 0);
  if (method == R2_SPHERICAL_TRANSFORM_TABLE) {
    if (B > kMaxTableTransformBandwidth) {
      RNFail("Spherical harmonic transform table too large for bandwidth %d", B);
      return 0;
    }
    TransformTables* t = InverseTables(B);
    double* scratch = workspace.Get(InverseTableScratch(B));
    if (!t || !scratch) {
      RNFail("Unable to allocate spherical harmonic transform tables for bandwidth %d", B);
      return 0;
    }
    InverseTable(t, coefficients, samples, scratch);
  } else {
    TransformTables* t = SharpTables(B);
    double* scratch = workspace.Get(2 * (size_t)B * B);
    if (!t || !scratch) {
      RNFail("Unable to allocate spherical harmonic transform tables for bandwidth %d", B);
      return 0;
    }
    InverseSharp(t, coefficients, samples, scratch);
  }
  return size;
}

}  // namespace

int R2SphericalHarmonicTransformSize(int size) {
  return (size >= 2) && (size <= 2 * kMaxTransformBandwidth) && (size % 2 == 0);
}

int R2ForwardSphericalHarmonicTransform(const double* samples, double* coefficients, int size,
                                        R2SphericalTransformMethod method) {
  return ForwardMany(samples, 1, &coefficients, size, method);
}

int R2InverseSphericalHarmonicTransform(const double* coefficients, double* samples, int size,
                                        R2SphericalTransformMethod method) {
  return InverseOne(coefficients, samples, size, method);
}

int R2ForwardSphericalHarmonicTransform(const double* samples, double* coefficients, int size) {
  return ForwardMany(samples, 1, &coefficients, size, R2_SPHERICAL_TRANSFORM_AUTOMATIC);
}

int R2ForwardSphericalHarmonicTransforms(const double* samples, int nspheres,
                                         double* const* coefficients, int size) {
  if (nspheres <= 0) return 0;
  return ForwardMany(samples, nspheres, coefficients, size, R2_SPHERICAL_TRANSFORM_AUTOMATIC);
}

int R2InverseSphericalHarmonicTransform(const double* coefficients, double* samples, int size) {
  return InverseOne(coefficients, samples, size, R2_SPHERICAL_TRANSFORM_AUTOMATIC);
}

// The grid and the coefficient sets must agree in size before anything is written.
static int CheckShells(const R3SphericalGrid& grid, const R3SphericalHarmonics& harmonics,
                       int nshells) {
  const int xres = grid.XResolution(), yres = grid.YResolution();
  int fits = (xres == yres) && R2SphericalHarmonicTransformSize(yres) &&
             (grid.GridValues() != nullptr) && (harmonics.NShells() >= nshells) &&
             (grid.ZResolution() >= nshells);
  for (int k = 0; fits && (k < nshells); k++) {
    const R2SphericalHarmonics* shell = harmonics.ShellHarmonics(k);
    fits = (shell->Bandwidth() == yres / 2) && (shell->Coefficients() != nullptr);
  }
  if (!fits) {
    RNFail(
        "Spherical grid of %d x %d x %d does not fit spherical harmonics of bandwidth %d with %d "
        "shells",
        xres, yres, grid.ZResolution(), harmonics.Bandwidth(), harmonics.NShells());
  }
  return fits;
}

int ForwardSphericalHarmonicTransform(const R3SphericalGrid& grid,
                                      R3SphericalHarmonics& harmonics) {
  const int zres = grid.ZResolution();
  if (zres <= 0) return 0;
  if (!CheckShells(grid, harmonics, zres)) return 0;
  double* small[64];
  double** outputs = (zres <= 64) ? small : new (std::nothrow) double*[zres];
  if (!outputs) {
    RNFail("Unable to allocate spherical harmonic transform of %d shells", zres);
    return 0;
  }
  for (int k = 0; k < zres; k++) outputs[k] = harmonics.ShellHarmonics(k)->Coefficients();
  int result =
      R2ForwardSphericalHarmonicTransforms(grid.GridValues(), zres, outputs, grid.YResolution());
  if (outputs != small) delete[] outputs;
  return result;
}

int InverseSphericalHarmonicTransform(const R3SphericalHarmonics& harmonics,
                                      R3SphericalGrid& grid) {
  const int nshells = harmonics.NShells();
  if (nshells <= 0) return 0;
  if (!CheckShells(grid, harmonics, nshells)) return 0;
  const int size = grid.YResolution();
  const size_t stride = (size_t)size * size;
  int result = 0;
  for (int k = 0; k < nshells; k++) {
    result += R2InverseSphericalHarmonicTransform(harmonics.ShellHarmonics(k)->Coefficients(),
                                                  grid.GridValues() + k * stride, size);
  }
  return result;
}
