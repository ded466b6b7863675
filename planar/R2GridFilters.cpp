// Smoothing, 3 x 3 correlations, order statistics, point symmetry and hole filling of the 2D
// grid. Every filter reads the values it had before the call (a copy or line buffers) and
// leaves unknown samples out of its sums unless it says otherwise.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

#include "foundation/RNMem.h"
#include "foundation/RNQueue.h"
#include "planar/R2Grid.h"

namespace {

const double kUnknown = R2_GRID_UNKNOWN_VALUE;

bool Known(double v) { return R2Grid::IsKnown(v); }

// Marks the samples FillHoles has queued.
const double kQueuedMark = -46573822.0;

// Half-width trunc(width) of a window, for a width >= 0; a window wider than the grid reads
// no more than one as wide as the grid, and the bound keeps the conversion defined.
int HalfWidth(double width, int limit) { return (width >= limit) ? limit : (int)width; }

// Largest dx with dx^2 + dy^2 <= r2 and dx <= r, or -1 when even dx = 0 is outside.
int DiskExtent(int dy, int r, double r2) {
  double rest = r2 - (double)dy * dy;
  if (rest < 0) return -1;
  // Also for an infinite radius, where the root cannot be converted.
  double root = std::sqrt(rest);
  int e = (root >= r) ? r : (int)root;
  while (e < r && (double)(e + 1) * (e + 1) <= rest) e++;
  while (e >= 0 && (double)e * e > rest) e--;
  return e;
}

// NaN after every number keeps the order strict and weak.
bool NanLast(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// out[b] = sum over the taps a of weight[a] v[a][b], divided by the same sum of g[a][b], for
// b < count; the taps are added in their order. v holds known values (0 for unknown samples)
// and g 1 for known samples, 0 otherwise: adding 0 for an unknown sample leaves the sums as
// skipping it would, so no branch is needed. Where no sample is known the quotient is not a
// number, and unused. Without g every sample is known and the divisor the sum of the weights,
// added in the same order.
template <bool kSomeUnknown>
__attribute__((always_inline)) inline void TapAveragesBody(const double* const* v,
                                                           const double* const* g,
                                                           const double* weight, int ntaps,
                                                           size_t count, double* out) {
  double total = 0;
  for (int a = 0; a < ntaps; a++) total += weight[a];
  // Sixteen samples at a time, the sums in registers: eight chains of additions hide their
  // latency. A lane type of its own, since the compiler would rather vectorize the short loop
  // over the taps.
  typedef double Lanes __attribute__((vector_size(32)));
  const int kVectors = 4, kLanes = 4 * kVectors;
  size_t b = 0;
  for (; b + kLanes <= count; b += kLanes) {
    Lanes s[kVectors], w[kVectors], x;
    for (int c = 0; c < kVectors; c++) s[c] = w[c] = Lanes{0, 0, 0, 0};
    for (int a = 0; a < ntaps; a++) {
      const double k = weight[a];
      for (int c = 0; c < kVectors; c++) {
        std::memcpy(&x, v[a] + b + 4 * c, sizeof(x));
        s[c] += k * x;
        if (kSomeUnknown) {
          std::memcpy(&x, g[a] + b + 4 * c, sizeof(x));
          w[c] += k * x;
        }
      }
    }
    for (int c = 0; c < kVectors; c++) {
      x = kSomeUnknown ? s[c] / w[c] : s[c] / total;
      std::memcpy(out + b + 4 * c, &x, sizeof(x));
    }
  }
  for (; b < count; b++) {
    double s = 0, w = 0;
    for (int a = 0; a < ntaps; a++) {
      s += weight[a] * v[a][b];
      if (kSomeUnknown) w += weight[a] * g[a][b];
    }
    out[b] = kSomeUnknown ? s / w : s / total;
  }
}

__attribute__((target_clones("avx2", "default"))) void TapAverages(const double* const* v,
                                                                   const double* const* g,
                                                                   const double* weight, int ntaps,
                                                                   size_t count, double* out) {
  if (g)
    TapAveragesBody<true>(v, g, weight, ntaps, count, out);
  else
    TapAveragesBody<false>(v, g, weight, ntaps, count, out);
}

// The known values of n consecutive samples as TapAverages reads them; returns whether any
// is unknown.
bool SplitKnown(const double* src, int n, double* vk, double* kn) {
  int unknown = 0;
  for (int b = 0; b < n; b++) {
    double v = src[b];
    bool known = Known(v);
    vk[b] = known ? v : 0;
    kn[b] = known ? 1 : 0;
    unknown += !known;
  }
  return unknown > 0;
}

// Doubles of the column strips the blur keeps in its ring of rows: wide enough for whole
// cache lines, small enough for the second-level cache.
const size_t kBlurRingBudget = (size_t)1 << 13;

// 3 x 3 correlation of in into out (same resolution, another grid): the border and every
// sample with an unknown value among its nine become unknown.
void Correlate(const R2Grid& in, const double filter[3][3], R2Grid& out) {
  const int nx = in.XResolution(), ny = in.YResolution();
  const double* v = in.GridValues();
  double* o = out.GridValues();
  for (int j = 0; j < ny; j++) {
    for (int i = 0; i < nx; i++) {
      const int index = i + j * nx;
      if (i == 0 || j == 0 || i == nx - 1 || j == ny - 1) {
        o[index] = kUnknown;
        continue;
      }
      double sum = 0;
      bool known = true;
      for (int a = 0; a < 3; a++) {
        const double* row = v + (i - 1) + (j - 1 + a) * nx;
        for (int b = 0; b < 3; b++) {
          known &= Known(row[b]);
          sum += filter[a][b] * row[b];
        }
      }
      o[index] = known ? sum : kUnknown;
    }
  }
}

const double kLaplacianFilter[3][3] = {{-1, -1, -1}, {-1, 8, -1}, {-1, -1, -1}};
const double kGradientFilters[2][3][3] = {{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}},
                                          {{-1, -2, -1}, {0, 0, 0}, {1, 2, 1}}};

const double (&GradientFilter(int dim))[3][3] {
  if (dim != 0 && dim != 1) RNAbort("Invalid dimension");
  return kGradientFilters[dim];
}

// Both gradients of grid, each on a grid of its own; then every known sample becomes
// combine(gx, gy), or unknown where either gradient is.
template <typename Combine>
int CombineGradients(R2Grid& grid, Combine combine) {
  const int n = grid.NEntries();
  if (n == 0) return 1;
  R2Grid gx(grid.XResolution(), grid.YResolution()), gy(grid.XResolution(), grid.YResolution());
  if (gx.NEntries() != n || gy.NEntries() != n) return 0;
  Correlate(grid, kGradientFilters[0], gx);
  Correlate(grid, kGradientFilters[1], gy);
  double* v = grid.GridValues();
  for (int i = 0; i < n; i++) {
    if (!Known(v[i])) continue;
    double x = gx.GridValue(i), y = gy.GridValue(i);
    v[i] = (Known(x) && Known(y)) ? combine(x, y) : kUnknown;
  }
  return 1;
}

// Known samples for which masked(v, local) holds become 0, local being the percentile
// filter of a copy (known wherever the grid is).
template <typename Masked>
int MaskAgainstPercentile(R2Grid& grid, double radius, double fraction, Masked masked) {
  if (std::isnan(radius) || radius < 0 || grid.NEntries() == 0) return 1;
  R2Grid local(grid);
  if (local.NEntries() != grid.NEntries() || !local.PercentileFilter(radius, fraction)) return 0;
  double* v = grid.GridValues();
  for (int i = 0; i < grid.NEntries(); i++) {
    double u = local.GridValue(i);
    if (Known(v[i]) && Known(u) && masked(v[i], u)) v[i] = 0;
  }
  return 1;
}

}  // namespace

