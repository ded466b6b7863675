// Exact squared Euclidean distance transform: one pass per axis, each the lower envelope of
// the parabolas (x - p)^2 + f(p) of a line, built in linear time. The array's own doubles are
// reused as the integer work array (32-bit integers packed into its first half when the
// distances allow, 64-bit in place otherwise), so the strided passes move half the bytes and
// nothing as large as the array is allocated.
#include "foundation/RNDistanceTransform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "foundation/RNThreads.h"

namespace {

// Columns swept together on the strided axes: a whole cache line per row read, and a block
// of lines of 512 samples still fits the first-level cache.
const int kBlockWidth = 16;

// The mark of samples without any seed in reach. For 32 bits every squared distance stays
// below 2^29, so twice a distance is below the mark, the mark plus a small square fits, and
// two marks plus 2 fit 32 unsigned bits: the pruning test below needs no special case.
template <typename T>
struct Far;
template <>
struct Far<int32_t> {
  static const int32_t value = INT32_MAX - 255;
};
template <>
struct Far<int64_t> {
  static const int64_t value = INT64_MAX;
};

// Whether the point (p, f[p] + p^2) can be a vertex of the lower convex hull of the line's
// points: it is not when it lies on or above the chord of its two neighbours,
// 2 f[p] >= f[p - 1] + f[p + 1] + 2. Far entries are no points; next to one, p stays.
inline bool HullCandidate(int32_t a, int32_t fp, int32_t b) {
  return (fp != Far<int32_t>::value) & (2u * (uint32_t)fp < (uint32_t)a + (uint32_t)b + 2u);
}
inline bool HullCandidate(int64_t a, int64_t fp, int64_t b) {
  const int64_t far = Far<int64_t>::value;
  return (fp != far) & ((a == far) | (b == far) | ((__int128)2 * fp < (__int128)a + b + 2));
}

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

// floor(num / den) for den > 0. With 32-bit distances the fraction's terms stay far below
// 2^53 and its distance from an integer, when it is none, is at least 1 / den, far above the
// rounding of one double division (cheaper than an integer one). The conversion truncates;
// one step down makes it the floor for negative fractions.
inline int64_t FloorFraction(int64_t num, int64_t den) {
  double t = (double)num / (double)den;
  int64_t q = (int64_t)t;
  return q - ((double)q > t ? 1 : 0);
}
inline __int128 FloorFraction(__int128 num, __int128 den) {
  __int128 q = num / den;
  if (num % den != 0 && num < 0) q--;
  return q;
}

// Scratch of one line: the candidate sites, then the parabolas of the envelope (apex,
// height) and the abscissa from which each is lowest, kept as the exact fraction
// start_num / start_den (start_den > 0).
template <typename T>
struct Envelope {
  typedef typename Wide<T>::type W;
  T* original = nullptr;
  unsigned char* candidate = nullptr;
  int* site = nullptr;
  int* owner = nullptr;
  int* apex = nullptr;
  T* height = nullptr;
  W* start_num = nullptr;
  W* start_den = nullptr;
  ~Envelope() {
    delete[] original;
    delete[] candidate;
    delete[] site;
    delete[] owner;
    delete[] apex;
    delete[] height;
    delete[] start_num;
    delete[] start_den;
  }
  bool Allocate(int n) {
    original = new (std::nothrow) T[n];
    candidate = new (std::nothrow) unsigned char[n];
    site = new (std::nothrow) int[n];
    owner = new (std::nothrow) int[(size_t)n + 1];
    apex = new (std::nothrow) int[n];
    height = new (std::nothrow) T[n];
    start_num = new (std::nothrow) W[n];
    start_den = new (std::nothrow) W[n];
    return original && candidate && site && owner && apex && height && start_num && start_den;
  }
};

// f[x] becomes min over p of (x - p)^2 + f[p]; far entries are no parabola at all. The line
// must hold at least one finite entry. With labels, labels[x] becomes the label of the apex
// of x's parabola (scratch: n doubles in label_out).
template <typename T>
void LowerEnvelope(T* f, int n, Envelope<T>& e, double* labels = nullptr,
                   double* label_out = nullptr) {
  typedef typename Wide<T>::type W;
  const T far = Far<T>::value;
  int* site = e.site;
  int* apex = e.apex;
  T* height = e.height;
  W* start_num = e.start_num;
  W* start_den = e.start_den;

  // The minimum depends only on the lower convex hull of the points (p, f[p] + p^2): the
  // points that cannot be its vertices are dropped before the envelope is built, and the
  // candidates are gathered without branches.
  int m = 0;
  site[0] = 0;
  m += (f[0] != far);
  unsigned char* candidate = e.candidate;
  for (int p = 1; p < n - 1; p++) candidate[p] = HullCandidate(f[p - 1], f[p], f[p + 1]);
  for (int p = 1; p < n - 1; p++) {
    site[m] = p;
    m += candidate[p];
  }
  if (n > 1) {
    site[m] = n - 1;
    m += (f[n - 1] != far);
  }

  // The envelope, with the intersections compared as fractions by cross multiplication:
  // exact, and no division in the loop.
  // The first parabola is lowest from minus infinity, a start below every fraction: the
  // numerators exceed minus the largest height (-2^30, or -2^63 in 64 bits) and the
  // denominators are at least 2, while the cross products stay within W.
  const W minus_infinity = -((W)1 << (sizeof(T) == 4 ? 40 : 64));
  int k = 0;
  apex[0] = site[0];
  height[0] = f[site[0]];
  start_num[0] = minus_infinity;
  start_den[0] = 1;
  for (int c = 1; c < m; c++) {
    int q = site[c];
    T fq = f[q];
    W num, den;
    for (;;) {
      int p = apex[k];
      // q is lower than p beyond num / den.
      num = (W)(q - p) * (W)(q + p) + (W)fq - (W)height[k];
      den = (W)(2 * (q - p));
      if (num * start_den[k] > start_num[k] * den) break;
      k--;
    }
    k++;
    apex[k] = q;
    height[k] = fq;
    start_num[k] = num;
    start_den[k] = den;
  }
  // Parabola j is lowest from the first integer beyond its start fraction. Marking each
  // start and carrying the largest mark along the line finds every sample's parabola
  // without a data-dependent branch.
  int* owner = e.owner;
  std::memset(owner, 0, sizeof(int) * ((size_t)n + 1));
  for (int i = 1; i <= k; i++) {
    W first = FloorFraction(start_num[i], start_den[i]) + 1;
    int x = (first < 0) ? 0 : (first > n ? n : (int)first);
    owner[x] = i;
  }
  int j = 0;
  for (int x = 0; x < n; x++) {
    j = std::max(j, owner[x]);
    T d = (T)(x - apex[j]);
    f[x] = d * d + height[j];
  }
  if (!labels) return;
  j = 0;
  for (int x = 0; x < n; x++) {
    j = std::max(j, owner[x]);
    label_out[x] = labels[apex[j]];
  }
  std::memcpy(labels, label_out, sizeof(double) * n);
}

// The envelope by direct search outwards from every sample, for lines whose samples all
// have a near minimiser: offset d can only lower a sample whose value exceeds d^2, so the
// search of a chunk of samples ends when d^2 reaches the chunk's largest value. Cheap
// (vectorized, no data-dependent branches) when the distances are short, as between
// scattered seeds; a chunk that needs more than kMaxOffset gives up, and the line is left
// to the exact envelope. Returns 0 then, with f unchanged.
const int kMaxOffset = 12;
const int kChunk = 128;

__attribute__((target_clones("avx2", "default"))) int BoundedEnvelope(int32_t* f, int n,
                                                                      int32_t* original) {
  std::memcpy(original, f, sizeof(int32_t) * n);
  for (int c0 = 0; c0 < n; c0 += kChunk) {
    int c1 = std::min(n, c0 + kChunk);
    int32_t largest = 0;
    for (int q = c0; q < c1; q++) largest = std::max(largest, f[q]);
    int d = 1;
    for (; d * d < largest; d++) {
      if (d > kMaxOffset) {
        std::memcpy(f, original, sizeof(int32_t) * n);
        return 0;
      }
      int32_t d2 = d * d;
      // Samples with neighbours at offset d on both sides, then the chunk's ends.
      int lo = std::max(c0, d), hi = std::min(c1, n - d);
      int32_t top = 0;
      for (int q = lo; q < hi; q++) {
        int32_t v = std::min(f[q], std::min(original[q + d], original[q - d]) + d2);
        f[q] = v;
        top = std::max(top, v);
      }
      for (int q = c0; q < std::min(lo, c1); q++) {
        if (q + d < n) f[q] = std::min(f[q], original[q + d] + d2);
        top = std::max(top, f[q]);
      }
      for (int q = std::max(hi, lo); q < c1; q++) {
        if (q - d >= 0) f[q] = std::min(f[q], original[q - d] + d2);
        top = std::max(top, f[q]);
      }
      largest = top;
    }
  }
  return 1;
}

template <typename T>
inline int TryBoundedEnvelope(T*, int, T*) {
  return 0;
}
template <>
inline int TryBoundedEnvelope<int32_t>(int32_t* f, int n, int32_t* original) {
  return BoundedEnvelope(f, n, original);
}

// The indices of the row's seeds, gathered without branches; returns their number. The voxel
// grid's empty value is 0, and one test per sample keeps its rows as fast as they can be.
template <bool kEmptyIsZero>
inline int GatherSeeds(const double* dline, int nx, double empty, int* seeds) {
  int m = 0;
  for (int i = 0; i < nx; i++) {
    seeds[m] = i;
    m += kEmptyIsZero ? !(dline[i] == 0) : !((dline[i] == 0) | (dline[i] == empty));
  }
  return m;
}

// Takes the distances along x of the rows (the seeds are the samples neither 0 nor empty, NaN
// included) and packs them as T into the front of the array. Row r of T lies over doubles of
// rows <= r, all read before row r is written; memcpy keeps the reinterpretation well defined.
template <typename T>
__attribute__((noinline)) void RowPass(double* values, int nx, size_t first_row, size_t nrows,
                                       double empty, double* dline, T* line, int* seeds) {
  const T far = Far<T>::value;
  unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
  for (size_t r = first_row; r < first_row + nrows; r++) {
    std::memcpy(dline, bytes + (size_t)r * nx * sizeof(double), sizeof(double) * nx);
    // Each stretch between two seeds is filled in one simple loop.
    const int m = (empty == 0) ? GatherSeeds<true>(dline, nx, empty, seeds)
                               : GatherSeeds<false>(dline, nx, empty, seeds);
    if (m == 0) {
      for (int i = 0; i < nx; i++) line[i] = far;
    } else {
      for (int i = 0; i < seeds[0]; i++) line[i] = (T)(seeds[0] - i) * (T)(seeds[0] - i);
      for (int k = 0; k + 1 < m; k++) {
        T a = seeds[k], b = seeds[k + 1];
        for (T i = a; i < b; i++) {
          T d = std::min(i - a, b - i);
          line[i] = d * d;
        }
      }
      T last = seeds[m - 1];
      for (T i = last; i < nx; i++) line[i] = (i - last) * (i - last);
    }
    std::memcpy(bytes + (size_t)r * nx * sizeof(T), line, sizeof(T) * nx);
  }
}

// Lower envelopes of the lines of length n and stride `stride` that start at
// base + b for b in [0, width), for every base in bases; width neighbouring lines are
// gathered into a block, swept, and written back.
template <typename T>
__attribute__((noinline)) void StridedPass(T* work, int nx, int n, size_t stride, size_t nbases,
                                           size_t base_step, T* block, Envelope<T>& e) {
  const T far = Far<T>::value;
  int skip_search = 0;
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
          block[(size_t)b * n + y] = value;
          finite[b] |= (T)(value != far);
          nonzero[b] |= value;
        }
      }
      bool changed = false;
      for (int b = 0; b < width; b++) {
        if (!finite[b] || !nonzero[b]) continue;
        T* line = block + (size_t)b * n;
        // Neighbouring lines are alike: after a line that needed the exact envelope, the
        // next few go to it directly instead of trying the short-range search first.
        if (skip_search > 0) {
          skip_search--;
          LowerEnvelope(line, n, e);
        } else if (!TryBoundedEnvelope<T>(line, n, e.original)) {
          skip_search = 7;
          LowerEnvelope(line, n, e);
        }
        changed = true;
      }
      if (!changed) continue;
      for (int y = 0; y < n; y++) {
        T* dst = origin + y * stride;
        for (int b = 0; b < width; b++) dst[b] = block[(size_t)b * n + y];
      }
    }
  }
}

