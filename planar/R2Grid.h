// A regular 2D grid of doubles with an affine mapping between world and grid coordinates.
// Sample (i, j) sits at grid position (i, j) and is values[i + j * row_size]. A sample equal
// to R2_GRID_UNKNOWN_VALUE has no data: statistics and arithmetic skip it, sampling
// renormalizes around it, and the file readers restore it.
#ifndef SIGMESH_PLANAR_R2GRID_H
#define SIGMESH_PLANAR_R2GRID_H

#include <cmath>
#include <cstdio>

#include "foundation/RNBasics.h"
#include "planar/R2Affine.h"
#include "planar/R2Box.h"
#include "planar/R2Point.h"
#include "planar/R2Polygon.h"
#include "planar/R2Vector.h"

// Marks a sample without data. A NaN counts as known.
inline constexpr double R2_GRID_UNKNOWN_VALUE = -321.0;
// As the replacement value of Threshold(): leaves those samples unchanged.
inline constexpr double R2_GRID_KEEP_VALUE = -987.0;

class R2Grid {
 public:
  // All values 0, identity mappings. Negative resolutions, products beyond the 32-bit sample
  // count and arrays that cannot be allocated are reported through RNFail and leave an empty
  // 0 x 0 grid.
  R2Grid(int xres = 0, int yres = 0);
  // The same, with SetWorldToGridTransformation(world_box).
  R2Grid(int xres, int yres, const R2Box& world_box);
  R2Grid(const R2Grid& grid);
  ~R2Grid();
  // An exact copy; when the new array cannot be allocated the failure is reported and this
  // grid becomes empty.
  R2Grid& operator=(const R2Grid& grid);

  // Resolution and storage.
  int XResolution() const { return resolution[0]; }
  int YResolution() const { return resolution[1]; }
  int Resolution(int dim) const { return resolution[dim]; }
  int RowSize() const { return row_size; }
  int NEntries() const { return size; }
  double* GridValues() { return values; }
  const double* GridValues() const { return values; }
  double GridValue(int index) const { return values[index]; }
  double GridValue(int i, int j) const { return values[i + j * row_size]; }
  double& operator()(int i, int j) { return values[i + j * row_size]; }
  void SetGridValue(int index, double value) { values[index] = value; }
  void SetGridValue(int i, int j, double value) { values[i + j * row_size] = value; }
  bool IsInside(int i, int j) const {
    return (unsigned)i < (unsigned)resolution[0] && (unsigned)j < (unsigned)resolution[1];
  }
  // Inside the continuous box [0, xres - 1] x [0, yres - 1]; NaN is outside.
  bool IsInside(double x, double y) const {
    return x >= 0 && x <= resolution[0] - 1 && y >= 0 && y <= resolution[1] - 1;
  }
  static bool IsKnown(double value) { return value != R2_GRID_UNKNOWN_VALUE; }

  // Mappings.
  const R2Affine& WorldToGridTransformation() const { return world_to_grid; }
  const R2Affine& GridToWorldTransformation() const { return grid_to_world; }
  double WorldToGridScaleFactor() const { return world_to_grid_scale; }
  // grid_to_world becomes the inverse of w2g, with w2g's mirror flag.
  void SetWorldToGridTransformation(const R2Affine& w2g);
  // The box fills the grid along its tightest axis and is centred along the other; cells
  // stay square. Nothing happens for an empty grid or a box with fewer than two dimensions.
  void SetWorldToGridTransformation(const R2Box& world_box);
  // The disk of the radius around origin becomes the largest disk centred in the grid, with
  // axis along the grid's +x. Nothing happens for an empty grid, a radius within RN_EPSILON of
  // 0, or a grid without extent.
  void SetWorldToGridTransformation(const R2Point& origin, const R2Vector& axis, double radius);
  R2Point GridPosition(double x, double y) const;
  R2Point GridPosition(const R2Point& world) const { return GridPosition(world.X(), world.Y()); }
  R2Point WorldPosition(double x, double y) const;
  R2Point WorldPosition(const R2Point& grid) const { return WorldPosition(grid.X(), grid.Y()); }

