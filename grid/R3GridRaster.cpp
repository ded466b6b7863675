#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "grid/R3Grid.h"

typedef long long int64;
typedef unsigned long long uint64;

namespace {

// The voxels a rasterizer may add to: [lo, hi] on every axis (the whole grid, or a slab of it
// that one thread owns).
struct ClipBox {
  int64 lo[3], hi[3];
  bool Contains(const int p[3]) const {
    for (int c = 0; c < 3; c++)
      if (p[c] < lo[c] || p[c] > hi[c]) return false;
    return true;
  }
};

}  // namespace

// Clips the walk t = 0 .. n of one coordinate p + s * floor(t * d / n) (0 <= d <= n, s = +-1)
// to the steps whose coordinate lies in [lo, hi], intersecting [*tlo, *thi] with them.
// The coordinate is monotone in t, so the steps inside form one interval. Returns 0 when
// none is inside. The factors are below 2^32, so their products fit 64 unsigned bits.
static int ClipWalk(int64 p, int64 s, int64 d, int64 n, int64 lo, int64 hi, int64* tlo,
                    int64* thi) {
  int64 alo = (s > 0) ? lo - p : p - hi;
  int64 ahi = (s > 0) ? hi - p : p - lo;
  if (ahi < alo || ahi < 0 || alo > d) return 0;
  int64 t0 = 0, t1 = n;
  if (alo > 0) t0 = (int64)(((uint64)alo * (uint64)n + (uint64)(d - 1)) / (uint64)d);
  if (ahi < d) t1 = (int64)(((uint64)(ahi + 1) * (uint64)n + (uint64)(d - 1)) / (uint64)d) - 1;
  if (t0 > *tlo) *tlo = t0;
  if (t1 < *thi) *thi = t1;
  return *tlo <= *thi;
}

// The span from p1 to p2, only its voxels inside the box.
static void ClippedSpan(double* values, const int64 stride[3], const ClipBox& box, const int p1[3],
                        const int p2[3], double value) {
  int64 d[3], s[3];
  for (int c = 0; c < 3; c++) {
    d[c] = std::llabs((int64)p2[c] - p1[c]);
    s[c] = (p2[c] < p1[c]) ? -1 : 1;
  }
  int D = (d[1] > d[0]) ? 1 : 0;
  if (d[2] > d[D]) D = 2;
  int U = (D == 2) ? 0 : (D == 0 ? 1 : 2);
  int V = (D == 2) ? 1 : (D == 0 ? 2 : 0);
  int64 n = d[D];
  if (n == 0) {
    if (box.Contains(p1)) values[p1[0] + p1[1] * stride[1] + p1[2] * stride[2]] += value;
    return;
  }

  // Only the steps inside the box are walked: far-off ends cost nothing.
  int64 tlo = 0, thi = n;
  for (int c = 0; c < 3; c++)
    if (!ClipWalk(p1[c], s[c], d[c], n, box.lo[c], box.hi[c], &tlo, &thi)) return;

  // Minor coordinates at step tlo and their error terms: floor(t d / n) and t d mod n.
  int64 coord[3], error[3];
  for (int c = 0; c < 3; c++) {
    // Both factors are below 2^32; a walk that starts at its first end needs no division.
    uint64 prod = (uint64)tlo * (uint64)d[c];
    coord[c] = p1[c] + (tlo ? s[c] * (int64)(prod / (uint64)n) : 0);
    error[c] = tlo ? (int64)(prod % (uint64)n) : 0;
  }
  int64 index = coord[0] + coord[1] * stride[1] + coord[2] * stride[2];
  int64 step_d = s[D] * stride[D], step_u = s[U] * stride[U], step_v = s[V] * stride[V];
  int64 du = d[U], dv = d[V], eu = error[U], ev = error[V];
  for (int64 t = tlo; t <= thi; t++) {
    values[index] += value;
    index += step_d;
    eu += du;
    if (eu >= n) {
      eu -= n;
      index += step_u;
    }
    ev += dv;
    if (ev >= n) {
      ev -= n;
      index += step_v;
    }
  }
}

