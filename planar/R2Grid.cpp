/*
 * Holds a 2D raster of doubles, stored row by row with x running fastest, together with a
 * world-to-grid map, its inverse and its scale. Allocate, Release and Resample replace the storage
 * through Install, which keeps array, resolution and sample count in step. One marker value means
 * an unknown sample: statistics and interpolation skip it, and arithmetic carries it through.
 * Arithmetic on two grids first checks that the sample counts agree, then pairs samples by index.
 */
#include "planar/R2Grid.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The match is exact, and a NaN counts as known.
bool IsKnown(double v) { return v != R2_GRID_UNKNOWN_VALUE; }

}  // namespace

// The members start as an empty grid because Install deletes the old values pointer, which must be
// null by then. A failed allocation leaves the grid empty.
R2Grid::R2Grid(int xres, int yres)
    : grid_to_world(R2identity_affine),
      world_to_grid(R2identity_affine),
      world_to_grid_scale(1),
      values(nullptr),
      resolution{0, 0},
      row_size(0),
      size(0) {
  Allocate(xres, yres);
}

R2Grid::R2Grid(int xres, int yres, const R2Box& world_box) : R2Grid(xres, yres) {
  SetWorldToGridTransformation(world_box);
}

R2Grid::R2Grid(const R2Grid& grid)
    : grid_to_world(grid.grid_to_world),
      world_to_grid(grid.world_to_grid),
      world_to_grid_scale(grid.world_to_grid_scale),
      values(nullptr),
      resolution{0, 0},
      row_size(0),
      size(0) {
  if (Allocate(grid.resolution[0], grid.resolution[1]) && size > 0)
    std::memcpy(values, grid.values, sizeof(double) * (size_t)size);
}

R2Grid::~R2Grid() { delete[] values; }

R2Grid& R2Grid::operator=(const R2Grid& grid) {
  if (this == &grid) return *this;
  // For non-empty grids, equal sample count and equal width imply equal height, so the present
  // array can be reused.
  if (size != grid.size || resolution[0] != grid.resolution[0]) {
    if (!Allocate(grid.resolution[0], grid.resolution[1])) return *this;
  }
  if (size > 0) std::memcpy(values, grid.values, sizeof(double) * (size_t)size);
  grid_to_world = grid.grid_to_world;
  world_to_grid = grid.world_to_grid;
  world_to_grid_scale = grid.world_to_grid_scale;
  return *this;
}

int R2Grid::Allocate(int xres, int yres) {
  // The sample count and every index are 32-bit: refuse what does not fit rather than wrap.
  long long count = (long long)xres * yres;
  // For example 50000 x 50000 is 2500000000 samples, above the INT_MAX of 2147483647. A refused
  // request drops the old samples too, leaving an empty grid.
  if (xres < 0 || yres < 0 || count > INT_MAX) {
    RNFail("Unable to allocate grid of %d x %d samples (invalid size)", xres, yres);
    Release();
    return 0;
  }
  double* array = nullptr;
  if (count > 0) {
    array = new (std::nothrow) double[count];
    if (!array) {
      RNFail("Unable to allocate grid of %d x %d samples", xres, yres);
      Release();
      return 0;
    }
    std::memset(array, 0, sizeof(double) * (size_t)count);
  }
  Install(xres, yres, array);
  return 1;
}

// Takes ownership of data, which must be null or come from new double[]. The caller has to make
// sure that xres * yres fits in an int.
void R2Grid::Install(int xres, int yres, double* data) {
  delete[] values;
  values = data;
  resolution[0] = xres;
  resolution[1] = yres;
  row_size = xres;
  size = xres * yres;
}

void R2Grid::Release() { Install(0, 0, nullptr); }

void R2Grid::ResetTransformations() {
  grid_to_world = R2identity_affine;
  world_to_grid = R2identity_affine;
  world_to_grid_scale = 1;
}

// Only the counts are compared, which keeps index k in range for both arrays; a 2 x 6 grid
// therefore pairs with a 3 x 4 one in storage order.
bool R2Grid::SameSize(const R2Grid& grid, const char* operation) const {
  if (grid.size == size) return true;
  RNFail("Grid %s needs grids of the same size (%d and %d)", operation, size, grid.size);
  return false;
}