  // Bilinear value at a grid position over the known corners, renormalized by their weights;
  // 0 outside [0, res - 1], the unknown value when no corner with weight is known. On the
  // last index the upper neighbour is the sample itself.
  double GridValue(double x, double y) const;
  // Gaussian-weighted mean of the known samples within trunc(3 sigma + 0.5) of a grid
  // position, sigma in grid units; 0 outside, the unknown value when no known sample carries
  // weight (also for a sigma that is not positive).
  double GridValue(double x, double y, double sigma) const;

  // Statistics over the known samples; the two-grid ones over the indices where both are
  // known. Two-grid operations need a grid of the same size: otherwise they report the
  // mismatch through RNFail and return 0 (or change nothing).
  // The number of known samples that are not 0.
  int Cardinality() const;
  // (3.4028234663852886e38, -3.4028234663852886e38) when no sample is known.
  RNInterval Range() const;
  // The value at position n / 2 of the n known values in ascending order (NaN sorts last);
  // the unknown value when n is 0, and 0 for a grid without samples.
  double Median() const;
  // The plain sum, not of magnitudes.
  double L1Norm() const;
  double L2Norm() const;
  double Dot(const R2Grid& grid) const;
  double L1Distance(const R2Grid& grid) const;
  double L2DistanceSquared(const R2Grid& grid) const;

  // Element-wise operations in place, on the known samples; unknown samples stay unknown
  // unless said otherwise.
  void Clear(double value = 0);
  void Abs();
  void Negate();
  void Square();
  void Sqrt();
  // v raised to exponent (of v itself, not of |v|).
  void Pow(double exponent);
  // 1 / v; samples equal to 0 are left.
  void Invert();
  void Add(double value);
  void Subtract(double value);
  void Multiply(double value);
  // Nothing changes for a value within RN_EPSILON of 0.
  void Divide(double value);
  // By index; a sample becomes unknown where grid is unknown.
  void Add(const R2Grid& grid);
  void Subtract(const R2Grid& grid);
  void Multiply(const R2Grid& grid);
  // v / g; where g is 0: RN_INFINITY for v > 0, -RN_INFINITY for v < 0, 0 stays.
  void Divide(const R2Grid& grid);
  // Every sample, known or not, becomes 0 where grid is 0 and unknown where grid is unknown.
  void Mask(const R2Grid& grid);
  // Every sample exactly equal to old_value (the unknown value too) becomes new_value.
  void Substitute(double old_value, double new_value);
  // low where v <= threshold, high where v > threshold; R2_GRID_KEEP_VALUE as low or high
  // leaves those samples unchanged.
  void Threshold(double threshold, double low, double high);
  // The same against grid's sample, where both are known.
  void Threshold(const R2Grid& grid, double low, double high);
  // Divides by the L2 norm unless it is within RN_EPSILON of 0.
  void Normalize();

  // Rasterization adds value and does not look at the unknown value; samples outside the
  // grid are skipped.
  // Bilinear splat onto the four samples around a grid position inside the grid.
  void RasterizeGridPoint(double x, double y, double value);
  // The digital segment from p1 to p2, both ends included: step k of n along the major axis
  // moves floor(k |d_minor| / n) along the other.
  void RasterizeGridSpan(const int p1[2], const int p2[2], double value);
  void RasterizeGridTriangle(const int p1[2], const int p2[2], const int p3[2], double value);
  // Every sample inside the polygon (grid coordinates), by scan lines over the polygon clipped
  // to the grid.
  void RasterizeGridPolygon(const R2Polygon& polygon, double value);
  // The polygon carried through the world-to-grid mapping, then RasterizeGridPolygon.
  void RasterizeWorldPolygon(const R2Polygon& polygon, double value);
  // Every sample of the disk, row by row.
  void RasterizeGridCircle(const R2Point& center, double radius, double value);

