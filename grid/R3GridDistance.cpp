// Exact squared Euclidean distance transform: one pass per axis, each the lower envelope of
// the parabolas (x - p)^2 + f(p) of a line, built in linear time. The grid's own double array
// is reused as the integer work array (32-bit integers packed into its first half when the
// distances allow, 64-bit in place otherwise), so the strided passes move half the bytes and
// nothing as large as the grid is allocated.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "grid/R3Grid.h"

namespace {

// Columns swept together on the strided axes: enough neighbouring columns for a few whole
// cache lines per row read.
const int kBlockWidth = 32;

// Arithmetic wide enough for the envelope's numerators and their cross products.
template <typename T>
struct Wide;
template <>
struct Wide<int32_t> {
  typedef int64_t type;
};
template <>
struct Wide<int64_t> {
  typedef __int128 type;
};

// Scratch of one line: the parabolas of the envelope (apex, height) and the abscissa from
// which each is lowest, kept as the exact fraction start_num / start_den (start_den > 0).
template <typename T>
struct Envelope {
  typedef typename Wide<T>::type W;
  int* apex = nullptr;
  T* height = nullptr;
  W* start_num = nullptr;
  W* start_den = nullptr;
  ~Envelope()
  {
    delete[] apex;
    delete[] height;
    delete[] start_num;
    delete[] start_den;
  }
  bool Allocate(int n)
  {
    apex = new (std::nothrow) int[n];
    height = new (std::nothrow) T[n];
    start_num = new (std::nothrow) W[n];
    start_den = new (std::nothrow) W[n];
    return apex && height && start_num && start_den;
  }
};

// f[x] becomes min over p of (x - p)^2 + f[p]; far entries are no parabola at all. The
// intersections are compared as fractions by cross multiplication: exact, and without
// a division in the loop. The line must hold at least one finite entry.
template <typename T>
void LowerEnvelope(T* f, int n, Envelope<T>& e)
{
  typedef typename Wide<T>::type W;
  const T far = std::numeric_limits<T>::max();
  int* apex = e.apex;
  T* height = e.height;
  W* start_num = e.start_num;
  W* start_den = e.start_den;
  int k = -1;
  for (int q = 0; q < n; q++) {
    T fq = f[q];
    if (fq == far) continue;
    W num = 0, den = 1;
    while (k >= 0) {
      int p = apex[k];
      // q is lower than p beyond num / den.
      num = (W) (q - p) * (W) (q + p) + (W) fq - (W) height[k];
      den = (W) (2 * (q - p));
      // The first parabola is lowest from minus infinity: it is never removed.
      if (k > 0 && num * start_den[k] <= start_num[k] * den) k--;
      else break;
    }
    k++;
    apex[k] = q;
    height[k] = fq;
    start_num[k] = num;
    start_den[k] = den;
  }
  int j = 0;
  for (int x = 0; x < n; x++) {
    while (j < k && start_num[j + 1] < (W) x * start_den[j + 1]) j++;
    T d = (T) (x - apex[j]);
    f[x] = d * d + height[j];
  }
}

// Squared distance along one line of seeds (0) and empty samples (far).
template <typename T>
void SeedLine(T* f, int n)
{
  const T far = std::numeric_limits<T>::max();
  T d = far;
  for (int i = 0; i < n; i++) {
    if (f[i] == 0) d = 0;
    else if (d != far) d++;
    f[i] = d;
  }
  d = far;
  for (int i = n - 1; i >= 0; i--) {
    if (f[i] == 0) d = 0;
    else if (d != far) d++;
    if (d < f[i]) f[i] = d;
  }
  for (int i = 0; i < n; i++)
    if (f[i] != far) f[i] *= f[i];
}

// Marks the rows (seeds 0, empty far), takes their distances along x and packs them as T
// into the front of the array. Row r of T lies over doubles of rows <= r, all read before
// row r is written; memcpy keeps the reinterpretation well defined.
template <typename T>
__attribute__((noinline)) void RowPass(double* values, int nx, int nrows, double* dline, T* line)
{
  const T far = std::numeric_limits<T>::max();
  unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
  for (int r = 0; r < nrows; r++) {
    std::memcpy(dline, bytes + (size_t) r * nx * sizeof(double), sizeof(double) * nx);
    bool any = false;
    for (int i = 0; i < nx; i++) {
      // NaN is no zero: it is a seed.
      bool seed = !(dline[i] == 0);
      line[i] = seed ? 0 : far;
      any |= seed;
    }
    if (any) SeedLine(line, nx);
    std::memcpy(bytes + (size_t) r * nx * sizeof(T), line, sizeof(T) * nx);
  }
}

// Lower envelopes of the lines of length n and stride `stride` that start at
// base + b for b in [0, width), for every base in bases; width neighbouring lines are
// gathered into a block, swept, and written back.
template <typename T>
__attribute__((noinline)) void StridedPass(T* work, int nx, int n, size_t stride, size_t nbases,
                                           size_t base_step, T* block, Envelope<T>& e)
{
  const T far = std::numeric_limits<T>::max();
  for (size_t base_index = 0; base_index < nbases; base_index++) {
    T* base = work + base_index * base_step;
    for (int x0 = 0; x0 < nx; x0 += kBlockWidth) {
      int width = std::min(kBlockWidth, nx - x0);
      T* origin = base + x0;
      // Lines without a finite entry, and lines that are all seeds, are already final.
      T finite[kBlockWidth], nonzero[kBlockWidth];
      for (int b = 0; b < width; b++) finite[b] = nonzero[b] = 0;
      for (int y = 0; y < n; y++) {
        const T* src = origin + y * stride;
        for (int b = 0; b < width; b++) {
          T value = src[b];
          block[(size_t) b * n + y] = value;
          finite[b] |= (T) (value != far);
          nonzero[b] |= value;
        }
      }
      bool changed = false;
      for (int b = 0; b < width; b++) {
        if (!finite[b] || !nonzero[b]) continue;
        LowerEnvelope(block + (size_t) b * n, n, e);
        changed = true;
      }
      if (!changed) continue;
      for (int y = 0; y < n; y++) {
        T* dst = origin + y * stride;
        for (int b = 0; b < width; b++) dst[b] = block[(size_t) b * n + y];
      }
    }
  }
}

// Unpacks the T values into doubles, last first: double i covers T slots 2i and 2i + 1 (or
// slot i), all at or after i, so every slot is read before it is overwritten.
template <typename T>
__attribute__((noinline)) void Expand(double* values, size_t size, double far_value, T* tline,
                                      double* dline, size_t chunk)
{
  const T far = std::numeric_limits<T>::max();
  unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
  size_t hi = size;
  while (hi > 0) {
    size_t lo = (hi > chunk) ? hi - chunk : 0;
    size_t count = hi - lo;
    std::memcpy(tline, bytes + lo * sizeof(T), count * sizeof(T));
    for (size_t i = 0; i < count; i++) dline[i] = (tline[i] == far) ? far_value : (double) tline[i];
    std::memcpy(bytes + lo * sizeof(double), dline, count * sizeof(double));
    hi = lo;
  }
}

template <typename T>
int Transform(double* values, const int res[3], double far_value)
{
  int nx = res[0], ny = res[1], nz = res[2];
  int m = std::max(nx, std::max(ny, nz));
  size_t sheet = (size_t) nx * ny, size = sheet * nz;
  double* dline = new (std::nothrow) double[m];
  T* tline = new (std::nothrow) T[m];
  T* block = new (std::nothrow) T[(size_t) kBlockWidth * m];
  Envelope<T> e;
  bool ok = dline && tline && block && e.Allocate(m);
  if (ok) {
    T* work = reinterpret_cast<T*>(values);
    RowPass<T>(values, nx, ny * nz, dline, tline);
    if (ny > 1) StridedPass<T>(work, nx, ny, nx, nz, sheet, block, e);
    if (nz > 1) StridedPass<T>(work, nx, nz, sheet, ny, nx, block, e);
    Expand<T>(values, size, far_value, tline, dline, m);
  }
  delete[] dline;
  delete[] tline;
  delete[] block;
  return ok ? 1 : 0;
}

}  // namespace

