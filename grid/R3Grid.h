// A regular 3D grid of doubles with an affine mapping between world and grid coordinates.
// Sample (i, j, k) sits at grid position (i, j, k) and is values[i + j * row_size + k *
// sheet_size].
#ifndef SIGMESH_GRID_R3GRID_H
#define SIGMESH_GRID_R3GRID_H

#include <cstdio>
#include <utility>

#include "foundation/RNBasics.h"
#include "geometry/R3Shapes.h"

class R3Mesh;

class R3Grid {
 public:
  // All values 0, identity mappings. Resolutions that are negative or whose product does not
  // fit the 32-bit sample count, and arrays that cannot be allocated, are reported through
  // RNFail and leave an empty 0 x 0 x 0 grid (NEntries() is 0, GridValues() null).
  R3Grid(int xres = 0, int yres = 0, int zres = 0);
  R3Grid(int xres, int yres, int zres, const R3Box& world_box);
  // As R3Grid(xres, yres, zres), the zeroing of a large array (and its page faults) shared by
  // nthreads threads.
  R3Grid(int xres, int yres, int zres, int nthreads);
  R3Grid(const R3Grid& grid);
  ~R3Grid();
  // An exact copy; when the new array cannot be allocated the failure is reported and this
  // grid becomes empty.
  R3Grid& operator=(const R3Grid& grid);

  // Resolution and storage.
  int XResolution() const { return resolution[0]; }
  int YResolution() const { return resolution[1]; }
  int ZResolution() const { return resolution[2]; }
  int Resolution(int dim) const { return resolution[dim]; }
  int RowSize() const { return row_size; }
  int SheetSize() const { return sheet_size; }
  int NEntries() const { return size; }
  double* GridValues() { return values; }
  const double* GridValues() const { return values; }
  double GridValue(int index) const { return values[index]; }
  double GridValue(int i, int j, int k) const { return values[i + j * row_size + k * sheet_size]; }
  double& operator()(int i, int j, int k) { return values[i + j * row_size + k * sheet_size]; }
  void SetGridValue(int index, double value) { values[index] = value; }
  void SetGridValue(int i, int j, int k, double value) {
    values[i + j * row_size + k * sheet_size] = value;
  }
  // Adds to a sample; samples outside the grid are skipped.
  void AddGridValue(int i, int j, int k, double value) {
    if (IsInside(i, j, k)) values[i + j * row_size + k * sheet_size] += value;
  }
  bool IsInside(int i, int j, int k) const {
    return (unsigned)i < (unsigned)resolution[0] && (unsigned)j < (unsigned)resolution[1] &&
           (unsigned)k < (unsigned)resolution[2];
  }
  // Inside the continuous box [0, res - 1] on every axis; NaN and infinities are outside.
  bool IsInside(double x, double y, double z) const {
    return x >= 0 && x <= resolution[0] - 1 && y >= 0 && y <= resolution[1] - 1 && z >= 0 &&
           z <= resolution[2] - 1;
  }

  // Mappings.
  const R3Affine& WorldToGridTransformation() const { return world_to_grid; }
  const R3Affine& GridToWorldTransformation() const { return grid_to_world; }
  double WorldToGridScaleFactor() const { return world_to_grid_scale; }
  double GridToWorldScaleFactor() const { return grid_to_world_scale; }
  // grid_to_world becomes w2g's inverse, also for world units far from 1 (tiny or huge
  // determinants); only a singular w2g is reported and keeps a copy of itself as its inverse.
  void SetWorldToGridTransformation(const R3Affine& w2g);
  // The box fills the grid along its tightest axis and is centred along the others; voxels
  // stay cubic. Nothing happens for an empty grid or a box with fewer than three dimensions.
  void SetWorldToGridTransformation(const R3Box& world_box);
  // The ball of the radius around origin, in the frame R3Triad(axis1, axis2), becomes the
  // largest ball centred in the grid.
  void SetWorldToGridTransformation(const R3Point& origin, const R3Vector& axis1,
                                    const R3Vector& axis2, double radius);
  R3Point GridPosition(double x, double y, double z) const;
  R3Point GridPosition(const R3Point& world) const {
    return GridPosition(world.X(), world.Y(), world.Z());
  }
  R3Point WorldPosition(double x, double y, double z) const;
  R3Point WorldPosition(const R3Point& grid) const {
    return WorldPosition(grid.X(), grid.Y(), grid.Z());
  }
  // World length of one grid step along axis dim.
  double WorldSpacing(int dim) const;

