// The descriptor kernels written once for W lanes of doubles with the compiler's vector
// extensions. DescriptorKernelsSse2.cpp instantiates them for two lanes,
// DescriptorKernelsAvx2.cpp for four under the AVX2 target and DescriptorKernelsAvx512.cpp for
// eight under the AVX-512 target; every lane goes through the same IEEE operations in the same
// order on each, so all give the same bits. Included by those sources only, after everything
// else they include.
#ifndef SIGMESH_TOOL_DESCRIPTORLANES_H
#define SIGMESH_TOOL_DESCRIPTORLANES_H

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grid/R3Grid.h"
#include "tool/DescriptorKernels.h"

namespace {

template <int W>
struct Lanes {
  typedef double D __attribute__((vector_size(8 * W)));
  typedef uint64_t U __attribute__((vector_size(8 * W)));
  typedef int64_t I __attribute__((vector_size(8 * W)));  // comparison results: all ones or 0
};

template <typename V>
inline V LoadLanes(const double* p) {
  V v;
  std::memcpy(&v, p, sizeof(v));
  return v;
}

template <typename V>
inline void StoreLanes(double* p, const V& v) {
  std::memcpy(p, &v, sizeof(v));
}

// Bit l set when lane l of the comparison result is true.
template <int W>
inline int LaneMask(const typename Lanes<W>::I& m) {
  if constexpr (W == 8) {
    return _mm512_movepi64_mask((__m512i)m);
  } else if constexpr (W == 4) {
    return _mm256_movemask_pd((__m256d)m);
  } else {
    return _mm_movemask_pd((__m128d)m);
  }
}

// exp(x) = 2^m 2^(j/128) exp(r), with kd = 128 m + j the integer nearest to 128 x / ln 2 and
// |r| <= ln 2 / 256 (within 2^-40). 2^(j/128) is the table's hi + lo with hi of 26 significant
// bits, so that hi times the upper 26 bits of r is exact and the result can be carried as
// a rounded double plus its exact rounding error.
const double kInvLn2N = 0x1.71547652b82fep+7;  // 128 / ln 2
const double kRoundShift = 0x1.8p52;           // z + kRoundShift - kRoundShift rounds z
const double kLn2N1 = 0x1.62e42fefa0000p-8;    // ln 2 / 128 in 36 bits: kd * kLn2N1 is exact
const double kLn2N2 = 0x1.cf79abc9e3b3ap-47;   // ln 2 / 128 - kLn2N1
// exp(r) - 1 - r to within 1.56 2^-66 for |r| <= ln 2 / 256 (minimax).
const double kExpC2 = 0x1.ffffffffffdbdp-2, kExpC3 = 0x1.555555555543cp-3;
const double kExpC4 = 0x1.55555cf172b91p-5, kExpC5 = 0x1.1111167a4d017p-7;
// A result whose rounding error exceeds (1/2 - 1/64) units in the last place is left to the C
// library: its own result is within 0.511 units of the exact value (0.509 with FMA; those it
// rounds the other way lie within 0.007 units of half-way in practice), this one within
// 0.0003, so anything farther from half-way rounds the same in both.
const double kTieLimit = 0x1.fp-54;  // (1/2 - 1/64) 2^-52
const double kExpDomain = 512;       // beyond it results may leave the normal range

// Four and eight lanes evaluate the exp below; on two its cost exceeds the C library's own,
// which the two-lane kernels therefore call directly.
template <int W>
constexpr bool kVectorExp = (W >= 4);

// The two doubles at each of the W addresses: the first ones in *first, the second in *second.
template <int W>
inline void LanePairs(const double* const at[W], typename Lanes<W>::D* first,
                      typename Lanes<W>::D* second) {
  typedef typename Lanes<W>::D D;
  auto pair = [&](int l) { return _mm_loadu_pd(at[l]); };
  if constexpr (W == 8) {
    // Even lanes' pairs in one register, odd lanes' in the other, 128 bits apart.
    __m512d a = _mm512_castpd128_pd512(pair(0)), b = _mm512_castpd128_pd512(pair(1));
    a = _mm512_insertf64x2(a, pair(2), 1);
    b = _mm512_insertf64x2(b, pair(3), 1);
    a = _mm512_insertf64x2(a, pair(4), 2);
    b = _mm512_insertf64x2(b, pair(5), 2);
    a = _mm512_insertf64x2(a, pair(6), 3);
    b = _mm512_insertf64x2(b, pair(7), 3);
    *first = (D)_mm512_unpacklo_pd(a, b);
    *second = (D)_mm512_unpackhi_pd(a, b);
  } else if constexpr (W == 4) {
    const __m256d a = _mm256_set_m128d(pair(2), pair(0));
    const __m256d b = _mm256_set_m128d(pair(3), pair(1));
    *first = (D)_mm256_unpacklo_pd(a, b);
    *second = (D)_mm256_unpackhi_pd(a, b);
  } else {
    const __m128d a = pair(0), b = pair(1);
    *first = (D)_mm_unpacklo_pd(a, b);
    *second = (D)_mm_unpackhi_pd(a, b);
  }
}

// exp of four or eight lanes; the lanes set in *defer (all ones) must be taken from the C
// library instead.
template <int W>
inline typename Lanes<W>::D ExpLanes(const typename Lanes<W>::D& x, typename Lanes<W>::I* defer) {
  static_assert(W >= 4, "the exp runs on four or eight lanes");
  typedef typename Lanes<W>::D D;
  typedef typename Lanes<W>::U U;
  typedef typename Lanes<W>::I I;
  const U kAbs = U{} + 0x7fffffffffffffffull;
  // Not below the bound, NaN included.
  const I outside = ~(I)((D)((U)x & kAbs) < kExpDomain);
  const D shifted = x * kInvLn2N + kRoundShift;
  const U ki = (U)shifted;
  const D kd = shifted - kRoundShift;
  // Sterbenz: x and kd ln 2 / 128 are within a factor of 2 unless kd is 0, so r1 is exact.
  const D r1 = x - kd * kLn2N1;
  const D p = kd * kLn2N2;
  // r = rh + rl to within 2^-78 (fast two-sum, exact when |r1| >= |p|), |rh| <= 0.0028.
  const D rh = r1 - p;
  const D rl = (r1 - rh) - p;
  // In two halves, for a shorter chain of dependent operations.
  const D r2 = rh * rh;
  const D s = rl + (r2 * (kExpC2 + rh * kExpC3) + r2 * r2 * (kExpC4 + rh * kExpC5));
  // The table rows of the lanes.
  const U offset = (ki & 127) << 4;  // bytes, computed on the vector before the lanes part
  const double* row[W];
  for (int l = 0; l < W; l++) {
    row[l] = reinterpret_cast<const double*>(reinterpret_cast<const char*>(kExp2Table) + offset[l]);
  }
  D hi, lo;
  LanePairs<W>(row, &hi, &lo);
  // (hi + lo)(1 + rh + s) = hi + hi rh1 + [lo + hi (rh2 + s) + lo (rh + s)], rh1 the upper 26
  // bits of rh: the first two terms sum exactly (fast two-sum), the bracket is below 2^-16
  // and carries errors below 2^-68.
  const D rh1 = (D)((U)rh & 0xfffffffff8000000ull);
  const D product = hi * rh1;
  const D res0 = hi + product;
  const D e0 = product - (res0 - hi);
  const D rest = lo + (hi * ((rh - rh1) + s) + lo * (rh + s));
  const D low = e0 + rest;
  const D res = res0 + low;
  const D e = low - (res - res0);
  // res lies in [0.99, 2); the binade of res - 2 |e| sets the unit in the last place, the
  // smaller one where the exact value may lie below a power of two.
  const D ae = (D)((U)e & kAbs);
  const D binade = (D)((U)(res - (ae + ae)) & 0x7ff0000000000000ull);
  *defer = outside | (ae > binade * kTieLimit);
  // Times 2^m, m from the low bits of kd: (ki << 45) holds m in its top 12 bits.
  return (D)((U)res + ((ki << 45) & 0xfff0000000000000ull));
}

template <int W>
void ExpArrayLanes(const double* x, double* y, int n) {
  typedef typename Lanes<W>::D D;
  typedef typename Lanes<W>::I I;
  int i = 0;
  if constexpr (kVectorExp<W>) {
    for (; i + W <= n; i += W) {
      const D v = LoadLanes<D>(x + i);
      I defer;
      D e = ExpLanes<W>(v, &defer);
      for (int mask = LaneMask<W>(defer); mask; mask &= mask - 1) {
        const int l = __builtin_ctz(mask);
        e[l] = std::exp(v[l]);
      }
      StoreLanes(y + i, e);
    }
  }
  for (; i < n; i++) y[i] = std::exp(x[i]);
}

template <int W>
int ExpDeferredLanes(const double* x, int n) {
  typedef typename Lanes<W>::D D;
  typedef typename Lanes<W>::I I;
  int count = 0, i = 0;
  if constexpr (kVectorExp<W>) {
    for (; i + W <= n; i += W) {
      I defer;
      ExpLanes<W>(LoadLanes<D>(x + i), &defer);
      count += __builtin_popcount(LaneMask<W>(defer));
    }
  }
  return count + (n - i);
}

// The corners (0, b, c) and (1, b, c) of every lane: the sample at base[l] + offset and the
// one after it, read together.
template <int W, typename Sample>
inline void CornerPairs(const Sample* const base[W], int offset, typename Lanes<W>::D* lower,
                        typename Lanes<W>::D* upper) {
  typedef typename Lanes<W>::D D;
  if constexpr (sizeof(Sample) == 4) {
    auto pair = [&](int l) {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base[l] + offset));
    };
    const __m128 a = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(0), pair(1)));
    if constexpr (W == 8) {
      const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(2), pair(3)));
      const __m128 c = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(4), pair(5)));
      const __m128 d = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(6), pair(7)));
      *lower = (D)_mm512_cvtps_pd(_mm256_set_m128(_mm_shuffle_ps(c, d, _MM_SHUFFLE(2, 0, 2, 0)),
                                                  _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))));
      *upper = (D)_mm512_cvtps_pd(_mm256_set_m128(_mm_shuffle_ps(c, d, _MM_SHUFFLE(3, 1, 3, 1)),
                                                  _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
    } else if constexpr (W == 4) {
      const __m128 b = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(2), pair(3)));
      *lower = (D)_mm256_cvtps_pd(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
      *upper = (D)_mm256_cvtps_pd(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    } else {
      *lower = (D)_mm_cvtps_pd(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 0, 2, 0)));
      *upper = (D)_mm_cvtps_pd(_mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 3, 1)));
    }
  } else {
    const double* at[W];
    for (int l = 0; l < W; l++) at[l] = base[l] + offset;
    LanePairs<W>(at, lower, upper);
  }
}

