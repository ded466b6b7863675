// Connected components of the 2D grid and the filters built on them.
#include <cmath>
#include <cstdlib>
#include <new>

#include "foundation/RNMem.h"
#include "planar/R2Grid.h"

namespace {

// Labels of every sample and the size of every region, owned; what the filters share.
struct Regions {
  int* labels = nullptr;
  int* sizes = nullptr;
  int count = 0;
  Regions() = default;
  Regions(const Regions&) = delete;
  Regions& operator=(const Regions&) = delete;
  // Frees whatever was allocated, so the filters can return at any point after Find, including
  // after a failure halfway through it.
  ~Regions() {
    delete[] labels;
    delete[] sizes;
  }
  // Returns 0 when memory runs out (reported).
  int Find(R2Grid& grid, double threshold) {
    const int n = grid.NEntries();
    labels = new (std::nothrow) int[n ? n : 1];
    if (!labels) {
      RNFail("Unable to allocate the component labels of %d samples", n);
      return 0;
    }
    // The number of regions is not known before labelling, so no sizes are requested here; they
    // are counted from the labels below, once an array of the right length can be allocated.
    count = grid.ConnectedComponents(threshold, 0, nullptr, nullptr, labels);
    // The search has already reported its failure, so nothing is reported again.
    if (count < 0) return 0;
    sizes = new (std::nothrow) int[count ? count : 1];
    if (!sizes) {
      RNFail("Unable to allocate the sizes of %d components", count);
      return 0;
    }
    for (int c = 0; c < count; c++) sizes[c] = 0;
    for (int i = 0; i < n; i++)
      if (labels[i] >= 0) sizes[labels[i]]++;
    return 1;
  }
};

// Stack of sample indices for the flood fill, grown as needed.
struct IndexStack {
  int* data = nullptr;
  size_t top = 0, capacity = 0;
  IndexStack() = default;
  IndexStack(const IndexStack&) = delete;
  IndexStack& operator=(const IndexStack&) = delete;
  ~IndexStack() { free(data); }
  bool Push(int index) {
    if (top == capacity) {
      size_t grown = capacity ? 2 * capacity : 1024;
      int* bigger = static_cast<int*>(realloc(data, grown * sizeof(int)));
      // A failed realloc leaves the old block in place; data still points to it and the destructor
      // frees it.
      if (!bigger) return false;
      data = bigger;
      capacity = grown;
    }
    data[top++] = index;
    return true;
  }
  // The stack must not be empty; the caller tests IsEmpty first.
  int Pop() { return data[--top]; }
  bool IsEmpty() const { return top == 0; }
};

}  // namespace

int R2Grid::ConnectedComponents(double threshold, int max_components, int* seeds, int* sizes,
                                int* labels) {
  int* own = nullptr;
  // own stays null when the caller supplies labels, so the deletes below release only an array
  // allocated here.
  if (!labels) {
    own = labels = new (std::nothrow) int[size ? size : 1];
    if (!own) {
      RNFail("Unable to allocate the component labels of %d samples", size);
      return -1;
    }
  }
  for (int i = 0; i < size; i++) labels[i] = -1;
  // The comparison is strict, and a NaN fails it, so a NaN sample counts as known but belongs to
  // no region.
  auto member = [&](int index) {
    double v = values[index];
    return IsKnown(v) && v > threshold;
  };
  const int nx = resolution[0], ny = resolution[1];
  IndexStack stack;
  int count = 0;
  for (int start = 0; start < size; start++) {
    if (labels[start] != -1 || !member(start)) continue;
    // Samples are labelled when pushed, not when popped. Each one therefore enters the stack at
    // most once, and samples counts it once.
    labels[start] = count;
    bool pushed = stack.Push(start);
    int samples = 0;
    while (pushed && !stack.IsEmpty()) {
      int index = stack.Pop();
      samples++;
      // The column decides whether a side neighbour exists: with nx = 5, index 10 is (0, 2), and
      // index 9 is the end of the row before, not its left neighbour.
      int i = index % nx, j = index / nx;
      // Left, right, down, up.
      const int neighbours[4] = {i > 0 ? index - 1 : -1, i < nx - 1 ? index + 1 : -1,
                                 j > 0 ? index - nx : -1, j < ny - 1 ? index + nx : -1};
      for (int neighbour : neighbours) {
        if (neighbour < 0 || labels[neighbour] != -1 || !member(neighbour)) continue;
        labels[neighbour] = count;
        // The break leaves only the neighbour loop; the false pushed then ends the search loop
        // too.
        if (!(pushed = stack.Push(neighbour))) break;
      }
    }
    if (!pushed) {
      RNFail("Unable to allocate the component search of %d samples", size);
      delete[] own;
      return -1;
    }
    // Regions beyond max_components are still labelled and counted, so the result can exceed the
    // number of entries filled in seeds and sizes.
    if (count < max_components) {
      if (seeds) seeds[count] = start;
      if (sizes) sizes[count] = samples;
    }
    count++;
  }
  delete[] own;
  return count;
}