  // Trilinear value at a grid position; 0 outside [0, res - 1] (and for non-finite positions).
  // On the last index the upper neighbour is the sample itself.
  inline double GridValue(double x, double y, double z) const;
  // The same trilinear value over any array of samples laid out like a grid's values (the
  // descriptor loop reads single-precision copies); nothing is read outside [0, res - 1].
  template <typename Sample>
  static double TrilinearValue(const Sample* values, const int resolution[3], int row_size,
                               int sheet_size, double x, double y, double z);
  // Single-precision samples, for loops that read much of a large grid: when every sample is
  // a float exactly (squared distances in voxels are integers), stores them as floats in the
  // first half of the grid's own array, float i in bytes 4i to 4i + 3, and returns them;
  // otherwise returns null and changes nothing. Until UnpackFloatSamples the doubles are not
  // there: read the samples only through the floats returned (with TrilinearValue), and do
  // not read, change or copy the grid's samples in any other way.
  const float* PackFloatSamples();
  // Restores, exactly, the doubles of a grid that PackFloatSamples packed.
  void UnpackFloatSamples();
  // Gaussian-weighted mean around a grid position, sigma in voxels; 0 outside.
  double GridValue(double x, double y, double z, double sigma) const;
  // Gaussian value at a world position, sigma in world units.
  double WorldValue(double x, double y, double z, double sigma) const;

  // Statistics over all values.
  int Cardinality() const;
  RNInterval Range() const;
  double L1Norm() const;
  double L2NormSquared() const;
  // Mean squared deviation from the mean; 0 for an empty grid.
  double Variance() const;
  R3Point GridCentroid() const;
  // Principal axes in grid coordinates around center (the centroid when null); the three
  // singular values go to variances when it is not null.
  R3Triad GridPrincipleAxes(const R3Point* center = nullptr, double* variances = nullptr) const;
  // Two-grid operations need a grid of the same size: otherwise they report the mismatch
  // through RNFail and return 0 (or change nothing).
  double Dot(const R3Grid& grid) const;
  double L1Distance(const R3Grid& grid) const;
  double L2DistanceSquared(const R3Grid& grid) const;

  // Element-wise arithmetic in place.
  void Copy(const R3Grid& grid);
  void Clear(double value = 0);
  void Abs();
  void Negate();
  void Sqrt();
  void Square();
  void Invert();
  void Pow(double exponent);
  void Add(double value);
  void Subtract(double value);
  void Multiply(double value);
  // Nothing changes for |value| <= 1e-20.
  void Divide(double value);
  void Add(const R3Grid& grid);
  void Subtract(const R3Grid& grid);
  void Multiply(const R3Grid& grid);
  // Values stay where |grid| <= 1e-20.
  void Divide(const R3Grid& grid);
  // Zero where grid is zero.
  void Mask(const R3Grid& grid);
  // low where v <= threshold, high where v > threshold (a NaN stays); R3_GRID_KEEP_VALUE keeps
  // those values.
  void Threshold(double threshold, double low, double high);
  void Normalize();
  // Adds amplitude times the filter's trilinear values, filter_position of the filter placed on
  // grid_position of this grid.
  void Add(const R3Grid& filter, const R3Point& grid_position, const R3Point& filter_position,
           double amplitude);
  // Trilinear resampling to a new resolution; the world mapping is kept. Returns 0 (grid
  // unchanged) when the resolution is invalid or the new array cannot be allocated.
  int Resample(int xres, int yres, int zres);