int R2Grid::Blur(double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma) || size == 0) return 1;
  const int nx = resolution[0], ny = resolution[1];
  const int r = HalfWidth(3 * sigma + 0.5, std::max(nx, ny));
  // The columns are smoothed in strips, with a ring of the 2 rows + 1 rows around the current
  // one (rows = the reach r within the grid; all rows when there are fewer): the rows above
  // it have been written already.
  const int rows = std::min(r, ny - 1),
            ring = (int)std::min(2 * (long long)rows + 1, (long long)ny);
  size_t strip = std::max<size_t>(8, kBlurRingBudget / ring / 8 * 8);
  strip = std::min(strip, ((size_t)nx + 7) / 8 * 8);
  // No window holds more taps than its line has samples.
  const size_t taps = std::min(2 * (size_t)r + 1, (size_t)std::max(nx, ny));
  RNBuffer<double> k(r + 1), weight(taps), vk(nx), kn(nx), average(std::max((size_t)nx, strip));
  RNBuffer<double> ring_vk((size_t)ring * strip), ring_kn((size_t)ring * strip);
  RNBuffer<const double*> tap_v(taps), tap_g(taps);
  RNBuffer<bool> ring_unknown(ring);
  if (!k.data || !weight.data || !vk.data || !kn.data || !average.data || !ring_vk.data ||
      !ring_kn.data || !tap_v.data || !tap_g.data || !ring_unknown.data) {
    RNFail("Unable to allocate blur buffers for %d x %d samples", nx, ny);
    return 0;
  }
  // exp(0) is 1 even where 2 sigma^2 underflows.
  k[0] = 1;
  for (int t = 1; t <= r; t++) k[t] = std::exp(-(double)t * t / (2 * sigma * sigma));

  // Rows: the samples whose window lies in the row together, the others one by one.
  for (int j = 0; j < ny; j++) {
    double* row = values + (size_t)j * nx;
    const bool some_unknown = SplitKnown(row, nx, vk.data, kn.data);
    auto window = [&](int i, int lo, int hi, size_t count) {
      int ntaps = 0;
      for (int t = lo; t <= hi; t++, ntaps++) {
        tap_v[ntaps] = vk.data + i + t;
        tap_g[ntaps] = kn.data + i + t;
        weight[ntaps] = k[std::abs(t)];
      }
      TapAverages(tap_v.data, some_unknown ? tap_g.data : nullptr, weight.data, ntaps, count,
                  average.data + i);
    };
    const int inner_lo = std::min(r, nx), inner_hi = std::max(inner_lo, nx - r);
    for (int i = 0; i < inner_lo; i++) window(i, -std::min(r, i), std::min(r, nx - 1 - i), 1);
    if (inner_hi > inner_lo) window(inner_lo, -r, r, inner_hi - inner_lo);
    for (int i = inner_hi; i < nx; i++) window(i, -std::min(r, i), std::min(r, nx - 1 - i), 1);
    for (int i = 0; i < nx; i++)
      if (kn[i] != 0) row[i] = average[i];
  }

  // Columns, a strip at a time; ring slot y % ring holds row y of the strip.
  for (size_t i0 = 0; i0 < (size_t)nx; i0 += strip) {
    const int width = (int)std::min(strip, nx - i0);
    auto slot = [&](int y, double* base) { return base + (size_t)(y % ring) * strip; };
    auto load = [&](int y) {
      ring_unknown[y % ring] = SplitKnown(values + (size_t)y * nx + i0, width,
                                          slot(y, ring_vk.data), slot(y, ring_kn.data));
    };
    for (int y = 0; y < rows; y++) load(y);
    for (int j = 0; j < ny; j++) {
      if (j + rows < ny) load(j + rows);
      int ntaps = 0;
      bool some_unknown = false;
      for (int t = -std::min(r, j); t <= std::min(r, ny - 1 - j); t++, ntaps++) {
        tap_v[ntaps] = slot(j + t, ring_vk.data);
        tap_g[ntaps] = slot(j + t, ring_kn.data);
        weight[ntaps] = k[std::abs(t)];
        some_unknown |= ring_unknown[(j + t) % ring];
      }
      TapAverages(tap_v.data, some_unknown ? tap_g.data : nullptr, weight.data, ntaps, width,
                  average.data);
      double* row = values + (size_t)j * nx + i0;
      const double* known = slot(j, ring_kn.data);
      for (int b = 0; b < width; b++)
        if (known[b] != 0) row[b] = average[b];
    }
  }
  return 1;
}