double R3Grid::FarValue() const
{
  int m = std::max(resolution[0], std::max(resolution[1], resolution[2]));
  // Exact in doubles up to far beyond any grid that 32-bit indices allow to be dense.
  return (double) (m + 1) * (double) (m + 1) * (3.0 * m + 3.0);
}

int R3Grid::SquaredDistanceTransform()
{
  if (size == 0) return 1;
  int m = std::max(resolution[0], std::max(resolution[1], resolution[2]));
  // 32-bit work values hold every squared distance and envelope numerator (at most about
  // 4 (M - 1)^2) up to M = 23171; larger grids take 64-bit values.
  long long bound = 4LL * (m - 1) * (long long) (m - 1);
  int ok = (bound <= INT32_MAX - 1) ? Transform<int32_t>(values, resolution, FarValue())
                                    : Transform<int64_t>(values, resolution, FarValue());
  if (!ok) RNFail("Unable to allocate distance transform buffers for %d samples", m);
  return ok;
}

int R3Grid::Erode(double distance)
{
  for (int i = 0; i < size; i++) values[i] = (values[i] <= 1e-20) ? 1 : 0;
  if (!SquaredDistanceTransform()) return 0;
  double d2 = distance * distance;
  for (int i = 0; i < size; i++) values[i] = (values[i] <= d2) ? 0 : 1;
  return 1;
}

int R3Grid::Dilate(double distance)
{
  if (!SquaredDistanceTransform()) return 0;
  double d2 = distance * distance;
  for (int i = 0; i < size; i++) values[i] = (values[i] <= d2) ? 1 : 0;
  return 1;
}