void R3Grid::RasterizeGridSpan(const int p1[3], const int p2[3], double value) {
  const int64 stride[3] = {1, row_size, sheet_size};
  const ClipBox box = {{0, 0, 0}, {resolution[0] - 1LL, resolution[1] - 1LL, resolution[2] - 1LL}};
  ClippedSpan(values, stride, box, p1, p2, value);
}

namespace {

// The point S + trunc(k (E - S) / n) of an edge of n levels, stepped k by k with a quotient and
// a remainder per coordinate, so that no product is formed in the loop.
struct EdgeWalker {
  int64 start[3], sign[3], length[3], quotient_step[3], remainder_step[3], quotient[3],
      remainder[3];
  int64 n;

  void Init(const int64 s[3], const int64 e[3], int64 levels) {
    n = levels;
    for (int c = 0; c < 3; c++) {
      int64 delta = e[c] - s[c];
      start[c] = s[c];
      sign[c] = (delta < 0) ? -1 : 1;
      int64 a = (delta < 0) ? -delta : delta;
      length[c] = a;
      // Most edges move less than a voxel per level in their minor coordinates.
      quotient_step[c] = (a < n) ? 0 : a / n;
      remainder_step[c] = (a < n) ? a : a % n;
      quotient[c] = remainder[c] = 0;
    }
  }
  void Jump(int64 k) {
    for (int c = 0; c < 3; c++) {
      // k and the length are below 2^32.
      uint64 prod = (uint64)k * (uint64)length[c];
      quotient[c] = k ? (int64)(prod / (uint64)n) : 0;
      remainder[c] = k ? (int64)(prod % (uint64)n) : 0;
    }
  }
  void Step() {
    for (int c = 0; c < 3; c++) {
      quotient[c] += quotient_step[c];
      remainder[c] += remainder_step[c];
      if (remainder[c] >= n) {
        remainder[c] -= n;
        quotient[c]++;
      }
    }
  }
  void Position(int p[3]) const {
    // Between S and E, so within the int range.
    for (int c = 0; c < 3; c++) p[c] = (int)(start[c] + sign[c] * quotient[c]);
  }
  void Position(int64 p[3]) const {
    for (int c = 0; c < 3; c++) p[c] = start[c] + sign[c] * quotient[c];
  }
};

}  // namespace