  // Rasterization; every rasterizer adds its value and skips samples outside the grid.
  // Digital line from p1 to p2, both ends included.
  void RasterizeGridSpan(const int p1[3], const int p2[3], double value);
  // Scan-converted triangle: one span per level along the axis of largest extent.
  void RasterizeGridTriangle(const int a[3], const int b[3], const int c[3], double value);
  // The same, only the voxels with z index in [kmin, kmax]: threads that own disjoint slabs
  // rasterize one surface together and add to every voxel in the order of one thread.
  void RasterizeGridTriangle(const int a[3], const int b[3], const int c[3], double value, int kmin,
                             int kmax);
  // Trilinear splat onto the eight samples around a grid position.
  void RasterizeGridPoint(double x, double y, double z, double value);
  // Gaussian splat (sigma in voxels): the amounts added sum to value.
  void RasterizeGridPoint(double x, double y, double z, double value, double sigma);
  // Gaussian splat at a world position, sigma in world units.
  void RasterizeWorldPoint(double x, double y, double z, double value, double sigma);
  // Ball (solid nonzero) or its outline (row ends plus the first and last row of each slice).
  void RasterizeGridSphere(const R3Point& center, double radius, double value, int solid);

  // Squared distance, in voxels, from every sample to the nearest sample that was nonzero
  // before the call (NaN counts as nonzero); exact integers. Samples of a grid without any
  // nonzero sample all get FarValue(). Returns 0, grid unchanged, when the line buffers cannot
  // be allocated.
  int SquaredDistanceTransform();
  // The same on nthreads threads; the result does not depend on the thread count.
  int SquaredDistanceTransform(int nthreads);
  // (M + 1)^2 (3M + 3) for M the largest resolution: above every squared distance in the grid.
  double FarValue() const;
  // 1 on samples farther than distance from every sample <= 1e-20, 0 elsewhere.
  int Erode(double distance);
  // 1 on samples within distance of a nonzero sample, 0 elsewhere.
  int Dilate(double distance);

  // Values as the shortest decimals that read back to them, each followed by a blank, a line
  // per row and an empty line per slice (fp null: stdout).
  // Returns NEntries().
  int Print(FILE* fp = nullptr) const;

  // Exchanges resolution, values and mappings with another grid.
  void Swap(R3Grid& grid) {
    std::swap(grid_to_world, grid.grid_to_world);
    std::swap(world_to_grid, grid.world_to_grid);
    std::swap(world_to_grid_scale, grid.world_to_grid_scale);
    std::swap(grid_to_world_scale, grid.grid_to_world_scale);
    std::swap(values, grid.values);
    std::swap(resolution, grid.resolution);
    std::swap(row_size, grid.row_size);
    std::swap(sheet_size, grid.sheet_size);
    std::swap(size, grid.size);
  }

  // Files, the format chosen by the extension of the file name:
  //   .grd  the library's own binary grid (read and write)
  //   .map, .ccp4, .mrc  CCP4/MRC density map of binary32 values (read and write)
  //   .phi  PHI potential map of 65^3 samples (read)
  //   .ins  Insight grid (read)
  //   .dx   OpenDX scalar field (read and write)
  //   .pdb  one pseudo-atom per positive sample (write)
  // Readers return nonzero on success and 0 on failure, after reporting the reason; a failed
  // read leaves the grid as it was. Every count in a header is checked before anything is
  // allocated, and the values are stored only once the file has delivered all of them.
  // Writers return NEntries() on success and 0 on failure (an empty grid is not written).
  int ReadFile(const char* filename);
  int WriteFile(const char* filename) const;
  int ReadGridFile(const char* filename);
  int WriteGridFile(const char* filename) const;
  // The .grd format on a stream (null: standard input or output). ReadGrid returns
  // NEntries(), WriteGrid the number of values written.
  int ReadGrid(FILE* fp = nullptr);
  int WriteGrid(FILE* fp = nullptr) const;
  // The world mapping follows the cell (voxel size = cell length / sampling) and the origin
  // (the ORIGIN words, or the start indices times the voxel size when those are all 0);
  // a map without a valid cell keeps the grid's mapping.
  int ReadCCP4File(const char* filename);
  // Columns along x, rows along y, sections along z; cell and origin from the world mapping
  // (a rotation of the grid's axes cannot be stored and is reported).
  int WriteCCP4File(const char* filename) const;
  int ReadDelphiFile(const char* filename);
  int ReadInsightFile(const char* filename);
  int ReadDXFile(const char* filename);
  int WriteDXFile(const char* filename) const;
  int WritePDBFile(const char* filename) const;

