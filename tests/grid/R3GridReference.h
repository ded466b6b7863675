// Straightforward reference versions of the grid's rasterizers and distance transform, used
// to check the fast ones (tests) and to time them side by side (bench). They follow the
// definitions step by step, with no clipping and no incremental arithmetic.
#ifndef SIGMESH_TESTS_GRID_R3GRIDREFERENCE_H
#define SIGMESH_TESTS_GRID_R3GRIDREFERENCE_H

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "grid/R3Grid.h"

namespace reference {

// Steps and extents each reach nearly 2^32 between ends at the int limits, so their product can
// exceed 64 signed bits.
typedef __int128 int128;

// Indices stay 64-bit until the bounds test has passed, so the casts to int cannot wrap a far
// voxel into the grid. The value is added to what is there, so repeated visits accumulate.
inline void AddVoxel(R3Grid& grid, long long i, long long j, long long k, double value) {
  if (i < 0 || j < 0 || k < 0 || i >= grid.XResolution() || j >= grid.YResolution() ||
      k >= grid.ZResolution())
    return;
  grid.SetGridValue((int)i, (int)j, (int)k, grid.GridValue((int)i, (int)j, (int)k) + value);
}

// Every voxel t = 0 .. n of the digital line, from the closed formula.
inline void Span(R3Grid& grid, const long long p1[3], const long long p2[3], double value) {
  long long d[3], s[3];
  for (int c = 0; c < 3; c++) {
    d[c] = std::llabs(p2[c] - p1[c]);
    s[c] = (p2[c] < p1[c]) ? -1 : 1;
  }
  // Strict comparisons settle ties: x wins over y, and either wins over z.
  int D = (d[1] > d[0]) ? 1 : 0;
  if (d[2] > d[D]) D = 2;
  long long n = d[D];
  // Coinciding ends make one voxel; the formula below would divide by n = 0.
  if (n == 0) {
    AddVoxel(grid, p1[0], p1[1], p1[2], value);
    return;
  }
  for (long long t = 0; t <= n; t++) {
    long long p[3];
    // The unsigned extent is truncated before the sign is applied, so rounding leans towards p1
    // and swapping the ends can change the line. From (0,0,0) to (4,2,0) x = 3 has y = 1; from
    // (4,2,0) back it has y = 2.
    for (int c = 0; c < 3; c++) p[c] = p1[c] + s[c] * (long long)((int128)t * d[c] / n);
    AddVoxel(grid, p[0], p[1], p[2], value);
  }
}

// S + trunc(k (E - S) / n) in every coordinate.
inline void EdgePoint(const long long s[3], const long long e[3], long long k, long long n,
                      long long p[3]) {
  // Division truncates towards zero, so offsets round towards s on rising and falling edges alike.
  // Callers must pass a nonzero n.
  for (int c = 0; c < 3; c++) p[c] = s[c] + (long long)((int128)k * (e[c] - s[c]) / n);
}

inline void Triangle(R3Grid& grid, const int a[3], const int b[3], const int c[3], double value) {
  const int* v[3] = {a, b, c};
  long long ext[3];
  for (int dim = 0; dim < 3; dim++) {
    long long lo = a[dim], hi = a[dim];
    for (int i = 1; i < 3; i++) {
      lo = std::min<long long>(lo, v[i][dim]);
      hi = std::max<long long>(hi, v[i][dim]);
    }
    ext[dim] = hi - lo;
  }
  // On ties x wins over both other axes, but z wins over y.
  int A = (ext[1] > ext[0] && ext[1] > ext[2]) ? 1 : (ext[2] > ext[0] ? 2 : 0);
  // Insertion sort, highest first along A; the strict test keeps vertices of equal level in
  // argument order.
  int order[3] = {0, 1, 2};
  for (int i = 1; i < 3; i++)
    for (int j = i; j > 0 && v[order[j]][A] > v[order[j - 1]][A]; j--)
      std::swap(order[j], order[j - 1]);
  long long T[3], M[3], B[3];
  for (int dim = 0; dim < 3; dim++) {
    T[dim] = v[order[0]][dim];
    M[dim] = v[order[1]][dim];
    B[dim] = v[order[2]][dim];
  }
  long long h_up = T[A] - M[A], h_all = T[A] - B[A], h_low = M[A] - B[A];
  long long P0[3], Q0[3], p[3], q[3];
  if (h_up == 0) {
    for (int dim = 0; dim < 3; dim++) P0[dim] = T[dim], Q0[dim] = M[dim];
  } else {
    // Stops before the level of M, which the code below draws, so that level is not added twice.
    for (long long k = 0; k < h_up; k++) {
      EdgePoint(T, M, k, h_up, p);
      EdgePoint(T, B, k, h_all, q);
      Span(grid, p, q, value);
    }
    for (int dim = 0; dim < 3; dim++) P0[dim] = M[dim];
    // The lower half restarts from this rounded point rather than continuing the T to B formula,
    // so its rounding depends on it.
    EdgePoint(T, B, h_up, h_all, Q0);
  }
  // If h_up is 0 as well, the largest extent is 0, all vertices coincide and this draws a single
  // voxel.
  if (h_low == 0) {
    Span(grid, M, B, value);
    return;
  }
  for (long long k = 0; k <= h_low; k++) {
    EdgePoint(P0, B, k, h_low, p);
    EdgePoint(Q0, B, k, h_low, q);
    Span(grid, p, q, value);
  }
}

// The windowed squared distance transform, 32-bit, for grids up to 893 samples per axis.
inline void WindowedSquaredDistanceTransform(R3Grid& grid) {
  int res[3] = {grid.XResolution(), grid.YResolution(), grid.ZResolution()};
  int M = std::max(res[0], std::max(res[1], res[2]));
  // Stands for "no nonzero sample found". It exceeds every squared distance in the grid, and with
  // M = 893 it is 2143550952, which still leaves room in 32 bits for the squared offset added
  // below.
  int32_t F = (M + 1) * (M + 1) * (3 * M + 3);
  double* v = grid.GridValues();
  int n_all = grid.NEntries();
  // Distances run to the nonzero samples, so those become 0.
  for (int i = 0; i < n_all; i++) v[i] = (v[i] == 0) ? F : 0;
  int sx = 1, sy = grid.RowSize(), sz = grid.SheetSize();
  // Pass 1 along z.
  for (int j = 0; j < res[1]; j++) {
    for (int i = 0; i < res[0]; i++) {
      double* col = v + i * sx + j * sy;
      int c = 0;
      bool seen = false;
      for (int k = 0; k < res[2]; k++) {
        double& s = col[k * sz];
        if (s == 0) {
          c = 0;
          seen = true;
        } else if (seen) {
          c++;
          s = (double)c * c;
        }
      }
      c = 0;
      seen = false;
      for (int k = res[2] - 1; k >= 0; k--) {
        double& s = col[k * sz];
        if (s == 0) {
          c = 0;
          seen = true;
        } else if (seen) {
          c++;
          // The forward scan left the distance to the previous feature; keep the nearer of the
          // two.
          if (s > (double)c * c) s = (double)c * c;
        }
      }
    }
  }
  std::vector<int32_t> r(M), t(M);
  // Takes the minimum of (q - p)^2 + r[p] over the line, p <= q in the first sweep and p >= q in
  // the second. For r = 0, F, F, 1 the sweeps give 0, 1, 4, 1 and then 0, 1, 2, 1.
  auto line_step = [&](double* line, int n, int stride) {
    for (int p = 0; p < n; p++) r[p] = (int32_t)(line[p * stride] + 0.5);
    int s = 0;
    for (int q = 0; q < n; q++) {
      if (r[q] == 0) {
        t[q] = 0;
        s = q;
      } else {
        int32_t best = r[q];
        // Starting at the last winner s loses nothing: as q grows, the cost of an earlier p grows
        // faster than that of s.
        for (int p = s; p <= q; p++) {
          int32_t cost = (q - p) * (q - p) + r[p];
          if (cost <= best) {
            best = cost;
            s = p;
          }
        }
        t[q] = best;
      }
    }
    int e = n - 1;
    for (int q = n - 1; q >= 0; q--) {
      if (t[q] == 0) {
        e = q;
      } else {
        int32_t best = t[q];
        for (int p = e; p >= q; p--) {
          int32_t cost = (q - p) * (q - p) + r[p];
          if (cost <= best) {
            best = cost;
            e = p;
          }
        }
        // Costs read r, not the line, because entries from q upwards have already been
        // overwritten.
        line[q * stride] = best;
      }
    }
  };
  // Pass 2 along x, pass 3 along y.
  for (int k = 0; k < res[2]; k++)
    for (int j = 0; j < res[1]; j++) line_step(v + j * sy + k * sz, res[0], sx);
  // Needs the x pass finished over the whole slice, since each y line combines minima already
  // taken over z and x.
  for (int k = 0; k < res[2]; k++)
    for (int i = 0; i < res[0]; i++) line_step(v + i * sx + k * sz, res[1], sy);
}

}  // namespace reference

#endif
