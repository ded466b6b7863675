/*
 * Holds a dense 3D array of doubles, ties it to world space, and samples, measures and changes it
 * in place. Allocate builds the zeroed array and sets resolution, strides and sample count
 * together; the loops below rely on those fields agreeing. WorldValue maps a position and a sigma
 * into grid units, then leaves the work to the Gaussian GridValue. The box and ball mappings
 * compose an affine and hand it to the R3Affine overload, which updates both directions and both
 * scale factors. Element-wise operations on two grids first go through SameSize, and bad sizes or
 * failed allocations are reported through RNFail.
 */
#include "grid/R3Grid.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <new>

#include "foundation/RNThreads.h"

// The constexpr constructor makes this a constant-initialised object, so a grid that is itself a
// global can already use it.
static const R4Matrix kIdentity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);

// The array has to start out null, because Allocate and Release both delete whatever values points
// to.
R3Grid::R3Grid(int xres, int yres, int zres)
    : grid_to_world(kIdentity, 0),
      world_to_grid(kIdentity, 0),
      world_to_grid_scale(1),
      grid_to_world_scale(1),
      values(nullptr),
      resolution{0, 0, 0},
      row_size(0),
      sheet_size(0),
      size(0) {
  Allocate(xres, yres, zres);
}

R3Grid::R3Grid(int xres, int yres, int zres, int nthreads) : R3Grid(0, 0, 0) {
  Allocate(xres, yres, zres, nthreads);
}

// When the allocation fails the grid is empty, the box is ignored and the identity mappings stay.
R3Grid::R3Grid(int xres, int yres, int zres, const R3Box& world_box) : R3Grid(xres, yres, zres) {
  SetWorldToGridTransformation(world_box);
}

// The mapping is copied before the array is requested, so a failed allocation gives an empty grid
// that still has the source's mapping.
R3Grid::R3Grid(const R3Grid& grid)
    : grid_to_world(grid.grid_to_world),
      world_to_grid(grid.world_to_grid),
      world_to_grid_scale(grid.world_to_grid_scale),
      grid_to_world_scale(grid.grid_to_world_scale),
      values(nullptr),
      resolution{0, 0, 0},
      row_size(0),
      sheet_size(0),
      size(0) {
  if (Allocate(grid.resolution[0], grid.resolution[1], grid.resolution[2]) && size > 0)
    std::memcpy(values, grid.values, sizeof(double) * (size_t)size);
}

R3Grid::~R3Grid() { delete[] values; }

// The array is reused whenever the sample counts match, even if the shapes differ: 2 x 6 x 1 and 3
// x 4 x 1 both hold 12 samples. That is why resolution and strides are copied separately below.
R3Grid& R3Grid::operator=(const R3Grid& grid) {
  if (this == &grid) return *this;
  if (size != grid.size) {
    // Freeing first means the old and new arrays never exist at the same time; the price is that
    // the old samples are gone if Allocate fails. The old mapping stays in that case.
    Release();
    if (!Allocate(grid.resolution[0], grid.resolution[1], grid.resolution[2])) return *this;
  }
  resolution[0] = grid.resolution[0];
  resolution[1] = grid.resolution[1];
  resolution[2] = grid.resolution[2];
  row_size = grid.row_size;
  sheet_size = grid.sheet_size;
  size = grid.size;
  if (size > 0) std::memcpy(values, grid.values, sizeof(double) * (size_t)size);
  grid_to_world = grid.grid_to_world;
  world_to_grid = grid.world_to_grid;
  world_to_grid_scale = grid.world_to_grid_scale;
  grid_to_world_scale = grid.grid_to_world_scale;
  return *this;
}