// The eight corners of eight lanes of floats, lane l's first corner at values[index[l]]. Each
// lane's four corners of a sheet go into one register with two loads, and permutes of four
// lanes' registers pick out every corner: fewer shuffles than pair by pair, and one address
// live at a time.
inline void FloatCorners(const float* values, const int index[8], int row, int sheet,
                         Lanes<8>::D* c000, Lanes<8>::D* c100, Lanes<8>::D* c010, Lanes<8>::D* c110,
                         Lanes<8>::D* c001, Lanes<8>::D* c101, Lanes<8>::D* c011,
                         Lanes<8>::D* c111) {
  typedef Lanes<8>::D D;
  auto corners = [](const float* at, int row_size) {
    const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)));
    return _mm_loadh_pi(pair, reinterpret_cast<const __m64*>(at + row_size));
  };
  __m512 near[2], far[2];
  for (int half = 0; half < 2; half++) {
    const float* at = values + index[4 * half];
    near[half] = _mm512_castps128_ps512(corners(at, row));
    far[half] = _mm512_castps128_ps512(corners(at + sheet, row));
    at = values + index[4 * half + 1];
    near[half] = _mm512_insertf32x4(near[half], corners(at, row), 1);
    far[half] = _mm512_insertf32x4(far[half], corners(at + sheet, row), 1);
    at = values + index[4 * half + 2];
    near[half] = _mm512_insertf32x4(near[half], corners(at, row), 2);
    far[half] = _mm512_insertf32x4(far[half], corners(at + sheet, row), 2);
    at = values + index[4 * half + 3];
    near[half] = _mm512_insertf32x4(near[half], corners(at, row), 3);
    far[half] = _mm512_insertf32x4(far[half], corners(at + sheet, row), 3);
  }
  // Corner c of lane l is float 4 l + c of the pair of registers.
  const __m512i pick01 =
      _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 1, 5, 9, 13, 17, 21, 25, 29);
  const __m512i pick23 = _mm512_add_epi32(pick01, _mm512_set1_epi32(2));
  auto split = [](const __m512& p, D* first, D* second) {
    *first = (D)_mm512_cvtps_pd(_mm512_castps512_ps256(p));
    *second = (D)_mm512_cvtps_pd(_mm512_extractf32x8_ps(p, 1));
  };
  split(_mm512_permutex2var_ps(near[0], pick01, near[1]), c000, c100);
  split(_mm512_permutex2var_ps(near[0], pick23, near[1]), c010, c110);
  split(_mm512_permutex2var_ps(far[0], pick01, far[1]), c001, c101);
  split(_mm512_permutex2var_ps(far[0], pick23, far[1]), c011, c111);
}