  // Filters, in place.
  // Separable Gaussian smoothing, sigma in voxels; near the borders the weights that fall
  // inside the grid are renormalised, so a constant grid stays constant. Nothing happens for
  // a sigma that is not positive and finite. Returns 0 (grid unchanged) when the line buffers
  // cannot be allocated.
  int Blur(double sigma);
  // Every value v becomes exp(-v / (2 sigma^2)) / (sqrt(2 pi) sigma)^3 (v a squared distance,
  // square 0) or the same of v^2 (v a distance, square nonzero). Nothing happens for an empty
  // grid, a sigma that is not finite or one with |2 sigma^2| <= 1e-6.
  void Gauss(double sigma, int square);
  // Every interior sample becomes |26 v - (sum of its 26 neighbours)|; the border keeps its
  // values. Returns 0 (grid unchanged) when the copy cannot be allocated.
  int DetectEdges();
  // Labels the 6-connected regions of values above isolevel 0, 1, ... in the order their
  // first samples come in storage order; other samples get -1. components (NEntries() labels)
  // may be null; seeds[c] (index of the first sample) and sizes[c] (sample count) are filled
  // for c < max_components when not null. Returns the number of regions, or -1 when the
  // labels cannot be allocated.
  int ConnectedComponents(double isolevel = 0, int max_components = 0, int* seeds = nullptr,
                          int* sizes = nullptr, int* components = nullptr) const;
  // Every sample takes the value of a nearest nonzero sample (nearest in grid coordinates;
  // ties between equally near seeds are broken by the sweeps). The squared distances, in
  // voxels, go to squared_distances when it is not null (it must have this grid's
  // resolution; it takes this grid's mapping). A grid without nonzero samples is unchanged
  // and its distances are all FarValue(). Returns 0 (grid unchanged) when the distance grid
  // does not fit or buffers cannot be allocated.
  int Voronoi(R3Grid* squared_distances = nullptr);

  // Marching-cubes triangles of the surface where the values cross level, in grid
  // coordinates, three points per triangle. Stops before a cell could write beyond
  // max_points; returns the number of points written.
  int GenerateIsoSurface(double level, R3Point* points, int max_points) const;
  // The same surface added to a mesh in world coordinates, with one vertex per crossed grid
  // edge shared by the triangles around it, so that a surface that does not reach the border
  // of the grid is closed and every edge has two faces. Crossings stay 1/1024 of a voxel off
  // the samples, so that samples equal to the level (integer levels of squared distances)
  // give no repeated positions or flat triangles. Returns the number of faces added,
  // or -1 for a null mesh or when the mesh refused a face (the faces made so far stay).
  int GenerateIsoSurface(double level, R3Mesh* mesh) const;