int R3Grid::Allocate(int xres, int yres, int zres, int nthreads) {
  // The sample count and every index are 32-bit: refuse what does not fit rather than wrap.
  long long count = (long long)xres * yres;
  // The test on count comes before the product with zres, so the 64-bit product cannot overflow
  // either. For example 1024^3 = 2^30 samples pass and 2048^3 = 2^33 are refused. It also
  // guarantees that sheet_size fits an int when zres is 0.
  if (xres < 0 || yres < 0 || zres < 0 || count > INT_MAX || count * zres > INT_MAX) {
    RNFail("Unable to allocate grid of %d x %d x %d samples (invalid size)", xres, yres, zres);
    Release();
    return 0;
  }
  int n = (int)(count * zres);
  double* array = nullptr;
  if (n > 0) {
    array = new (std::nothrow) double[n];
    if (!array) {
      RNFail("Unable to allocate grid of %d x %d x %d samples", xres, yres, zres);
      Release();
      return 0;
    }
    // Zeroing takes a page fault per page: on large arrays several threads share them.
    const size_t chunk = (size_t)1 << 22;
    // One piece per started 2^22 samples, but no more than nthreads: 512^3 = 2^27 samples allow
    // 2^27 / 2^22 + 1 = 33 pieces, so 8 threads get 8. Anything below 2^22 samples is a single
    // piece.
    const int pieces = (int)std::min<size_t>(std::max(1, nthreads), (size_t)n / chunk + 1);
    RNSplitAcross((size_t)n, pieces, [array](size_t first, size_t length, int) {
      std::memset(array + first, 0, sizeof(double) * length);
    });
  }
  delete[] values;
  values = array;
  resolution[0] = xres;
  resolution[1] = yres;
  resolution[2] = zres;
  row_size = xres;
  sheet_size = xres * yres;
  size = n;
  return 1;
}

// Leaves the mappings alone; with size and resolutions at 0 the sample loops do nothing and
// IsInside rejects every position.
void R3Grid::Release() {
  delete[] values;
  values = nullptr;
  resolution[0] = resolution[1] = resolution[2] = 0;
  row_size = sheet_size = size = 0;
}

// Compares sample counts, not shapes: a 2 x 6 x 1 and a 3 x 4 x 1 grid match and are combined by
// storage index.
bool R3Grid::SameSize(const R3Grid& grid, const char* operation) const {
  if (grid.size == size) return true;
  RNFail("Grid %s needs grids of the same size (%d and %d)", operation, size, grid.size);
  return false;
}

// Takes over the samples alone; unlike assignment, this grid keeps its own resolution and mapping.
void R3Grid::Copy(const R3Grid& grid) {
  if (!SameSize(grid, "copy")) return;
  if (size > 0) std::memcpy(values, grid.values, sizeof(double) * (size_t)size);
}

void R3Grid::SetWorldToGridTransformation(const R3Affine& w2g) {
  world_to_grid = w2g;
  grid_to_world = R3Affine(w2g.InverseMatrix(), w2g.IsMirrored() ? 1 : 0);
  world_to_grid_scale = w2g.ScaleFactor();
  // A zero scale factor yields 1 here instead of a division by zero.
  grid_to_world_scale = (world_to_grid_scale == 0) ? 1 : 1.0 / world_to_grid_scale;
}

void R3Grid::SetWorldToGridTransformation(const R3Box& world_box) {
  if (size == 0) return;
  if (world_box.NDimensions() < 3) return;
  R3Vector grid_center(0.5 * (resolution[0] - 1), 0.5 * (resolution[1] - 1),
                       0.5 * (resolution[2] - 1));
  R3Point world_min = world_box.Min();
  R3Point world_max = world_box.Max();
  double extent[3] = {world_max.X() - world_min.X(), world_max.Y() - world_min.Y(),
                      world_max.Z() - world_min.Z()};
  R3Point world_center = world_box.Centroid();
  double scale = 3.4028234663852886e38;
  for (int dim = 0; dim < 3; dim++) {
    // A resolution of n has n - 1 steps between its end samples. An 11 x 21 x 21 grid over a 10 x
    // 10 x 10 box gives 1, 2 and 2 voxels per unit; the smallest, 1, is kept so that the box fits
    // along every axis.
    double s = (resolution[dim] - 1) / extent[dim];
    if (s < scale) scale = s;
  }
  R3Affine affine(kIdentity, 0);
  // Read the calls from the last to the first: a world point is moved so that the box centre is at
  // the origin, scaled, then shifted to the middle of the grid.
  affine.Translate(grid_center);
  affine.Scale(scale);
  affine.Translate(-(world_center.Vector()));
  SetWorldToGridTransformation(affine);
}