int R2Grid::Convolve(const double filter[3][3]) {
  if (size == 0) return 1;
  R2Grid copy(*this);
  if (copy.size != size) return 0;
  Correlate(copy, filter, *this);
  return 1;
}

int R2Grid::Laplacian() { return Convolve(kLaplacianFilter); }

int R2Grid::Gradient(int dim) { return Convolve(GradientFilter(dim)); }

int R2Grid::Hessian(int dim1, int dim2) {
  const double(&first)[3][3] = GradientFilter(dim1);
  const double(&second)[3][3] = GradientFilter(dim2);
  if (size == 0) return 1;
  R2Grid between(resolution[0], resolution[1]);
  if (between.size != size) return 0;
  Correlate(*this, first, between);
  Correlate(between, second, *this);
  return 1;
}

int R2Grid::GradientMagnitude() {
  return CombineGradients(*this, [](double x, double y) { return std::sqrt(x * x + y * y); });
}

int R2Grid::GradientAngle() {
  return CombineGradients(
      *this, [](double x, double y) { return (x == 0) ? RN_PI_OVER_TWO : std::atan(y / x); });
}

int R2Grid::PercentileFilter(double radius, double fraction) {
  if (std::isnan(radius) || std::isnan(fraction) || radius < 0 || size == 0) return 1;
  const int nx = resolution[0], ny = resolution[1];
  const int r = HalfWidth(radius, std::max(nx, ny));
  const int rows = std::min(r, ny - 1);
  const size_t window =
      std::min((2 * (size_t)std::min(r, nx - 1) + 1) * (2 * (size_t)rows + 1), (size_t)size);
  R2Grid copy(*this);
  RNBuffer<int> extent(rows + 1);
  RNBuffer<double> found(window);
  if (copy.size != size) return 0;
  if (!extent.data || !found.data) {
    RNFail("Unable to allocate a window of %d samples", (int)window);
    return 0;
  }
  for (int dy = 0; dy <= rows; dy++) extent[dy] = DiskExtent(dy, r, radius * radius);
  const double* c = copy.values;
  for (int j = 0; j < ny; j++) {
    for (int i = 0; i < nx; i++) {
      if (!Known(c[i + j * nx])) continue;
      int n = 0;
      for (int dy = std::max(-r, -j); dy <= std::min(r, ny - 1 - j); dy++) {
        const int e = extent[std::abs(dy)];
        const double* row = c + (size_t)(j + dy) * nx;
        for (int x = std::max(i - e, 0); x <= std::min(i + e, nx - 1); x++)
          if (Known(row[x])) found[n++] = row[x];
      }
      // The sample itself is in its window, so n >= 1.
      const double position = n * fraction;
      const int k = !(position > 0) ? 0 : (position >= n - 1 ? n - 1 : (int)position);
      std::nth_element(found.data, found.data + k, found.data + n, NanLast);
      values[i + j * nx] = found[k];
    }
  }
  return 1;
}