// The grid's layout as the lanes compare and index with it, in locals that no store aliases.
template <int W>
struct LaneLayout {
  typedef typename Lanes<W>::D D;
  D last[3];  // resolution - 1 per axis
  D row, sheet;
  int row_size, sheet_size;
  explicit LaneLayout(const SampledGrid& grid) {
    for (int d = 0; d < 3; d++) last[d] = D{} + (double)(grid.resolution[d] - 1);
    row = D{} + (double)grid.row_size;
    sheet = D{} + (double)grid.sheet_size;
    row_size = grid.row_size;
    sheet_size = grid.sheet_size;
  }
};

// (double)(int)v of every lane, for 0 <= v < 2^31.
template <int W>
inline typename Lanes<W>::D Truncated(const typename Lanes<W>::D& v) {
  typedef typename Lanes<W>::D D;
  if constexpr (W == 8) {
    return (D)_mm512_roundscale_pd((__m512d)v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  } else if constexpr (W == 4) {
    return (D)_mm256_round_pd((__m256d)v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  } else {
    return (D)_mm_cvtepi32_pd(_mm_cvttpd_epi32((__m128d)v));
  }
}

// (int)v of every lane, for 0 <= v < 2^31.
template <int W>
inline void Integers(const typename Lanes<W>::D& v, int out[W]) {
  if constexpr (W == 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_cvttpd_epi32((__m512d)v));
  } else if constexpr (W == 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_cvttpd_epi32((__m256d)v));
  } else {
    const __m128i i = _mm_cvttpd_epi32((__m128d)v);
    out[0] = _mm_cvtsi128_si32(i);
    out[1] = _mm_cvtsi128_si32(_mm_srli_si128(i, 4));
  }
}