void R3Grid::SetWorldToGridTransformation(const R3Point& origin, const R3Vector& axis1,
                                          const R3Vector& axis2, double radius) {
  if (size == 0) return;
  if (radius >= -RN_EPSILON && radius <= RN_EPSILON) return;
  // h is the smallest half-extent in voxels, the largest ball radius that fits around the grid
  // centre. A 65^3 grid has h = 32, so a world radius of 2 gives a scale of 16. A grid with one
  // sample along some axis has h = 0 and keeps its mapping.
  double h = 0.5 * (resolution[0] - 1);
  for (int dim = 1; dim < 3; dim++) {
    double hd = 0.5 * (resolution[dim] - 1);
    if (hd < h) h = hd;
  }
  if (h >= -RN_EPSILON && h <= RN_EPSILON) return;
  double scale = h / radius;
  R3Vector grid_center(0.5 * (resolution[0] - 1), 0.5 * (resolution[1] - 1),
                       0.5 * (resolution[2] - 1));
  R3Triad triad(axis1, axis2);
  R3Affine affine(kIdentity, 0);
  affine.Translate(grid_center);
  // The inverse triad turns world directions into the triad's frame, so its axes line up with the
  // grid axes; it acts after the move to origin and before the shift to the grid centre.
  affine.Transform(R3Affine(triad.InverseMatrix(), 0));
  affine.Scale(scale);
  affine.Translate(-(origin.Vector()));
  SetWorldToGridTransformation(affine);
}

R3Point R3Grid::GridPosition(double x, double y, double z) const {
  R3Point p(x, y, z);
  world_to_grid.Apply(p);
  return p;
}

R3Point R3Grid::WorldPosition(double x, double y, double z) const {
  R3Point p(x, y, z);
  grid_to_world.Apply(p);
  return p;
}

// Column dim of the matrix is the world image of one unit step along that axis, so its length is
// the spacing; the translation column plays no part.
double R3Grid::WorldSpacing(int dim) const {
  const R4Matrix& m = grid_to_world.Matrix();
  double a = m[0][dim], b = m[1][dim], c = m[2][dim];
  return std::sqrt(a * a + b * b + c * c);
}

// Returns 0 for a NaN sigma and leaves *radius unset. Sigma 1 gives trunc(3.5) = 3 samples, sigma
// 0.1 gives trunc(0.8) = 0.
int R3Grid::GaussianRadius(double sigma, int* radius) {
  double r = std::trunc(3 * sigma + 0.5);
  if (r != r) return 0;
  // A kernel wider than any grid reads the whole grid; the bound keeps the casts defined.
  const double limit = INT_MAX / 4;
  *radius = (int)(r > limit ? limit : (r < -limit ? -limit : r));
  return 1;
}

// Sample window of the Gaussian kernels along one axis: r = trunc(3 sigma + 0.5) samples
// on each side, clamped to the grid.
void R3Grid::GaussianWindow(double x, int r, int res, int* lo, int* hi) {
  // Adding 0.5 before truncating rounds to the nearest sample: x = 5.7 with r = 3 gives 3 to 9,
  // and a resolution of 8 cuts that to 3 to 7. Clamping happens on the doubles, before the casts.
  double a = std::trunc(x - r + 0.5), b = std::trunc(x + r + 0.5);
  *lo = (a < 0) ? 0 : (int)a;
  *hi = (b > res - 1) ? res - 1 : (int)b;
}

