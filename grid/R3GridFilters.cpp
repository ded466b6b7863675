// Filters in place: Gaussian blur, Gaussian of the values, edge detection, connected
// components and Voronoi labels. The sweeps along y and z gather blocks of neighbouring
// lines, as the distance transform does, so that every row of the grid is read whole.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/RNDistanceTransform.h"
#include "foundation/RNMem.h"
#include "grid/R3Grid.h"

namespace {

// Lines swept together along the strided axes: a block row of 32 doubles is four cache lines,
// and the block of a line of 256 samples still fits the second-level cache.
const int kBlockWidth = 32;

// Calls sweep(first, width, stride, n, count) for every block of neighbouring lines along
// one axis, where line b of the block starts at first + b, its samples lie stride apart, n
// per line, and count is the number of lines in the block (at most kBlockWidth).
template <typename Sweep>
void ForEachBlock(const int res[3], int axis, Sweep sweep) {
  size_t row = res[0], sheet = (size_t)res[0] * res[1];
  if (axis == 0) {
    for (size_t line = 0; line < (size_t)res[1] * res[2]; line++) sweep(line * row, 1, 1, res[0]);
    return;
  }
  size_t stride = (axis == 1) ? row : sheet;
  int outer = (axis == 1) ? res[2] : res[1];
  size_t outer_step = (axis == 1) ? sheet : row;
  for (int o = 0; o < outer; o++) {
    for (int x0 = 0; x0 < res[0]; x0 += kBlockWidth) {
      int width = (res[0] - x0 < kBlockWidth) ? res[0] - x0 : kBlockWidth;
      sweep(o * outer_step + x0, width, stride, res[axis]);
    }
  }
}

// Copies `width` lines of n samples, stride apart, into block[y * width + b] and back. A
// full block has a constant width, so that its rows are copied as a few vector moves.
template <int kWidth>
void CopyRows(const double* values, size_t first, int width, size_t stride, int n, double* block,
              bool gather, double* out) {
  const int w = kWidth ? kWidth : width;
  for (int y = 0; y < n; y++) {
    double* row = block + (size_t)y * w;
    size_t at = first + y * stride;
    for (int b = 0; b < w; b++) {
      if (gather)
        row[b] = values[at + b];
      else
        out[at + b] = row[b];
    }
  }
}
void Gather(const double* values, size_t first, int width, size_t stride, int n, double* block) {
  if (width == 1 && stride == 1)
    memcpy(block, values + first, sizeof(double) * n);
  else if (width == kBlockWidth)
    CopyRows<kBlockWidth>(values, first, width, stride, n, block, true, nullptr);
  else
    CopyRows<0>(values, first, width, stride, n, block, true, nullptr);
}
void Scatter(const double* block, size_t first, int width, size_t stride, int n, double* values) {
  double* rows = const_cast<double*>(block);
  if (width == 1 && stride == 1)
    memcpy(values + first, block, sizeof(double) * n);
  else if (width == kBlockWidth)
    CopyRows<kBlockWidth>(values, first, width, stride, n, rows, false, values);
  else
    CopyRows<0>(values, first, width, stride, n, rows, false, values);
}

// One blur pass over `width` interleaved lines of n samples (in[k * width + b]). Per sample
// the terms are added in a fixed order: the centre, then the lower neighbours outwards, then
// the upper ones; sums[k] is the sum of the weights that fall inside the line. Looping over
// the offset outside keeps the inner loops contiguous.
__attribute__((target_clones("avx2", "default"))) void BlurLines(const double* in, double* out,
                                                                 int n, int width, const double* w,
                                                                 int r, const double* sums) {
  size_t total = (size_t)n * width;
  for (size_t i = 0; i < total; i++) out[i] = w[0] * in[i];
  for (int d = 1; d <= r; d++) {
    size_t offset = (size_t)d * width;
    for (size_t i = offset; i < total; i++) out[i] += w[d] * in[i - offset];
  }
  for (int d = 1; d <= r; d++) {
    size_t offset = (size_t)d * width;
    for (size_t i = 0; i + offset < total; i++) out[i] += w[d] * in[i + offset];
  }
  for (int k = 0; k < n; k++) {
    double* o = out + (size_t)k * width;
    for (int b = 0; b < width; b++) o[b] /= sums[k];
  }
}

}  // namespace

int R3Grid::Blur(double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma) || size == 0) return 1;
  int r = 0;
  GaussianRadius(sigma, &r);
  int m = resolution[0];
  if (resolution[1] > m) m = resolution[1];
  if (resolution[2] > m) m = resolution[2];
  // No line reaches farther than its own length.
  if (r > m - 1) r = m - 1;
  // The normalising constant of the Gaussian cancels in the division by the weight sum; left
  // out, it cannot underflow or overflow for extreme widths.
  RNBuffer<double> w(r + 1), sums(m), in((size_t)m * kBlockWidth), out((size_t)m * kBlockWidth);
  if (!w.data || !sums.data || !in.data || !out.data) {
    RNFail("Unable to allocate blur buffers for %d samples", m);
    return 0;
  }
  // w[0] is 1 also when 2 sigma^2 underflows to 0 (the other weights are then 0).
  w.data[0] = 1;
  for (int d = 1; d <= r; d++) w.data[d] = std::exp(-(double)d * d / (2 * sigma * sigma));
  for (int axis = 0; axis < 3; axis++) {
    int n = resolution[axis];
    int reach = (r < n - 1) ? r : n - 1;
    for (int k = 0; k < n; k++) {
      double s = w.data[0];
      for (int d = 1; d <= reach && d <= k; d++) s += w.data[d];
      for (int d = 1; d <= reach && d <= n - 1 - k; d++) s += w.data[d];
      sums.data[k] = s;
    }
    ForEachBlock(resolution, axis, [&](size_t first, int width, size_t stride, int count) {
      Gather(values, first, width, stride, count, in.data);
      BlurLines(in.data, out.data, count, width, w.data, reach, sums.data);
      Scatter(out.data, first, width, stride, count, values);
    });
  }
  return 1;
}