// W trilinear values, lane by lane the operations of R3Grid::TrilinearValue. Groups with a
// lane outside the grid or on its last sample along an axis (whose upper neighbour is the
// sample itself) take the scalar code; in the others the eight corners of every lane lie at
// fixed offsets from its first.
template <int W, typename Sample>
inline typename Lanes<W>::D TrilinearLanes(const Sample* values, const SampledGrid& grid,
                                           const LaneLayout<W>& layout,
                                           const typename Lanes<W>::D& vx,
                                           const typename Lanes<W>::D& vy,
                                           const typename Lanes<W>::D& vz) {
  typedef typename Lanes<W>::D D;
  const int inner = LaneMask<W>((vx >= 0.0) & (vx < layout.last[0]) & (vy >= 0.0) &
                                (vy < layout.last[1]) & (vz >= 0.0) & (vz < layout.last[2]));
  if (__builtin_expect(inner != (1 << W) - 1, 0)) {
    D sum;
    for (int l = 0; l < W; l++) {
      sum[l] = R3Grid::TrilinearValue(values, grid.resolution, grid.row_size, grid.sheet_size,
                                      vx[l], vy[l], vz[l]);
    }
    return sum;
  }
  const D ix = Truncated<W>(vx), iy = Truncated<W>(vy), iz = Truncated<W>(vz);
  // The first corner's index, exact in doubles (it is below 2^31).
  const D first = ix + (iy * layout.row + iz * layout.sheet);
  const D fx = vx - ix, fy = vy - iy, fz = vz - iz;
  const D gx = 1.0 - fx, gy = 1.0 - fy, gz = 1.0 - fz;
  D c000, c100, c001, c101, c010, c110, c011, c111;
  int index[W];
  Integers<W>(first, index);
  if constexpr (W == 8 && sizeof(Sample) == 4) {
    FloatCorners(values, index, layout.row_size, layout.sheet_size, &c000, &c100, &c010, &c110,
                 &c001, &c101, &c011, &c111);
  } else {
    const Sample* base[W];
    for (int l = 0; l < W; l++) base[l] = values + index[l];
    CornerPairs<W>(base, 0, &c000, &c100);
    CornerPairs<W>(base, layout.sheet_size, &c001, &c101);
    CornerPairs<W>(base, layout.row_size, &c010, &c110);
    CornerPairs<W>(base, layout.row_size + layout.sheet_size, &c011, &c111);
  }
  const D gxgy = gx * gy, gxfy = gx * fy, fxgy = fx * gy, fxfy = fx * fy;
  D sum = {};
  sum += gxgy * gz * c000;
  sum += gxgy * fz * c001;
  sum += gxfy * gz * c010;
  sum += gxfy * fz * c011;
  sum += fxgy * gz * c100;
  sum += fxgy * fz * c101;
  sum += fxfy * gz * c110;
  sum += fxfy * fz * c111;
  return sum;
}