double R3Grid::GridValue(double x, double y, double z, double sigma) const {
  if (!IsInside(x, y, z)) return 0.0;
  int r = 0;
  if (!GaussianRadius(sigma, &r)) return 0.0;
  int lo[3], hi[3];
  GaussianWindow(x, r, resolution[0], &lo[0], &hi[0]);
  GaussianWindow(y, r, resolution[1], &lo[1], &hi[1]);
  GaussianWindow(z, r, resolution[2], &lo[2], &hi[2]);
  // This factor cancels in the quotient at the end; it matters only for whether weight_sum counts
  // as vanishing and for the plain sum returned then.
  double denom = std::sqrt(RN_TWO_PI) * sigma;
  denom = denom * denom * denom;
  double two_sigma2 = 2 * sigma * sigma;
  double weight_sum = 0, sum = 0;
  for (int k = lo[2]; k <= hi[2]; k++) {
    double dz = z - k;
    for (int j = lo[1]; j <= hi[1]; j++) {
      double dy = y - j;
      const double* row = values + j * row_size + k * sheet_size;
      for (int i = lo[0]; i <= hi[0]; i++) {
        double dx = x - i;
        double w = std::exp(-(dx * dx + dy * dy + dz * dz) / two_sigma2) / denom;
        weight_sum += w;
        sum += w * row[i];
      }
    }
  }
  if (weight_sum >= -RN_EPSILON && weight_sum <= RN_EPSILON) return sum;
  // Dividing by the weights actually used makes up for the part of the kernel cut off at the
  // border, so a constant grid gives its constant there too.
  return sum / weight_sum;
}

double R3Grid::WorldValue(double x, double y, double z, double sigma) const {
  R3Point p = GridPosition(x, y, z);
  return GridValue(p.X(), p.Y(), p.Z(), sigma * world_to_grid_scale);
}

// The whole array is checked before the first write, so a null result means nothing has changed.
// One sample such as 0.1, which no float holds exactly, or one NaN, which differs from itself, is
// enough to refuse. An empty grid returns null as well.
const float* R3Grid::PackFloatSamples() {
  for (int i = 0; i < size; i++) {
    if ((double)(float)values[i] != values[i]) return nullptr;
  }
  // Float i goes to bytes 4i .. 4i + 3, which no double after i occupies: in increasing
  // order every double is read before it is overwritten.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
  for (int i = 0; i < size; i++) {
    const float f = (float)values[i];
    std::memcpy(bytes + 4 * (size_t)i, &f, sizeof(f));
  }
  return reinterpret_cast<const float*>(values);
}

// No flag records that the samples are packed: call this exactly once after a non-null
// PackFloatSamples, with the size unchanged. R3GridSamples does this pairing in its destructor.
void R3Grid::UnpackFloatSamples() {
  // In decreasing order double i overwrites floats 2i and 2i + 1, which are done.
  unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
  for (int i = size - 1; i >= 0; i--) {
    float f;
    std::memcpy(&f, bytes + 4 * (size_t)i, sizeof(f));
    const double d = f;
    std::memcpy(bytes + 8 * (size_t)i, &d, sizeof(d));
  }
}

// A NaN counts as nonzero, while -0.0 does not.
int R3Grid::Cardinality() const {
  int count = 0;
  for (int i = 0; i < size; i++)
    if (values[i] != 0) count++;
  return count;
}

// NaN samples fail both comparisons and are skipped. With no samples to compare, the interval is
// built from the starting bounds, lo above hi.
RNInterval R3Grid::Range() const {
  double lo = 3.4028234663852886e38, hi = -3.4028234663852886e38;
  for (int i = 0; i < size; i++) {
    if (values[i] < lo) lo = values[i];
    if (values[i] > hi) hi = values[i];
  }
  return RNInterval(lo, hi);
}

// Sums the signed values: samples 3 and -1 give 2, not 4. Variance needs exactly this for its
// mean.
double R3Grid::L1Norm() const {
  double sum = 0;
  for (int i = 0; i < size; i++) sum += values[i];
  return sum;
}

double R3Grid::L2NormSquared() const {
  double sum = 0;
  for (int i = 0; i < size; i++) sum += values[i] * values[i];
  return sum;
}

double R3Grid::Variance() const {
  if (size == 0) return 0;
  double mean = L1Norm() / size;
  double sum = 0;
  for (int i = 0; i < size; i++) {
    double d = values[i] - mean;
    sum += d * d;
  }
  return sum / size;
}