  // Bilinear resampling to a new resolution; the world mapping is kept. A resolution with a
  // zero axis leaves a grid without values. Returns 0 (grid unchanged) for negative
  // resolutions, products beyond the 32-bit sample count and arrays that cannot be allocated.
  int Resample(int xres, int yres);

  // Values as "%g " per sample and a line per row (fp null: standard output). Returns
  // NEntries().
  int Print(FILE* fp = nullptr) const;

  // Files, chosen by the text from the last full stop of the name: ".raw", ".pfm" and ".grd"
  // on their first four characters, any other extension an image through R2Image. The readers
  // replace the grid only when they succeed and turn every value within RN_EPSILON of the
  // unknown value into it. Results: nonzero on success, 0 after the failure was reported.
  int Read(const char* filename);
  int Write(const char* filename) const;
  // The resolution, the world-to-grid matrix by rows and the values as binary64. Returns
  // NEntries().
  int ReadGRD(const char* filename);
  int WriteGRD(const char* filename) const;
  // A one-channel RAW image: 54321, width, height, 1 as int32, then the values as binary32;
  // the mappings become the identity. Returns NEntries().
  int ReadRAW(const char* filename);
  int WriteRAW(const char* filename) const;
  // A grey-scale portable float map, row 0 first; a positive scale field means big-endian
  // values. The mappings become the identity. Returns NEntries().
  int ReadPFM(const char* filename);
  int WritePFM(const char* filename) const;
  // Images: written as grey levels over the range of the known values, read as 0.3 red + 0.59
  // green + 0.11 blue in [0, 1]; the mappings become the identity. Returns 1.
  int ReadImage(const char* filename);
  int WriteImage(const char* filename) const;

  // Filters and transforms, in place (R2GridFilters.cpp, R2GridDistance.cpp,
  // R2GridComponents.cpp). Unless said otherwise they return 1, and 0 when a buffer or second
  // grid cannot be allocated: the failure is reported and the grid is left unchanged.
  // A NaN width, radius, fraction, distance or threshold, a negative radius, and a Gaussian
  // width (sigma) that is not positive and finite leave the grid as it is (result 1).

  // Separable Gaussian smoothing of the known samples, rows first, sigma in samples and a
  // window of trunc(3 sigma + 0.5); every known sample averages only the known samples of its
  // window. Unknown samples stay unknown.
  int Blur(double sigma);
  // Squared distance, in samples, to the nearest seed, a known sample that is not 0; exact
  // integers. Unknown samples get distances too. Without a seed every sample gets FarValue().
  int SquaredDistanceTransform();
  // (2M + 2) (M + 1) for M the larger resolution: above every squared distance in the grid.
  double FarValue() const;
  // Distance to the nearest known nonzero sample minus distance to the nearest sample that is
  // not positive or unknown: positive samples get minus their depth in the positive region,
  // samples that are 0 or unknown their distance to it, negative samples 0.
  int SignedDistanceTransform();
  // Every sample takes the value of a nearest seed, a sample that is not 0 (an unknown sample
  // is a seed with the unknown value); the squared distances go to distances when it is not
  // null (a grid of the same resolution, which also takes this grid's mapping; another
  // resolution is refused). Without a seed the distances are (3M + 3) (M + 1).
  int Voronoi(R2Grid* distances = nullptr);
  // Binary erosion: 1 on known samples farther than distance from every known sample
  // <= 1e-20, 0 on the others. Unknown samples stay unknown and are not empty.
  int Erode(double distance);
  // Binary dilation: 1 on known samples within distance of a known nonzero sample, 0 on the
  // others (all of them when there is none). Unknown samples stay unknown.
  int Dilate(double distance);
  // Every unknown sample 4-connected to known ones gets the Gaussian mean (sigma 1.5, 5 x 5
  // window) of the known samples around it, layer by layer from the known region inwards;
  // unknown regions without a known sample stay unknown. Queued samples are marked with
  // -46573822: a known sample of that value is taken for one and does not take part.
  int FillHoles();