template <int W, typename Sample>
void TrilinearSamples(const Sample* values, const SampledGrid& grid, const double* x,
                      const double* y, const double* z, double* out, int n) {
  typedef typename Lanes<W>::D D;
  const LaneLayout<W> layout(grid);
  int s = 0;
  for (; s + W <= n; s += W) {
    StoreLanes(out + s, TrilinearLanes<W>(values, grid, layout, LoadLanes<D>(x + s),
                                          LoadLanes<D>(y + s), LoadLanes<D>(z + s)));
  }
  for (; s < n; s++) {
    out[s] = R3Grid::TrilinearValue(values, grid.resolution, grid.row_size, grid.sheet_size, x[s],
                                    y[s], z[s]);
  }
}

template <int W>
void TrilinearArrayLanes(const SampledGrid& grid, const double* x, const double* y, const double* z,
                         double* out, int n) {
  if (grid.floats)
    TrilinearSamples<W>(grid.floats, grid, x, y, z, out, n);
  else
    TrilinearSamples<W>(grid.doubles, grid, x, y, z, out, n);
}

// Distance-grid positions of the samples of the first `rings` rings of shell k, `count` per
// ring, with the expressions of R3SphericalGrid::WorldPosition and R3Grid::GridPosition; the
// loops over a ring vectorize.
template <int W>
void ShellPositions(const ShellFrame& f, int k, int rings, int count, double* __restrict gx,
                    double* __restrict gy, double* __restrict gz) {
  const double r = k;
  const int res = f.res;
  // Locals, so that the stores cannot alias them and the loops vectorize.
  const double a00 = f.a[0][0], a01 = f.a[0][1], a02 = f.a[0][2], a03 = f.a[0][3];
  const double a10 = f.a[1][0], a11 = f.a[1][1], a12 = f.a[1][2], a13 = f.a[1][3];
  const double a20 = f.a[2][0], a21 = f.a[2][1], a22 = f.a[2][2], a23 = f.a[2][3];
  const double b00 = f.b[0][0], b01 = f.b[0][1], b02 = f.b[0][2], b03 = f.b[0][3];
  const double b10 = f.b[1][0], b11 = f.b[1][1], b12 = f.b[1][2], b13 = f.b[1][3];
  const double b20 = f.b[2][0], b21 = f.b[2][1], b22 = f.b[2][2], b23 = f.b[2][3];
  const double* __restrict cos_phi = f.cos_phi;
  const double* __restrict sin_phi = f.sin_phi;
  for (int j = 0; j < rings; j++) {
    const double rs = r * f.sin_theta[j];
    const double y = r * f.cos_theta[j];
    double* __restrict rx = gx + j * res;
    double* __restrict ry = gy + j * res;
    double* __restrict rz = gz + j * res;
    if (f.diagonal) {
      // Both maps are scales and translations: the terms with a zero factor add only a
      // zero, which cannot change a finite sum that goes on to add the translation (or
      // only its sign, which no later step sees), so they are left out.
      const double grid_y = b11 * (a11 * y + a13) + b13;
      for (int i = 0; i < count; i++) {
        rx[i] = b00 * (a00 * (rs * cos_phi[i]) + a03) + b03;
        ry[i] = grid_y;
        rz[i] = b22 * (a22 * (rs * sin_phi[i]) + a23) + b23;
      }
    } else {
      for (int i = 0; i < count; i++) {
        const double x = rs * cos_phi[i];
        const double z = rs * sin_phi[i];
        const double wx = a00 * x + a01 * y + a02 * z + a03;
        const double wy = a10 * x + a11 * y + a12 * z + a13;
        const double wz = a20 * x + a21 * y + a22 * z + a23;
        rx[i] = b00 * wx + b01 * wy + b02 * wz + b03;
        ry[i] = b10 * wx + b11 * wy + b12 * wz + b13;
        rz[i] = b20 * wx + b21 * wy + b22 * wz + b23;
      }
    }
  }
}