// Unpacks the T values of [lo, hi) into doubles, last first: double i covers T slots 2i and
// 2i + 1 (or slot i), all at or after i, so every slot is read before it is overwritten.
template <typename T>
__attribute__((noinline)) void Expand(double* values, size_t lo, size_t hi, double far_value,
                                      double* dline, size_t chunk) {
  const T far = Far<T>::value;
  const T* work = reinterpret_cast<const T*>(values);
  unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
  while (hi > lo) {
    size_t first = (hi - lo > chunk) ? hi - chunk : lo;
    size_t count = hi - first;
    for (size_t i = 0; i < count; i++) {
      T v = work[first + i];
      dline[i] = (v == far) ? far_value : (double)v;
    }
    std::memcpy(bytes + first * sizeof(double), dline, count * sizeof(double));
    hi = first;
  }
}

// Per-thread scratch of the passes; labelled, also a block of labels and a line of them for
// the nearest-seed transform.
template <typename T>
struct Scratch {
  double* dline = nullptr;
  T* tline = nullptr;
  T* block = nullptr;
  int* seeds = nullptr;
  double* labels = nullptr;
  double* label_out = nullptr;
  Envelope<T> e;
  ~Scratch() {
    delete[] dline;
    delete[] tline;
    delete[] block;
    delete[] seeds;
    delete[] labels;
    delete[] label_out;
  }
  bool Allocate(int m, bool labelled = false) {
    dline = new (std::nothrow) double[m];
    tline = new (std::nothrow) T[m];
    block = new (std::nothrow) T[(size_t)kBlockWidth * m];
    seeds = new (std::nothrow) int[m];
    if (labelled) {
      labels = new (std::nothrow) double[(size_t)kBlockWidth * m];
      label_out = new (std::nothrow) double[m];
      if (!labels || !label_out) return false;
    }
    return dline && tline && block && seeds && e.Allocate(m);
  }
};