// The map, its inverse and the cached scale have to change together, and the map must be
// invertible. The inverse of a mirrored map is mirrored too, so the flag carries over.
void R2Grid::SetWorldToGridTransformation(const R2Affine& w2g) {
  world_to_grid = w2g;
  grid_to_world = R2Affine(w2g.InverseMatrix(), w2g.IsMirrored() ? 1 : 0);
  world_to_grid_scale = w2g.ScaleFactor();
}

// Fits the box into the grid centre on centre, with one scale for both axes. An 11 x 11 grid and a
// 20 x 10 box give 10 / 20 = 0.5 and 10 / 10 = 1; the smaller keeps the whole box inside, covering
// 10 steps by 5.
void R2Grid::SetWorldToGridTransformation(const R2Box& world_box) {
  if (size == 0) return;
  if (world_box.NDimensions() < 2) return;
  R2Vector grid_center(0.5 * (resolution[0] - 1), 0.5 * (resolution[1] - 1));
  R2Vector extent = world_box.Max() - world_box.Min();
  double scale = 3.4028234663852886e38;
  for (int dim = 0; dim < 2; dim++) {
    double s = (resolution[dim] - 1) / extent[dim];
    if (s < scale) scale = s;
  }
  // Read the calls from the bottom up for the order in which a point meets them: box centre to the
  // origin, scale, then origin to the grid centre.
  R3Matrix matrix = R3identity_matrix;
  matrix.Translate(grid_center);
  matrix.Scale(scale);
  matrix.Translate(-(world_box.Centroid().Vector()));
  SetWorldToGridTransformation(R2Affine(matrix, 0));
}

void R2Grid::SetWorldToGridTransformation(const R2Point& origin, const R2Vector& axis,
                                          double radius) {
  if (size == 0) return;
  if (radius >= -RN_EPSILON && radius <= RN_EPSILON) return;
  double h = std::min(0.5 * (resolution[0] - 1), 0.5 * (resolution[1] - 1));
  // A grid one sample wide or high would give a scale of 0, which has no inverse.
  if (h >= -RN_EPSILON && h <= RN_EPSILON) return;
  double angle = R2InteriorAngle(axis, R2posx_vector);
  // The interior angle stops at pi, so an axis with negative y needs the rest of the turn: (0, -1)
  // gives pi / 2, which becomes 3 pi / 2.
  if (axis.Y() < 0) angle = RN_TWO_PI - angle;
  R3Matrix matrix = R3identity_matrix;
  matrix.Translate(R2Vector(0.5 * (resolution[0] - 1), 0.5 * (resolution[1] - 1)));
  matrix.Rotate(-angle);
  matrix.Scale(h / radius);
  matrix.Translate(-(origin.Vector()));
  SetWorldToGridTransformation(R2Affine(matrix, 0));
}

R2Point R2Grid::GridPosition(double x, double y) const {
  R2Point p(x, y);
  world_to_grid.Apply(p);
  return p;
}

R2Point R2Grid::WorldPosition(double x, double y) const {
  R2Point p(x, y);
  grid_to_world.Apply(p);
  return p;
}

// Bilinear blend of the four surrounding samples, renormalized over the known ones. At x = 1.25, y
// = 2 the samples 4 and 8 give 0.75 * 4 + 0.25 * 8 = 5, or 4 if the 8 is unknown. Outside the grid
// the result is 0, not the marker.
double R2Grid::GridValue(double x, double y) const {
  if (!IsInside(x, y)) return 0.0;
  int i = (int)x, j = (int)y;
  // In the last column the right neighbour would lie outside the row, so the sample itself stands
  // in; fx is 0 there, so it adds no weight.
  int i1 = (i + 1 < resolution[0]) ? i + 1 : i;
  int j1 = (j + 1 < resolution[1]) ? j + 1 : j;
  double fx = x - i, fy = y - j;
  const int corners[4][2] = {{i, j}, {i, j1}, {i1, j}, {i1, j1}};
  const double weights[4] = {(1 - fx) * (1 - fy), (1 - fx) * fy, fx * (1 - fy), fx * fy};
  double weight_sum = 0, sum = 0;
  for (int c = 0; c < 4; c++) {
    double v = values[corners[c][0] + corners[c][1] * row_size];
    if (!IsKnown(v)) continue;
    weight_sum += weights[c];
    sum += weights[c] * v;
  }
  return weight_sum != 0 ? sum / weight_sum : R2_GRID_UNKNOWN_VALUE;
}