 protected:
  // Common part of the constructors: allocates zeroed values or reports and empties the grid.
  int Allocate(int xres, int yres, int zres, int nthreads = 1);
  void Release();
  bool SameSize(const R3Grid& grid, const char* operation) const;
  // trunc(3 sigma + 0.5), bounded; 0 for a NaN sigma.
  static int GaussianRadius(double sigma, int* radius);
  // Samples trunc(x - r + 0.5) to trunc(x + r + 0.5) clamped to [0, res - 1].
  static void GaussianWindow(double x, int r, int res, int* lo, int* hi);
  // grid_to_world becomes g2w exactly and world_to_grid its inverse. Returns 0, mapping
  // unchanged, when g2w is not a finite, non-degenerate affine map.
  int SetGridToWorldTransformation(const R4Matrix& g2w);
  // Both mappings and scale factors of another grid.
  void CopyWorldMapping(const R3Grid& grid);

  R3Affine grid_to_world;
  R3Affine world_to_grid;
  double world_to_grid_scale;
  double grid_to_world_scale;
  double* values;
  int resolution[3];
  int row_size;
  int sheet_size;
  int size;
};

// The samples of a grid as a loop that reads much of it wants them, for the lifetime of
// this object: single-precision floats packed in place when that is exact (PackFloatSamples),
// else the grid's doubles. The grid is restored when the object goes; until then its
// samples are read only through this object (its resolution and mappings as usual).
class R3GridSamples {
 public:
  explicit R3GridSamples(R3Grid& grid) : grid_(grid), floats_(grid.PackFloatSamples()) {}
  ~R3GridSamples() {
    if (floats_) grid_.UnpackFloatSamples();
  }
  R3GridSamples(const R3GridSamples&) = delete;
  R3GridSamples& operator=(const R3GridSamples&) = delete;

  // The grid's resolution and mappings; its samples only through the two below.
  const R3Grid& Grid() const { return grid_; }
  // The samples as floats, or null when they are read as doubles.
  const float* FloatValues() const { return floats_; }
  // The samples as doubles, or null when they are read as floats.
  const double* DoubleValues() const { return floats_ ? nullptr : grid_.GridValues(); }

 private:
  R3Grid& grid_;
  const float* floats_;
};

// Threshold() leaves values unchanged where low or high equals this.
const double R3_GRID_KEEP_VALUE = -987654321.0;

// Marching-cubes triangles of one cell: corners and values in the usual numbering (0 at
// (x, y, z), 1 at (x+1, y, z), 2 at (x+1, y, z+1), 3 at (x, y, z+1), then 4 to 7 the same at
// y+1); a corner is inside when level > its value. Writes up to 15 points, three per
// triangle, and returns their number.
int MarchingCubes(const R3Point corners[8], const double values[8], double level, R3Point* points);

template <typename Sample>
inline double R3Grid::TrilinearValue(const Sample* values, const int resolution[3], int row_size,
                                     int sheet_size, double x, double y, double z) {
  // Written so that NaN fails the test and counts as outside.
  if (!(x >= 0 && x <= resolution[0] - 1 && y >= 0 && y <= resolution[1] - 1 && z >= 0 &&
        z <= resolution[2] - 1))
    return 0.0;
  int i = (int)x, j = (int)y, k = (int)z;
  int di = (i + 1 < resolution[0]) ? 1 : 0;
  int dj = (j + 1 < resolution[1]) ? row_size : 0;
  int dk = (k + 1 < resolution[2]) ? sheet_size : 0;
  double fx = x - i, fy = y - j, fz = z - k;
  double gx = 1.0 - fx, gy = 1.0 - fy, gz = 1.0 - fz;
  const Sample* v = values + i + j * row_size + k * sheet_size;
  double sum = 0.0;
  sum += gx * gy * gz * v[0];
  sum += gx * gy * fz * v[dk];
  sum += gx * fy * gz * v[dj];
  sum += gx * fy * fz * v[dj + dk];
  sum += fx * gy * gz * v[di];
  sum += fx * gy * fz * v[di + dk];
  sum += fx * fy * gz * v[di + dj];
  sum += fx * fy * fz * v[di + dj + dk];
  return sum;
}

inline double R3Grid::GridValue(double x, double y, double z) const {
  return TrilinearValue(values, resolution, row_size, sheet_size, x, y, z);
}

#endif