template <typename T>
int Transform(double* values, const int res[3], double far_value, double empty, int nthreads) {
  int nx = res[0], ny = res[1], nz = res[2];
  int m = std::max(nx, std::max(ny, nz));
  size_t sheet = (size_t)nx * ny, size = sheet * nz;
  // Small grids are not worth a thread start.
  if (size < ((size_t)1 << 18)) nthreads = 1;
  const int threads = std::max(1, nthreads);
  std::unique_ptr<Scratch<T>[]> scratch(new (std::nothrow) Scratch<T>[threads]);
  if (!scratch) return 0;
  for (int t = 0; t < threads; t++) {
    if (!scratch[t].Allocate(m)) return 0;
  }
  T* work = reinterpret_cast<T*>(values);
  if (threads == 1) {
    Scratch<T>& s = scratch[0];
    // Each slice's columns are swept right after its rows, while the slice is in cache.
    for (int k = 0; k < nz; k++) {
      RowPass<T>(values, nx, (size_t)k * ny, ny, empty, s.dline, s.tline, s.seeds);
      if (ny > 1) StridedPass<T>(work + k * sheet, nx, ny, nx, 1, sheet, s.block, s.e);
    }
    if (nz > 1) StridedPass<T>(work, nx, nz, sheet, ny, nx, s.block, s.e);
    Expand<T>(values, 0, size, far_value, s.dline, m);
    return 1;
  }
  // On several threads every row keeps its work values at the front of its own doubles
  // (the rows lie `spread` times further apart than when packed), so that rows, slices and
  // the unpacking never touch another thread's samples.
  const size_t spread = sizeof(double) / sizeof(T);
  RNSplitAcross(nz, threads, [&](size_t first, size_t count, int t) {
    Scratch<T>& s = scratch[t];
    for (size_t k = first; k < first + count; k++) {
      for (int j = 0; j < ny; j++) {
        RowPass<T>(values + (k * ny + j) * nx, nx, 0, 1, empty, s.dline, s.tline, s.seeds);
      }
      if (ny > 1) {
        StridedPass<T>(work + k * sheet * spread, nx, ny, nx * spread, 1, sheet * spread, s.block,
                       s.e);
      }
    }
  });
  if (nz > 1) {
    RNSplitAcross(ny, threads, [&](size_t first, size_t count, int t) {
      StridedPass<T>(work + first * nx * spread, nx, nz, sheet * spread, count, nx * spread,
                     scratch[t].block, scratch[t].e);
    });
  }
  RNSplitAcross((size_t)ny * nz, threads, [&](size_t first, size_t count, int t) {
    for (size_t r = first; r < first + count; r++) {
      Expand<T>(values + r * nx, 0, nx, far_value, scratch[t].dline, m);
    }
  });
  return 1;
}