// The Gaussian exp(d2 / q) * c of every lane; lanes to be finished by the C library hold the
// exponent d2 / q instead and are set in *defer.
template <int W>
inline typename Lanes<W>::D GaussianLanes(double q, double c, const typename Lanes<W>::D& d2,
                                          int* defer) {
  typedef typename Lanes<W>::D D;
  typedef typename Lanes<W>::I I;
  const D x = d2 / q;
  if constexpr (kVectorExp<W>) {
    I lanes;
    const D y = ExpLanes<W>(x, &lanes) * c;
    *defer = LaneMask<W>(lanes);
    return lanes ? x : y;
  } else {
    D y;
    for (int l = 0; l < W; l++) y[l] = std::exp(x[l]) * c;
    *defer = 0;
    return y;
  }
}

// The Gaussians of the n squared distances d2 in place. The loop over the lanes has no
// branch; the lanes left to the C library are listed and finished afterwards.
template <int W>
void GaussianSamples(const ShellFrame& f, double* d2, int n, int* deferred) {
  typedef typename Lanes<W>::D D;
  int* deferred_mask = deferred + n / W + 1;
  const double q = f.q, c = f.c;  // locals, which the stores cannot alias
  int ndeferred = 0, i = 0;
  for (; i + W <= n; i += W) {
    int defer;
    StoreLanes(d2 + i, GaussianLanes<W>(q, c, LoadLanes<D>(d2 + i), &defer));
    deferred[ndeferred] = i;
    deferred_mask[ndeferred] = defer;
    ndeferred += (defer != 0);
  }
  for (int d = 0; d < ndeferred; d++) {
    for (int mask = deferred_mask[d]; mask; mask &= mask - 1) {
      double* sample = d2 + deferred[d] + __builtin_ctz(mask);
      *sample = std::exp(*sample) * f.c;
    }
  }
  for (; i < n; i++) d2[i] = std::exp(d2[i] / f.q) * f.c;
}

template <int W, typename Sample>
void SampleBall(const Sample* values, const SampledGrid& grid, const ShellFrame& f, int nshells,
                double* scratch, double* samples) {
  const int n = f.res * f.res;
  if (nshells < 1) return;
  double* gx = scratch;
  double* gy = scratch + n;
  double* gz = scratch + 2 * n;
  int* deferred = reinterpret_cast<int*>(scratch + 3 * n);
  // Every sample of shell 0 lies at the centre: the positions differ at most in the sign of a
  // zero, which changes no trilinear value, so one sample stands for all.
  ShellPositions<W>(f, 0, 1, 1, gx, gy, gz);
  const double centre = std::exp(R3Grid::TrilinearValue(values, grid.resolution, grid.row_size,
                                                        grid.sheet_size, gx[0], gy[0], gz[0]) /
                                 f.q) *
                        f.c;
  for (int s = 0; s < n; s++) samples[s] = centre;
  // Shell by shell in three passes, each a loop short enough for the processor to overlap
  // many iterations (the lookups' cache misses above all).
  for (int k = 1; k < nshells; k++) {
    double* shell = samples + (size_t)k * n;
    ShellPositions<W>(f, k, f.res, f.res, gx, gy, gz);
    TrilinearSamples<W>(values, grid, gx, gy, gz, shell, n);
    GaussianSamples<W>(f, shell, n, deferred);
  }
}

template <int W>
void SampleBallLanes(const SampledGrid& grid, const ShellFrame& f, int nshells, double* scratch,
                     double* samples) {
  if (grid.floats)
    SampleBall<W>(grid.floats, grid, f, nshells, scratch, samples);
  else
    SampleBall<W>(grid.doubles, grid, f, nshells, scratch, samples);
}

template <int W>
constexpr SamplingKernels LaneKernels() {
  return SamplingKernels{&ExpArrayLanes<W>, &ExpDeferredLanes<W>, &TrilinearArrayLanes<W>,
                         &SampleBallLanes<W>};
}

}  // namespace

#endif