// The triangle, only its voxels inside the box: the levels outside it are skipped, the spans
// clipped to it.
static void ClippedTriangle(double* values, const int64 stride[3], const ClipBox& box,
                            const int a[3], const int b[3], const int c[3], double value) {
  const int* v[3] = {a, b, c};
  int64 lo[3], hi[3];
  for (int dim = 0; dim < 3; dim++) {
    lo[dim] = hi[dim] = a[dim];
    for (int i = 1; i < 3; i++) {
      if (v[i][dim] < lo[dim]) lo[dim] = v[i][dim];
      if (v[i][dim] > hi[dim]) hi[dim] = v[i][dim];
    }
  }
  // A triangle whose bounding box misses the clip box touches nothing.
  for (int dim = 0; dim < 3; dim++)
    if (hi[dim] < box.lo[dim] || lo[dim] > box.hi[dim]) return;

  int64 ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
  int A = (ey > ex && ey > ez) ? 1 : (ez > ex ? 2 : 0);

  // Stable descending order along A: top, middle, bottom.
  int order[3] = {0, 1, 2};
  for (int i = 1; i < 3; i++)
    for (int j = i; j > 0 && v[order[j]][A] > v[order[j - 1]][A]; j--) {
      int t = order[j];
      order[j] = order[j - 1];
      order[j - 1] = t;
    }
  int64 T[3], M[3], B[3];
  for (int dim = 0; dim < 3; dim++) {
    T[dim] = v[order[0]][dim];
    M[dim] = v[order[1]][dim];
    B[dim] = v[order[2]][dim];
  }
  int64 h_up = T[A] - M[A], h_all = T[A] - B[A], h_low = M[A] - B[A];
  int p[3], q[3];

  int64 P0[3], Q0[3];
  if (h_up == 0) {
    for (int dim = 0; dim < 3; dim++) {
      P0[dim] = T[dim];
      Q0[dim] = M[dim];
    }
  } else {
    EdgeWalker pw, qw;
    pw.Init(T, M, h_up);
    qw.Init(T, B, h_all);
    // Levels T_A - k outside the box are skipped.
    int64 k0 = T[A] - box.hi[A], k1 = T[A] - box.lo[A];
    if (k0 < 0) k0 = 0;
    if (k1 > h_up - 1) k1 = h_up - 1;
    if (k0 <= k1) {
      pw.Jump(k0);
      qw.Jump(k0);
      for (int64 k = k0; k <= k1; k++) {
        pw.Position(p);
        qw.Position(q);
        ClippedSpan(values, stride, box, p, q, value);
        pw.Step();
        qw.Step();
      }
    }
    qw.Jump(h_up);
    qw.Position(Q0);
    for (int dim = 0; dim < 3; dim++) P0[dim] = M[dim];
  }

  if (h_low == 0) {
    int m[3] = {(int)M[0], (int)M[1], (int)M[2]};
    int e[3] = {(int)B[0], (int)B[1], (int)B[2]};
    ClippedSpan(values, stride, box, m, e, value);
    return;
  }
  EdgeWalker pw, qw;
  pw.Init(P0, B, h_low);
  qw.Init(Q0, B, h_low);
  int64 k0 = M[A] - box.hi[A], k1 = M[A] - box.lo[A];
  if (k0 < 0) k0 = 0;
  if (k1 > h_low) k1 = h_low;
  if (k0 > k1) return;
  pw.Jump(k0);
  qw.Jump(k0);
  for (int64 k = k0; k <= k1; k++) {
    pw.Position(p);
    qw.Position(q);
    ClippedSpan(values, stride, box, p, q, value);
    pw.Step();
    qw.Step();
  }
}

void R3Grid::RasterizeGridTriangle(const int a[3], const int b[3], const int c[3], double value) {
  RasterizeGridTriangle(a, b, c, value, 0, resolution[2] - 1);
}

void R3Grid::RasterizeGridTriangle(const int a[3], const int b[3], const int c[3], double value,
                                   int kmin, int kmax) {
  const int64 stride[3] = {1, row_size, sheet_size};
  const ClipBox box = {
      {0, 0, std::max<int64>(0, kmin)},
      {resolution[0] - 1LL, resolution[1] - 1LL, std::min<int64>(resolution[2] - 1LL, kmax)}};
  if (box.lo[2] > box.hi[2]) return;
  ClippedTriangle(values, stride, box, a, b, c, value);
}

void R3Grid::RasterizeGridPoint(double x, double y, double z, double value) {
  if (!IsInside(x, y, z)) return;
  int i = (int)x, j = (int)y, k = (int)z;
  int di = (i + 1 < resolution[0]) ? 1 : 0;
  int dj = (j + 1 < resolution[1]) ? row_size : 0;
  int dk = (k + 1 < resolution[2]) ? sheet_size : 0;
  double fx = x - i, fy = y - j, fz = z - k;
  double gx = 1.0 - fx, gy = 1.0 - fy, gz = 1.0 - fz;
  double* v = values + i + j * row_size + k * sheet_size;
  v[0] += value * (gx * gy * gz);
  v[dk] += value * (gx * gy * fz);
  v[dj] += value * (gx * fy * gz);
  v[dj + dk] += value * (gx * fy * fz);
  v[di] += value * (fx * gy * gz);
  v[di + dk] += value * (fx * gy * fz);
  v[di + dj] += value * (fx * fy * gz);
  v[di + dj + dk] += value * (fx * fy * fz);
}