int R2Grid::ConnectedComponentFilter(double threshold, double min_size, double max_size,
                                     double below_value, double small_value, double large_value) {
  if (std::isnan(threshold)) return 1;
  Regions regions;
  // Regions are found once, before any value changes, so the steps below all use the original
  // labels and sizes.
  if (!regions.Find(*this, threshold)) return 0;
  const int* labels = regions.labels;
  // A sample equal to threshold is neither below it nor in a region, so no step changes it.
  if (below_value != R2_GRID_KEEP_VALUE) {
    for (int i = 0; i < size; i++)
      if (IsKnown(values[i]) && threshold > values[i]) values[i] = below_value;
  }
  if (small_value != R2_GRID_KEEP_VALUE) {
    for (int i = 0; i < size; i++)
      if (labels[i] >= 0 && regions.sizes[labels[i]] < min_size) values[i] = small_value;
  }
  // Running last, this step wins where both size limits apply: with min_size 5 and max_size 2, a
  // region of 4 samples ends up with large_value.
  if (large_value != R2_GRID_KEEP_VALUE) {
    for (int i = 0; i < size; i++)
      if (labels[i] >= 0 && regions.sizes[labels[i]] > max_size) values[i] = large_value;
  }
  return 1;
}

int R2Grid::ConnectedComponentSizeFilter(double threshold) {
  if (std::isnan(threshold)) return 1;
  Regions regions;
  if (!regions.Find(*this, threshold)) return 0;
  for (int i = 0; i < size; i++) {
    if (!IsKnown(values[i])) continue;
    int label = regions.labels[i];
    values[i] = (label >= 0) ? regions.sizes[label] : 0;
  }
  return 1;
}

int R2Grid::ConnectedComponentCentroidFilter(double threshold) {
  if (std::isnan(threshold)) return 1;
  Regions regions;
  if (!regions.Find(*this, threshold)) return 0;
  const int count = regions.count;
  // Per region: the sums of i and j, then the index of the rounded centroid, or -1 outside
  // the grid, and the value found there.
  RNBuffer<double> sums(3 * (size_t)count);
  RNBuffer<int> at(count);
  if (!sums.data || !at.data) {
    RNFail("Unable to allocate the centroids of %d components", count);
    return 0;
  }
  // Only the coordinate sums need zeroing; the last third is written before it is read.
  for (size_t c = 0; c < 2 * (size_t)count; c++) sums[c] = 0;
  const int nx = resolution[0];
  for (int index = 0; index < size; index++) {
    int label = regions.labels[index];
    if (label < 0) continue;
    sums[2 * label] += index % nx;
    sums[2 * label + 1] += index / nx;
  }
  double* kept = sums.data + 2 * (size_t)count;
  for (int c = 0; c < count; c++) {
    // Coordinates are not negative, so adding 0.5 and truncating rounds halves up: columns 2 and 3
    // average 2.5 and give 3. A region has at least one sample, so the divisor is never 0.
    int i = (int)(sums[2 * c] / regions.sizes[c] + 0.5);
    int j = (int)(sums[2 * c + 1] / regions.sizes[c] + 0.5);
    at[c] = IsInside(i, j) ? i + j * nx : -1;
    // The values are saved before the grid is cleared below. The centroid of a ring or a bent
    // region can lie outside the region; the value found there is kept all the same.
    kept[c] = (at[c] >= 0) ? values[at[c]] : 0;
  }
  for (int i = 0; i < size; i++)
    if (IsKnown(values[i])) values[i] = 0;
  // Regions sharing a centroid, such as concentric rings, write back the same saved value, so
  // their order does not matter.
  for (int c = 0; c < count; c++)
    if (at[c] >= 0) values[at[c]] = kept[c];
  return 1;
}