int R2Grid::MaskNonMaxima(double radius) {
  return MaskAgainstPercentile(*this, radius, 1, [](double v, double top) { return v < top; });
}

int R2Grid::MaskNonMinima(double radius) {
  return MaskAgainstPercentile(*this, radius, 0, [](double v, double low) { return v > low; });
}

int R2Grid::BilateralFilter(double sigma_space, double sigma_value) {
  if (!(sigma_space > 0) || !std::isfinite(sigma_space) || size == 0) return 1;
  if (sigma_value == -1) sigma_value = 0.01 * Range().Diameter();
  // Also a grid without known samples, or of one value under the default: no width at all.
  if (!(sigma_value > 0) || !std::isfinite(sigma_value)) return 1;
  const int nx = resolution[0], ny = resolution[1];
  const double wd = std::trunc(3 * sigma_space + 1);
  const int w = HalfWidth(wd, std::max(nx, ny));
  const int rows = std::min(w, ny - 1);
  R2Grid copy(*this);
  RNBuffer<int> extent(rows + 1);
  RNBuffer<double> space(w + 1);
  if (copy.size != size) return 0;
  if (!extent.data || !space.data) {
    RNFail("Unable to allocate a window of %d samples", 2 * w + 1);
    return 0;
  }
  for (int dy = 0; dy <= rows; dy++) extent[dy] = DiskExtent(dy, w, wd * wd);
  // exp(-(dx^2 + dy^2) / (2 s^2)) as the product of one factor per axis.
  const double two_space2 = 2 * sigma_space * sigma_space;
  const double two_value2 = 2 * sigma_value * sigma_value;
  space[0] = 1;
  for (int d = 1; d <= w; d++) space[d] = std::exp(-(double)d * d / two_space2);
  const double* c = copy.values;
  for (int j = 0; j < ny; j++) {
    for (int i = 0; i < nx; i++) {
      const double g = c[i + j * nx];
      if (!Known(g)) continue;
      double sum = 0, weight = 0;
      for (int dy = std::max(-w, -j); dy <= std::min(w, ny - 1 - j); dy++) {
        const int e = extent[std::abs(dy)];
        const double* row = c + (size_t)(j + dy) * nx;
        const double wy = space[std::abs(dy)];
        for (int x = std::max(i - e, 0); x <= std::min(i + e, nx - 1); x++) {
          const double v = row[x];
          if (!Known(v)) continue;
          const double ws = wy * space[std::abs(x - i)];
          const double wv = std::exp(-(g - v) * (g - v) / two_value2);
          sum += v * ws * wv;
          weight += ws * wv;
        }
      }
      values[i + j * nx] = (weight != 0) ? sum / weight : kUnknown;
    }
  }
  return 1;
}