// Distances along x to the nearest seed of the row, with its label; -1 marks a row without a
// seed. A sample between two seeds takes the right one only when it is strictly nearer.
void LabelledRowPass(double* labels, double* distances, int nx, size_t nrows) {
  for (size_t r = 0; r < nrows; r++) {
    double* label = labels + r * nx;
    double* d = distances + r * nx;
    int seed = -1;
    for (int i = 0; i < nx; i++) {
      if (!(label[i] == 0)) seed = i;
      if (seed < 0) {
        d[i] = -1;
      } else {
        d[i] = (double)(i - seed) * (i - seed);
        label[i] = label[seed];
      }
    }
    seed = -1;
    for (int i = nx - 1; i >= 0; i--) {
      if (d[i] == 0) seed = i;
      if (seed < 0) continue;
      double ds = (double)(seed - i) * (seed - i);
      if (d[i] < 0 || ds < d[i]) {
        d[i] = ds;
        label[i] = label[seed];
      }
    }
  }
}

// The labelled envelopes of the lines of n samples, stride apart, that start at base + b for
// b in [0, nx), for the nbases bases base_step apart.
template <typename T>
void LabelledStridedPass(double* labels, double* distances, int nx, int n, size_t stride,
                         size_t nbases, size_t base_step, Scratch<T>& s) {
  const T far = Far<T>::value;
  for (size_t base_index = 0; base_index < nbases; base_index++) {
    size_t base = base_index * base_step;
    for (int x0 = 0; x0 < nx; x0 += kBlockWidth) {
      int width = std::min(kBlockWidth, nx - x0);
      bool finite[kBlockWidth] = {};
      for (int y = 0; y < n; y++) {
        size_t at = base + x0 + y * stride;
        for (int b = 0; b < width; b++) {
          double d = distances[at + b];
          s.block[(size_t)b * n + y] = (d < 0) ? far : (T)d;
          s.labels[(size_t)b * n + y] = labels[at + b];
          finite[b] |= !(d < 0);
        }
      }
      for (int b = 0; b < width; b++) {
        if (finite[b])
          LowerEnvelope(s.block + (size_t)b * n, n, s.e, s.labels + (size_t)b * n, s.label_out);
      }
      for (int y = 0; y < n; y++) {
        size_t at = base + x0 + y * stride;
        for (int b = 0; b < width; b++) {
          T v = s.block[(size_t)b * n + y];
          distances[at + b] = (v == far) ? -1.0 : (double)v;
          labels[at + b] = s.labels[(size_t)b * n + y];
        }
      }
    }
  }
}