// Gaussian average over a square window reaching about three sigmas. Sigma 1 gives r = 3, so y = 5
// reads rows 2 to 8, clipped to the grid.
double R2Grid::GridValue(double x, double y, double sigma) const {
  if (!IsInside(x, y)) return 0.0;
  // A radius beyond the grid reads the whole grid; the bound keeps the arithmetic in range.
  double r = std::trunc(std::min(3 * sigma + 0.5, (double)(INT_MAX / 4)));
  // Written as a negation so that a NaN from sigma is refused along with a negative radius.
  if (!(r >= 0)) return R2_GRID_UNKNOWN_VALUE;
  int ylo = std::max(0, Floor(y - r + 0.5));
  int yhi = std::min(resolution[1] - 1, Floor(y + r + 0.5));
  int xlo = std::max(0, Floor(x - r + 0.5));
  int xhi = std::min(resolution[0] - 1, Floor(x + r + 0.5));
  double two_sigma2 = 2 * sigma * sigma;
  double weight_sum = 0, sum = 0;
  for (int j = ylo; j <= yhi; j++) {
    double dy = y - j;
    const double* row = values + (size_t)j * row_size;
    for (int i = xlo; i <= xhi; i++) {
      if (!IsKnown(row[i])) continue;
      double dx = x - i;
      double w = std::exp(-(dx * dx + dy * dy) / two_sigma2);
      weight_sum += w;
      sum += w * row[i];
    }
  }
  return weight_sum > 0 ? sum / weight_sum : R2_GRID_UNKNOWN_VALUE;
}

int R2Grid::Cardinality() const {
  int count = 0;
  for (int k = 0; k < size; k++)
    if (IsKnown(values[k]) && values[k] != 0) count++;
  return count;
}

// NaN samples fail both comparisons and are ignored. Without a known sample the interval is built
// with its lower bound above its upper one.
RNInterval R2Grid::Range() const {
  double lo = 3.4028234663852886e38, hi = -3.4028234663852886e38;
  for (int k = 0; k < size; k++) {
    double v = values[k];
    if (!IsKnown(v)) continue;
    if (v < lo) lo = v;
    if (v > hi) hi = v;
  }
  return RNInterval(lo, hi);
}

// Works on a copy, as nth_element reorders its input. An even count takes the upper middle value:
// 1, 2, 3, 4 gives 3. An empty grid gives 0, one with only unknown samples the marker.
double R2Grid::Median() const {
  if (size == 0) return 0;
  double* known = new (std::nothrow) double[size];
  if (!known) {
    RNFail("Unable to allocate %d values for the median", size);
    return R2_GRID_UNKNOWN_VALUE;
  }
  int n = 0;
  for (int k = 0; k < size; k++)
    if (IsKnown(values[k])) known[n++] = values[k];
  double median = R2_GRID_UNKNOWN_VALUE;
  if (n > 0) {
    // NaN after every number keeps the order strict and weak.
    auto less = [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); };
    std::nth_element(known, known + n / 2, known + n, less);
    median = known[n / 2];
  }
  delete[] known;
  return median;
}

double R2Grid::L1Norm() const {
  double sum = 0;
  for (int k = 0; k < size; k++)
    if (IsKnown(values[k])) sum += values[k];
  return sum;
}

double R2Grid::L2Norm() const {
  double sum = 0;
  for (int k = 0; k < size; k++)
    if (IsKnown(values[k])) sum += values[k] * values[k];
  return std::sqrt(sum);
}