int R2Grid::PointSymmetryTransform(int radius) {
  if (size == 0) return 1;
  R2Grid copy(*this);
  if (copy.size != size) return 0;
  const int nx = resolution[0], ny = resolution[1];
  const double* c = copy.values;
  for (int j = 0; j < ny; j++) {
    for (int i = 0; i < nx; i++) {
      int ry = std::min(j, ny - 1 - j), rx = std::min(i, nx - 1 - i);
      if (radius > 0) {
        ry = std::min(ry, radius);
        rx = std::min(rx, radius);
      }
      double s = 0, t = 0;
      for (int dy = -ry; dy <= ry; dy++) {
        const double* above = c + (size_t)(j + dy) * nx + i;
        const double* below = c + (size_t)(j - dy) * nx + i;
        for (int dx = -rx; dx <= rx; dx++) {
          const double a = above[dx], b = below[-dx];
          s += 2 * a * b;
          t += a * a + b * b;
        }
      }
      values[i + j * nx] = (t > 0) ? s / t : 0;
    }
  }
  return 1;
}

int R2Grid::FillHoles() {
  int unknown = 0;
  for (int i = 0; i < size; i++) unknown += !Known(values[i]);
  if (unknown == 0) return 1;
  // Every unknown sample is queued at most once: with this many slots the queue never grows,
  // so no sample is marked that cannot also be filled.
  RNQueue<double*> queue;
  if (!queue.Resize(unknown)) {
    RNFail("Unable to allocate the hole filling queue of %d samples", unknown);
    return 0;
  }
  double weights[5][5];
  for (int dy = -2; dy <= 2; dy++)
    for (int dx = -2; dx <= 2; dx++) weights[dy + 2][dx + 2] = std::exp(-(dx * dx + dy * dy) / 4.5);

  const int nx = resolution[0], ny = resolution[1];
  // Left, down, right, up.
  auto queue_neighbours = [&](int i, int j) {
    const int ni[4] = {i - 1, i, i + 1, i}, nj[4] = {j, j - 1, j, j + 1};
    for (int n = 0; n < 4; n++) {
      if (!IsInside(ni[n], nj[n])) continue;
      double* v = values + ni[n] + (size_t)nj[n] * nx;
      if (Known(*v)) continue;
      *v = kQueuedMark;
      queue.Push(v);
    }
  };
  auto usable = [](double v) { return Known(v) && v != kQueuedMark; };
  for (int i = 0; i < nx; i++)
    for (int j = 0; j < ny; j++)
      if (usable(values[i + (size_t)j * nx])) queue_neighbours(i, j);
  while (!queue.IsEmpty()) {
    double* v = queue.Pop();
    const int index = (int)(v - values), i = index % nx, j = index / nx;
    double sum = 0, weight = 0;
    for (int dy = -2; dy <= 2; dy++) {
      for (int dx = -2; dx <= 2; dx++) {
        if (!IsInside(i + dx, j + dy)) continue;
        const double u = values[i + dx + (size_t)(j + dy) * nx];
        if (!usable(u)) continue;
        sum += weights[dy + 2][dx + 2] * u;
        weight += weights[dy + 2][dx + 2];
      }
    }
    // The sample that queued it is in the window, so the weight is positive.
    *v = sum / weight;
    queue_neighbours(i, j);
  }
  return 1;
}