template <typename T>
int LabelTransform(double* labels, double* distances, const int res[3], double far_value) {
  int nx = res[0], ny = res[1], nz = res[2];
  int m = std::max(nx, std::max(ny, nz));
  size_t sheet = (size_t)nx * ny, size = sheet * nz;
  Scratch<T> s;
  if (!s.Allocate(m, true)) return 0;
  LabelledRowPass(labels, distances, nx, (size_t)ny * nz);
  if (ny > 1) LabelledStridedPass<T>(labels, distances, nx, ny, nx, nz, sheet, s);
  if (nz > 1) LabelledStridedPass<T>(labels, distances, nx, nz, sheet, ny, nx, s);
  // Only an array without any seed keeps samples without a distance.
  for (size_t i = 0; i < size; i++)
    if (distances[i] < 0) distances[i] = far_value;
  return 1;
}

// Whether every squared distance in an array of this resolution stays below 2^29, the range of
// the 32-bit work values.
bool FitsThirtyTwoBits(const int res[3]) {
  long long bound = 0;
  for (int dim = 0; dim < 3; dim++) bound += (long long)(res[dim] - 1) * (res[dim] - 1);
  return bound < (1LL << 29);
}

bool HasSamples(const int res[3]) { return res[0] > 0 && res[1] > 0 && res[2] > 0; }

}  // namespace

int RNSquaredDistanceTransform(double* values, const int resolution[3], double far_value,
                               int nthreads, double empty_value) {
  if (!HasSamples(resolution)) return 1;
  if (nthreads < 1) nthreads = 1;
  return FitsThirtyTwoBits(resolution)
             ? Transform<int32_t>(values, resolution, far_value, empty_value, nthreads)
             : Transform<int64_t>(values, resolution, far_value, empty_value, nthreads);
}

int RNVoronoiTransform(double* labels, double* distances, const int resolution[3],
                       double far_value) {
  if (!HasSamples(resolution)) return 1;
  return FitsThirtyTwoBits(resolution)
             ? LabelTransform<int32_t>(labels, distances, resolution, far_value)
             : LabelTransform<int64_t>(labels, distances, resolution, far_value);
}