namespace {

// Sum of term(a, b) over the indices where both samples are known.
template <typename Term>
double SumOverKnown(const double* a, const double* b, int n, Term term) {
  double sum = 0;
  for (int k = 0; k < n; k++)
    if (IsKnown(a[k]) && IsKnown(b[k])) sum += term(a[k], b[k]);
  return sum;
}

}  // namespace

double R2Grid::Dot(const R2Grid& grid) const {
  if (!SameSize(grid, "dot product")) return 0;
  return SumOverKnown(values, grid.values, size, [](double a, double b) { return a * b; });
}

double R2Grid::L1Distance(const R2Grid& grid) const {
  if (!SameSize(grid, "distance")) return 0;
  return SumOverKnown(values, grid.values, size,
                      [](double a, double b) { return std::fabs(a - b); });
}

double R2Grid::L2DistanceSquared(const R2Grid& grid) const {
  if (!SameSize(grid, "distance")) return 0;
  return SumOverKnown(values, grid.values, size,
                      [](double a, double b) { return (a - b) * (a - b); });
}

namespace {

// v = f(v) on every known sample.
template <typename F>
void ForKnown(double* values, int n, F f) {
  for (int k = 0; k < n; k++)
    if (IsKnown(values[k])) values[k] = f(values[k]);
}

// v = f(v, g) where v is known; unknown where g is unknown.
template <typename F>
void ForKnownPairs(double* values, const double* other, int n, F f) {
  // A grid may be combined with itself, since each index is read before it is written.
  for (int k = 0; k < n; k++) {
    if (!IsKnown(values[k])) continue;
    values[k] = IsKnown(other[k]) ? f(values[k], other[k]) : R2_GRID_UNKNOWN_VALUE;
  }
}

}  // namespace

// Unknown samples stay unknown; Substitute is the way to fill them.
void R2Grid::Clear(double value) {
  ForKnown(values, size, [value](double) { return value; });
}

void R2Grid::Abs() {
  ForKnown(values, size, [](double v) { return std::fabs(v); });
}

void R2Grid::Negate() {
  ForKnown(values, size, [](double v) { return -v; });
}

void R2Grid::Square() {
  ForKnown(values, size, [](double v) { return v * v; });
}

void R2Grid::Sqrt() {
  ForKnown(values, size, [](double v) { return std::sqrt(v); });
}

void R2Grid::Pow(double exponent) {
  ForKnown(values, size, [exponent](double v) { return std::pow(v, exponent); });
}

void R2Grid::Invert() {
  ForKnown(values, size, [](double v) { return v != 0 ? 1.0 / v : v; });
}

void R2Grid::Add(double value) {
  ForKnown(values, size, [value](double v) { return v + value; });
}

void R2Grid::Subtract(double value) {
  ForKnown(values, size, [value](double v) { return v - value; });
}

void R2Grid::Multiply(double value) {
  ForKnown(values, size, [value](double v) { return v * value; });
}

void R2Grid::Divide(double value) {
  if (value >= -RN_EPSILON && value <= RN_EPSILON) return;
  Multiply(1.0 / value);
}

void R2Grid::Add(const R2Grid& grid) {
  if (!SameSize(grid, "addition")) return;
  ForKnownPairs(values, grid.values, size, [](double v, double g) { return v + g; });
}

void R2Grid::Subtract(const R2Grid& grid) {
  if (!SameSize(grid, "subtraction")) return;
  ForKnownPairs(values, grid.values, size, [](double v, double g) { return v - g; });
}

void R2Grid::Multiply(const R2Grid& grid) {
  if (!SameSize(grid, "multiplication")) return;
  ForKnownPairs(values, grid.values, size, [](double v, double g) { return v * g; });
}

void R2Grid::Divide(const R2Grid& grid) {
  if (!SameSize(grid, "division")) return;
  // A zero divisor gives RN_INFINITY with the sign of v, while 0 over 0 stays 0 instead of
  // becoming NaN.
  ForKnownPairs(values, grid.values, size, [](double v, double g) {
    if (g != 0) return v / g;
    return v > 0 ? RN_INFINITY : (v < 0 ? -RN_INFINITY : v);
  });
}