void R3Grid::Gauss(double sigma, int square) {
  if (size == 0 || sigma == 0 || !std::isfinite(sigma)) return;
  double two_sigma2 = 2 * sigma * sigma;
  if (-two_sigma2 >= -1e-6 && -two_sigma2 <= 1e-6) return;
  double denom = std::sqrt(RN_TWO_PI) * sigma;
  denom = denom * denom * denom;
  for (int i = 0; i < size; i++) {
    double v = square ? values[i] * values[i] : values[i];
    values[i] = std::exp(-v / two_sigma2) / denom;
  }
}

int R3Grid::DetectEdges() {
  if (resolution[0] < 3 || resolution[1] < 3 || resolution[2] < 3) return 1;
  RNBuffer<double> copy(size);
  if (!copy.data) {
    RNFail("Unable to allocate a copy of a grid of %d samples", size);
    return 0;
  }
  memcpy(copy.data, values, sizeof(double) * (size_t)size);
  for (int k = 1; k < resolution[2] - 1; k++) {
    for (int j = 1; j < resolution[1] - 1; j++) {
      for (int i = 1; i < resolution[0] - 1; i++) {
        const double* c = copy.data + i + j * row_size + k * sheet_size;
        double sum = 0;
        for (int dz = -1; dz <= 1; dz++)
          for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
              if (dx || dy || dz) sum += c[dx + dy * row_size + dz * sheet_size];
        values[i + j * row_size + k * sheet_size] = std::fabs(26 * c[0] - sum);
      }
    }
  }
  return 1;
}

int R3Grid::ConnectedComponents(double isolevel, int max_components, int* seeds, int* sizes,
                                int* components) const {
  RNBuffer<int> own_labels(components ? 0 : size);
  int* labels = components ? components : own_labels.data;
  // The stack never holds a sample twice, so it needs no more room than the grid's samples;
  // it grows only as a region does.
  int* stack = nullptr;
  size_t stack_capacity = 0;
  if (!labels) {
    RNFail("Unable to allocate component labels for %d samples", size);
    return -1;
  }
  for (int i = 0; i < size; i++) labels[i] = -1;
  int count = 0;
  // Samples before the last seed are all labelled or at most isolevel: the search for the
  // next seed goes on from there.
  for (int seed = 0; seed < size; seed++) {
    if (labels[seed] != -1 || !(values[seed] > isolevel)) continue;
    labels[seed] = count;
    size_t top = 0;
    int region_size = 0;
    auto push = [&](int index) {
      if (top == stack_capacity) {
        size_t grown = stack_capacity ? 2 * stack_capacity : 1024;
        if (grown > (size_t)size) grown = size;
        int* bigger = static_cast<int*>(realloc(stack, grown * sizeof(int)));
        if (!bigger) return false;
        stack = bigger;
        stack_capacity = grown;
      }
      stack[top++] = index;
      return true;
    };
    if (!push(seed)) {
      free(stack);
      RNFail("Unable to allocate the component search of %d samples", size);
      return -1;
    }
    while (top > 0) {
      int index = stack[--top];
      region_size++;
      int i = index % row_size, j = (index / row_size) % resolution[1], k = index / sheet_size;
      const int neighbours[6] = {
          i > 0 ? index - 1 : -1,          i < resolution[0] - 1 ? index + 1 : -1,
          j > 0 ? index - row_size : -1,   j < resolution[1] - 1 ? index + row_size : -1,
          k > 0 ? index - sheet_size : -1, k < resolution[2] - 1 ? index + sheet_size : -1};
      for (int neighbour : neighbours) {
        if (neighbour < 0 || labels[neighbour] != -1 || !(values[neighbour] > isolevel)) continue;
        labels[neighbour] = count;
        if (!push(neighbour)) {
          free(stack);
          RNFail("Unable to allocate the component search of %d samples", size);
          return -1;
        }
      }
    }
    if (count < max_components) {
      if (seeds) seeds[count] = seed;
      if (sizes) sizes[count] = region_size;
    }
    count++;
  }
  free(stack);
  return count;
}

int R3Grid::Voronoi(R3Grid* squared_distances) {
  R3Grid own(squared_distances ? 0 : resolution[0], squared_distances ? 0 : resolution[1],
             squared_distances ? 0 : resolution[2]);
  R3Grid* distances = squared_distances ? squared_distances : &own;
  if (squared_distances) {
    if (distances->resolution[0] != resolution[0] || distances->resolution[1] != resolution[1] ||
        distances->resolution[2] != resolution[2]) {
      RNFail("Voronoi distances need a grid of %d x %d x %d samples, not %d x %d x %d",
             resolution[0], resolution[1], resolution[2], distances->resolution[0],
             distances->resolution[1], distances->resolution[2]);
      return 0;
    }
  } else if (own.size != size) {
    return 0;
  }
  distances->SetWorldToGridTransformation(world_to_grid);
  if (size == 0) return 1;
  if (RNVoronoiTransform(values, distances->values, resolution, FarValue())) return 1;
  int m = resolution[0];
  if (resolution[1] > m) m = resolution[1];
  if (resolution[2] > m) m = resolution[2];
  RNFail("Unable to allocate Voronoi buffers for %d samples", m);
  return 0;
}