  // Labels the 4-connected regions of known samples above threshold, in index order of their
  // first sample, and returns their number (-1 when memory runs out, reported). labels (size
  // entries, -1 outside the regions) may be null; for the first max_components regions
  // seeds gets the index of the first sample and sizes the number of samples when not null.
  int ConnectedComponents(double threshold, int max_components = 0, int* seeds = nullptr,
                          int* sizes = nullptr, int* labels = nullptr);
  // In this order, each step skipped when its value is R2_GRID_KEEP_VALUE: known samples
  // below threshold become below_value, samples of regions of fewer than min_size samples
  // small_value, samples of regions of more than max_size samples large_value.
  int ConnectedComponentFilter(double threshold, double min_size, double max_size,
                               double below_value, double small_value, double large_value);
  // Every known sample becomes the number of samples of its region, 0 outside the regions.
  int ConnectedComponentSizeFilter(double threshold);
  // Every known sample becomes 0, except that the sample at each region's centroid (rounded)
  // keeps the value it had.
  int ConnectedComponentCentroidFilter(double threshold);

  // 3 x 3 correlation: known interior samples become sum filter[a][b] v(i - 1 + b, j - 1 + a),
  // unknown when any of the nine is; the border rows and columns become unknown.
  int Convolve(const double filter[3][3]);
  // Convolve with (-1 -1 -1 / -1 8 -1 / -1 -1 -1).
  int Laplacian();
  // Convolve with the Sobel filter of axis dim (0: x, 1: y); any other dim aborts the process.
  int Gradient(int dim);
  // Gradient(dim1), then Gradient(dim2).
  int Hessian(int dim1, int dim2);
  // sqrt(gx^2 + gy^2) of the two gradients; unknown where either is.
  int GradientMagnitude();
  // atan(gy / gx), pi / 2 where gx is 0; unknown where either gradient is.
  int GradientAngle();
  // Every known sample becomes the value at position trunc(n fraction), clamped to [0, n - 1],
  // of the n known values within the disk of the radius around it, ascending (NaN last).
  int PercentileFilter(double radius, double fraction);
  // Known samples below the largest known value (above the smallest) within the disk of the
  // radius become 0.
  int MaskNonMaxima(double radius);
  int MaskNonMinima(double radius);
  // Edge-preserving smoothing of the known samples: weights exp(-d^2 / (2 sigma_space^2)) over
  // the disk of trunc(3 sigma_space + 1) samples times exp(-(g - e)^2 / (2 sigma_value^2)).
  // A sigma_value of -1 is 0.01 times the width of the range of the known values.
  int BilateralFilter(double sigma_space, double sigma_value);
  // Local point symmetry sum 2ab / sum (a^2 + b^2) over the pairs of samples mirrored through
  // each sample, in the largest window inside the grid, its half-widths capped at radius when
  // radius > 0; 1 for a symmetric window, -1 for an antisymmetric one, 0 for one of zeros.
  // Every value takes part, the unknown value too.
  int PointSymmetryTransform(int radius);

 private:
  // floor(x) for the bounds of sample ranges, with values beyond any grid held at
  // +-INT_MAX / 2 so that the conversion is defined; NaN gives 0. For the non-negative values
  // of a range inside the grid this is the (int) conversion; below 0 it keeps a range that
  // ends left of sample 0 from reaching it.
  static int Floor(double x) {
    const double limit = 1073741823.0;
    if (!(x == x)) return 0;
    return (int)std::floor(x > limit ? limit : (x < -limit ? -limit : x));
  }
  // Common part of the constructors: allocates zeroed values or reports and empties the grid.
  int Allocate(int xres, int yres);
  void Release();
  // Takes ownership of data, xres * yres values (a product checked by the caller).
  void Install(int xres, int yres, double* data);
  void ResetTransformations();
  bool SameSize(const R2Grid& grid, const char* operation) const;
  // Refuses to write a grid without samples, which no reader accepts.
  bool IsWritable(const char* filename) const;

  R2Affine grid_to_world;
  R2Affine world_to_grid;
  double world_to_grid_scale;
  double* values;
  int resolution[2];
  int row_size;
  int size;
};

#endif