// A zero in the mask overwrites even an unknown sample with 0; other known mask values leave the
// sample alone.
void R2Grid::Mask(const R2Grid& grid) {
  if (!SameSize(grid, "mask")) return;
  for (int k = 0; k < size; k++) {
    if (!IsKnown(grid.values[k]))
      values[k] = R2_GRID_UNKNOWN_VALUE;
    else if (grid.values[k] == 0)
      values[k] = 0;
  }
}

// There is no test for known samples, so passing the marker as old_value fills unknown samples and
// passing it as new_value creates them.
void R2Grid::Substitute(double old_value, double new_value) {
  for (int k = 0; k < size; k++)
    if (values[k] == old_value) values[k] = new_value;
}

namespace {

// low or high by v against t; the keep marker leaves v. A NaN compares neither way and stays.
double Thresholded(double v, double t, double low, double high) {
  if (v <= t) return low != R2_GRID_KEEP_VALUE ? low : v;
  if (v > t) return high != R2_GRID_KEEP_VALUE ? high : v;
  return v;
}

}  // namespace

// A sample equal to the threshold takes low: with threshold 5, low 0 and high R2_GRID_KEEP_VALUE,
// 3 and 5 become 0 and 8 stays 8.
void R2Grid::Threshold(double threshold, double low, double high) {
  ForKnown(values, size, [=](double v) { return Thresholded(v, threshold, low, high); });
}

void R2Grid::Threshold(const R2Grid& grid, double low, double high) {
  if (!SameSize(grid, "threshold")) return;
  // Unlike in the grid arithmetic, an unknown sample in the other grid leaves this one as it is.
  for (int k = 0; k < size; k++) {
    if (IsKnown(values[k]) && IsKnown(grid.values[k]))
      values[k] = Thresholded(values[k], grid.values[k], low, high);
  }
}

// Samples 3 and 4 have norm 5 and become 0.6 and 0.8; with a norm within RN_EPSILON of 0 nothing
// changes.
void R2Grid::Normalize() {
  double norm = L2Norm();
  if (norm >= -RN_EPSILON && norm <= RN_EPSILON) return;
  ForKnown(values, size, [norm](double v) { return v / norm; });
}

// The new array is filled before it replaces the old one, because GridValue reads the old samples;
// a failure therefore leaves the grid as it was.
int R2Grid::Resample(int xres, int yres) {
  long long count = (long long)xres * yres;
  if (xres < 0 || yres < 0 || count > INT_MAX) {
    RNFail("Unable to resample grid to %d x %d samples (invalid size)", xres, yres);
    return 0;
  }
  double* array = nullptr;
  if (count > 0) {
    array = new (std::nothrow) double[count];
    if (!array) {
      RNFail("Unable to resample grid to %d x %d samples", xres, yres);
      return 0;
    }
  }
  // The last column and row sample exactly the old last ones, free of rounding.
  double xscale = xres > 1 ? (resolution[0] - 1) / (double)(xres - 1) : 0;
  double yscale = yres > 1 ? (resolution[1] - 1) / (double)(yres - 1) : 0;
  double* v = array;
  for (int j = 0; j < yres && count > 0; j++) {
    // A position rounded past the old last row would count as outside and read 0. Going from 5
    // rows to 3, yscale is 4 / 2 = 2 and the positions are 0, 2 and 4.
    double y = (j == yres - 1) ? resolution[1] - 1 : yscale * j;
    for (int i = 0; i < xres; i++) {
      double x = (i == xres - 1) ? resolution[0] - 1 : xscale * i;
      *v++ = GridValue(x, y);
    }
  }
  Install(xres, yres, array);
  return 1;
}

// Row 0 comes first, and unknown samples print as the marker's number. The result is the sample
// count, whether or not the writes succeed.
int R2Grid::Print(FILE* fp) const {
  if (!fp) fp = stdout;
  for (int j = 0; j < resolution[1]; j++) {
    for (int i = 0; i < resolution[0]; i++) fprintf(fp, "%g ", values[i + j * row_size]);
    fprintf(fp, "\n");
  }
  return size;
}