R3Point R3Grid::GridCentroid() const {
  double sx = 0, sy = 0, sz = 0, total = 0;
  const double* v = values;
  for (int k = 0; k < resolution[2]; k++) {
    for (int j = 0; j < resolution[1]; j++) {
      for (int i = 0; i < resolution[0]; i++, v++) {
        sx += *v * i;
        sy += *v * j;
        sz += *v * k;
        total += *v;
      }
    }
  }
  // Written as a negation so that a NaN total also ends here, along with zero and negative totals.
  if (!(total > 0)) return R3Point(0, 0, 0);
  return R3Point(sx / total, sy / total, sz / total);
}

// Builds the value-weighted second-moment matrix of the offsets from c and decomposes it. When the
// total is 0 or the decomposition fails, the grid axes are returned and variances is not written.
R3Triad R3Grid::GridPrincipleAxes(const R3Point* center, double* variances) const {
  R3Point c = center ? *center : GridCentroid();
  double m[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  double total = 0;
  const double* v = values;
  for (int k = 0; k < resolution[2]; k++) {
    for (int j = 0; j < resolution[1]; j++) {
      for (int i = 0; i < resolution[0]; i++, v++) {
        double d[3] = {i - c.X(), j - c.Y(), k - c.Z()};
        for (int r = 0; r < 3; r++)
          for (int s = 0; s < 3; s++) m[3 * r + s] += *v * d[r] * d[s];
        total += *v;
      }
    }
  }
  if (total == 0) return R3Triad(R3Vector(1, 0, 0), R3Vector(0, 1, 0), R3Vector(0, 0, 1));
  for (int i = 0; i < 9; i++) m[i] /= total;
  double U[9], W[3], Vt[9];
  // Without work space there are no axes to report; the grid axes stand in.
  if (!RNSvdDecompose(3, 3, m, U, W, Vt))
    return R3Triad(R3Vector(1, 0, 0), R3Vector(0, 1, 0), R3Vector(0, 0, 1));
  // The matrix is symmetric, so the rows of Vt are its principal directions, and for nonnegative
  // values W holds the variances along them.
  R3Vector axes[3] = {R3Vector(Vt[0], Vt[1], Vt[2]), R3Vector(Vt[3], Vt[4], Vt[5]),
                      R3Vector(Vt[6], Vt[7], Vt[8])};
  // Point each of the first two axes towards the heavier side of the values.
  for (int a = 0; a < 2; a++) {
    // A decomposition fixes each axis only up to its sign, so the values on both sides of the
    // plane through c decide it. Samples exactly on the plane count as negative, and a tie keeps
    // the axis.
    double positive = 0, negative = 0;
    v = values;
    for (int k = 0; k < resolution[2]; k++) {
      for (int j = 0; j < resolution[1]; j++) {
        for (int i = 0; i < resolution[0]; i++, v++) {
          R3Vector d(i - c.X(), j - c.Y(), k - c.Z());
          if (d.Dot(axes[a]) > 0)
            positive += *v;
          else
            negative += *v;
        }
      }
    }
    if (negative > positive) axes[a].Flip();
  }
  // Derived from the two oriented axes instead of being weighed itself, so the flips above cannot
  // turn the frame into a mirrored one.
  axes[2] = axes[0] % axes[1];
  if (variances) {
    variances[0] = W[0];
    variances[1] = W[1];
    variances[2] = W[2];
  }
  return R3Triad(axes[0], axes[1], axes[2]);
}

double R3Grid::Dot(const R3Grid& grid) const {
  if (!SameSize(grid, "dot product")) return 0;
  double sum = 0;
  for (int i = 0; i < size; i++) sum += values[i] * grid.values[i];
  return sum;
}

// A size mismatch returns 0, the same as for identical grids; compare NEntries() first if the
// difference matters.
double R3Grid::L1Distance(const R3Grid& grid) const {
  if (!SameSize(grid, "distance")) return 0;
  double sum = 0;
  for (int i = 0; i < size; i++) sum += std::fabs(values[i] - grid.values[i]);
  return sum;
}

double R3Grid::L2DistanceSquared(const R3Grid& grid) const {
  if (!SameSize(grid, "distance")) return 0;
  double sum = 0;
  for (int i = 0; i < size; i++) {
    double d = values[i] - grid.values[i];
    sum += d * d;
  }
  return sum;
}

void R3Grid::Clear(double value) {
  for (int i = 0; i < size; i++) values[i] = value;
}

void R3Grid::Abs() {
  for (int i = 0; i < size; i++) values[i] = std::fabs(values[i]);
}

void R3Grid::Negate() {
  for (int i = 0; i < size; i++) values[i] = -values[i];
}

void R3Grid::Sqrt() {
  for (int i = 0; i < size; i++) values[i] = std::sqrt(values[i]);
}

void R3Grid::Square() {
  for (int i = 0; i < size; i++) values[i] *= values[i];
}

// Has no guard for zeros: they become infinities, whereas Divide skips tiny divisors.
void R3Grid::Invert() {
  for (int i = 0; i < size; i++) values[i] = 1.0 / values[i];
}

// Works on magnitudes, so a fractional exponent gives no NaN for negative samples, but the sign is
// lost: -8 squared-rooted by exponent 0.5 gives about 2.83.
void R3Grid::Pow(double exponent) {
  for (int i = 0; i < size; i++) values[i] = std::pow(std::fabs(values[i]), exponent);
}

void R3Grid::Add(double value) {
  for (int i = 0; i < size; i++) values[i] += value;
}

void R3Grid::Subtract(double value) {
  for (int i = 0; i < size; i++) values[i] -= value;
}

void R3Grid::Multiply(double value) {
  for (int i = 0; i < size; i++) values[i] *= value;
}

void R3Grid::Divide(double value) {
  if (value >= -1e-20 && value <= 1e-20) return;
  // Multiplying by the reciprocal can differ from a true division in the last bit.
  Multiply(1.0 / value);
}

void R3Grid::Add(const R3Grid& grid) {
  if (!SameSize(grid, "addition")) return;
  for (int i = 0; i < size; i++) values[i] += grid.values[i];
}

void R3Grid::Subtract(const R3Grid& grid) {
  if (!SameSize(grid, "subtraction")) return;
  for (int i = 0; i < size; i++) values[i] -= grid.values[i];
}

void R3Grid::Multiply(const R3Grid& grid) {
  if (!SameSize(grid, "multiplication")) return;
  for (int i = 0; i < size; i++) values[i] *= grid.values[i];
}

void R3Grid::Divide(const R3Grid& grid) {
  if (!SameSize(grid, "division")) return;
  for (int i = 0; i < size; i++) {
    double d = grid.values[i];
    // A NaN divisor fails both comparisons, so the sample stays as it is.
    if (d > 1e-20 || d < -1e-20) values[i] /= d;
  }
}

void R3Grid::Mask(const R3Grid& grid) {
  if (!SameSize(grid, "mask")) return;
  for (int i = 0; i < size; i++)
    if (grid.values[i] == 0) values[i] = 0;
}

void R3Grid::Threshold(double threshold, double low, double high) {
  // The marker is recognised by exact equality. Threshold(0.5, 0, R3_GRID_KEEP_VALUE) sets 0.5 and
  // everything below to 0 and leaves 0.7 alone.
  bool set_low = (low != R3_GRID_KEEP_VALUE), set_high = (high != R3_GRID_KEEP_VALUE);
  for (int i = 0; i < size; i++) {
    // A NaN is neither at most nor above the threshold and stays.
    if (values[i] <= threshold) {
      if (set_low) values[i] = low;
    } else if (values[i] > threshold) {
      if (set_high) values[i] = high;
    }
  }
}

// Scales the samples so that their squares sum to 1: 3 and 4 become 0.6 and 0.8. A grid with a
// norm of practically zero is left alone.
void R3Grid::Normalize() {
  double norm = std::sqrt(L2NormSquared());
  if (norm >= -1e-20 && norm <= 1e-20) return;
  for (int i = 0; i < size; i++) values[i] /= norm;
}

void R3Grid::Add(const R3Grid& filter, const R3Point& grid_position, const R3Point& filter_position,
                 double amplitude) {
  int lo[3], hi[3];
  for (int dim = 0; dim < 3; dim++) {
    double q = grid_position[dim], f = filter_position[dim];
    double a = std::trunc(q - f + 1), b = std::trunc(q + f);
    // Also rejects NaN positions.
    if (!(b >= 0)) return;
    // Both ends are compared as doubles before any cast, so a position far outside the grid
    // returns here instead of overflowing an int.
    if (!(a < resolution[dim])) return;
    lo[dim] = (a > 0) ? (int)a : 0;
    hi[dim] = (b < resolution[dim] - 1) ? (int)b : resolution[dim] - 1;
  }
  for (int k = lo[2]; k <= hi[2]; k++) {
    // Converts a sample index to filter coordinates: with grid position 10 and filter position 2,
    // sample 11 reads the filter at 3. GridValue returns 0 outside the filter, so samples beyond
    // its edge gain nothing.
    double fz = k - grid_position.Z() + filter_position.Z();
    for (int j = lo[1]; j <= hi[1]; j++) {
      double fy = j - grid_position.Y() + filter_position.Y();
      double* row = values + j * row_size + k * sheet_size;
      for (int i = lo[0]; i <= hi[0]; i++) {
        double fx = i - grid_position.X() + filter_position.X();
        row[i] += amplitude * filter.GridValue(fx, fy, fz);
      }
    }
  }
}

// Fills a separate array while GridValue still reads the old samples and resolution, and replaces
// them only at the end. Unlike Allocate, a failure does not release the grid.
int R3Grid::Resample(int xres, int yres, int zres) {
  long long count = (long long)xres * yres;
  if (xres < 0 || yres < 0 || zres < 0 || count > INT_MAX || count * zres > INT_MAX) {
    RNFail("Unable to resample grid to %d x %d x %d samples (invalid size)", xres, yres, zres);
    return 0;
  }
  int n = (int)(count * zres);
  double* array = nullptr;
  if (n > 0) {
    array = new (std::nothrow) double[n];
    if (!array) {
      RNFail("Unable to allocate grid of %d x %d x %d samples", xres, yres, zres);
      return 0;
    }
    int new_res[3] = {xres, yres, zres};
    double step[3];
    for (int dim = 0; dim < 3; dim++)
      step[dim] = (new_res[dim] > 1) ? (double)(resolution[dim] - 1) / (new_res[dim] - 1) : 0;
    double* v = array;
    for (int k = 0; k < zres; k++) {
      // The last index is set exactly, here and for y and x: step * k could round to slightly
      // above the old last index, where GridValue returns 0. In between, going from 5 to 9 samples
      // uses a step of 4 / 8 = 0.5.
      double z = (k == zres - 1) ? resolution[2] - 1 : step[2] * k;
      for (int j = 0; j < yres; j++) {
        double y = (j == yres - 1) ? resolution[1] - 1 : step[1] * j;
        for (int i = 0; i < xres; i++) {
          double x = (i == xres - 1) ? resolution[0] - 1 : step[0] * i;
          *v++ = GridValue(x, y, z);
        }
      }
    }
  }
  delete[] values;
  values = array;
  resolution[0] = xres;
  resolution[1] = yres;
  resolution[2] = zres;
  row_size = xres;
  sheet_size = xres * yres;
  size = n;
  return 1;
}

// A grid with xres 0 but positive yres and zres still prints its line breaks and returns 0.
int R3Grid::Print(FILE* fp) const {
  if (!fp) fp = stdout;
  const double* v = values;
  for (int k = 0; k < resolution[2]; k++) {
    for (int j = 0; j < resolution[1]; j++) {
      for (int i = 0; i < resolution[0]; i++) fprintf(fp, "%s ", RNDecimal(*v++).Text());
      fprintf(fp, "\n");
    }
    fprintf(fp, "\n");
  }
  return size;
}