void R3Grid::RasterizeGridPoint(double x, double y, double z, double value, double sigma) {
  if (!IsInside(x, y, z)) return;
  int r = 0;
  if (!GaussianRadius(sigma, &r)) return;
  int lo[3], hi[3];
  GaussianWindow(x, r, resolution[0], &lo[0], &hi[0]);
  GaussianWindow(y, r, resolution[1], &lo[1], &hi[1]);
  GaussianWindow(z, r, resolution[2], &lo[2], &hi[2]);
  double denom = std::sqrt(RN_TWO_PI) * sigma;
  denom = denom * denom * denom;
  double two_sigma2 = 2 * sigma * sigma;
  double weight_sum = 0;
  for (int pass = 0; pass < 2; pass++) {
    // The first pass sums the weights; the second adds w * value / S, so that the amounts
    // added sum to value.
    for (int k = lo[2]; k <= hi[2]; k++) {
      double dz = z - k;
      for (int j = lo[1]; j <= hi[1]; j++) {
        double dy = y - j;
        double* row = values + j * row_size + k * sheet_size;
        for (int i = lo[0]; i <= hi[0]; i++) {
          double dx = x - i;
          double w = std::exp(-(dx * dx + dy * dy + dz * dz) / two_sigma2) / denom;
          if (pass == 0)
            weight_sum += w;
          else
            row[i] += w * value / weight_sum;
        }
      }
    }
    if (pass == 0 && !(weight_sum > RN_EPSILON)) return;
  }
}

void R3Grid::RasterizeWorldPoint(double x, double y, double z, double value, double sigma) {
  R3Point p = GridPosition(x, y, z);
  RasterizeGridPoint(p.X(), p.Y(), p.Z(), value, sigma * world_to_grid_scale);
}

// max(lo, trunc(v)) and min(hi, ...) for a run end, in doubles so that no value can overflow
// the conversion.
static int ClampedTrunc(double v, int lo, int hi) {
  double t = std::trunc(v);
  if (t < lo) return lo;
  if (t > hi) return hi;
  return (int)t;
}

void R3Grid::RasterizeGridSphere(const R3Point& center, double radius, double value, int solid) {
  int lo[3], hi[3];
  for (int dim = 0; dim < 3; dim++) {
    double a = std::trunc(center[dim] - radius), b = std::trunc(center[dim] + radius);
    // Also rejects NaN centres and radii.
    if (!(b >= 0) || !(a <= resolution[dim] - 1)) return;
    lo[dim] = (a < 0) ? 0 : (int)a;
    hi[dim] = (b > resolution[dim] - 1) ? resolution[dim] - 1 : (int)b;
  }
  double r2 = radius * radius;
  for (int k = lo[2]; k <= hi[2]; k++) {
    double dz = std::trunc(k - center.Z());
    double m = r2 - dz * dz;
    // A slice beyond the radius has no rows (the root would be of a negative number).
    if (!(m >= 0)) continue;
    double h = std::sqrt(m);
    int jlo = ClampedTrunc(center.Y() - h + 0.5, lo[1], hi[1] + 1);
    int jhi = ClampedTrunc(center.Y() + h + 0.5, lo[1] - 1, hi[1]);
    for (int j = jlo; j <= jhi; j++) {
      double dy = std::trunc(j - center.Y());
      double m2 = m - dy * dy;
      if (!(m2 >= 0)) continue;
      double w = std::sqrt(m2);
      int a = ClampedTrunc(center.X() - w + 0.5, lo[0], hi[0] + 1);
      int b = ClampedTrunc(center.X() + w + 0.5, lo[0] - 1, hi[0]);
      // A run that lies outside the grid adds nothing, outline or not.
      if (b < a) continue;
      double* row = values + j * row_size + k * sheet_size;
      if (solid || j == jlo || j == jhi) {
        for (int i = a; i <= b; i++) row[i] += value;
      } else {
        row[a] += value;
        row[b] += value;
      }
    }
  }
}
