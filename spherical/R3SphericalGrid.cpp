/*
 * Places the samples of a ball on longitude, latitude and shell indices, and interpolates, splats
 * and integrates them. A position crosses two mappings: the inherited world transform leads to
 * Cartesian grid coordinates with the ball's centre at the origin, and trigonometry leads from
 * there to the three indices. Reading and splatting share one cell lookup, so both use the same
 * corners and weights. The loops that step a bare pointer rely on values stored with longitude
 * fastest, then latitude, then shell.
 */
#include "spherical/R3SphericalGrid.h"

#include <cmath>
#include <cstring>

#include "spherical/SphericalSampling.h"
#include "spherical/SphericalTransform.h"

// Index and upper neighbour of the eight samples around spherical coordinates,
// with the fractions rounded to single precision. Returns 0 when the point lies
// outside the shells or has no position on the grid.
struct SphericalCell {
  // At the last latitude or shell the neighbour equals the index itself; the fraction is 0 there,
  // so the doubled corner adds nothing.
  int i, j, k, i1, j1, k1;
  double fx, fy, fz;
};

static int LocateCell(double x, double y, double z, int xres, int yres, int zres,
                      SphericalCell& cell) {
  if ((xres <= 0) || (yres <= 0) || (zres <= 0)) return 0;
  // NaN passes every range comparison below as false, so it has to be caught before the casts to
  // int.
  if (std::isnan(y) || std::isnan(z)) return 0;
  if (!WrapLongitude(x, xres)) return 0;
  // Latitude is clamped, while a shell index out of range is refused: beyond the outer shell there
  // is no data to extend.
  if (y < 0) y = 0;
  if (y > yres - 1) y = yres - 1;
  if ((z < 0) || (z > zres - 1)) return 0;
  cell.i = (int)x;
  cell.j = (int)y;
  cell.k = (int)z;
  // Longitude closes on itself: with xres = 8, x = 7.25 blends samples 7 and 0 with weights 0.75
  // and 0.25.
  cell.i1 = (cell.i + 1 == xres) ? 0 : cell.i + 1;
  cell.j1 = (cell.j + 1 < yres) ? cell.j + 1 : cell.j;
  cell.k1 = (cell.k + 1 < zres) ? cell.k + 1 : cell.k;
  cell.fx = SinglePrecision(x - cell.i);
  cell.fy = SinglePrecision(y - cell.j);
  cell.fz = SinglePrecision(z - cell.k);
  return 1;
}

R3SphericalGrid::R3SphericalGrid(int xres, int yres, int zres) : R3Grid(xres, yres, zres) {}

R3SphericalGrid::R3SphericalGrid(const R3SphericalGrid& grid) : R3Grid(grid) {}

R3SphericalGrid::~R3SphericalGrid() {}

void R3SphericalGrid::SetWorldToGridTransformation(const R3Point& centre, const R3Vector& axis1,
                                                   const R3Vector& axis2, double radius) {
  const int zres = ZResolution();
  if (zres <= 0) return;
  if ((radius >= -RN_EPSILON) && (radius <= RN_EPSILON)) return;
  if ((zres - 1 >= -RN_EPSILON) && (zres - 1 <= RN_EPSILON)) return;

  // Grid units per world unit: 33 shells and radius 2 give 16, which puts the surface at shell 32.
  const double s = (zres - 1) / radius;
  const R3Triad triad(axis1, axis2);
  const R4Matrix rotation = triad.InverseMatrix();
  // The steps are appended in reverse: the translation is in world units, so it has to act on a
  // point before the scale and the rotation.
  R3Affine w2g(R4identity_matrix, 0);
  w2g.Transform(R3Affine(rotation, 0));
  w2g.Scale(s);
  w2g.Translate(R3Vector(-centre.X(), -centre.Y(), -centre.Z()));

  // The qualified name is needed because the overloads of this class hide the base one that takes
  // an affine map.
  R3Grid::SetWorldToGridTransformation(w2g);
}

void R3SphericalGrid::SetWorldToGridTransformation(const R3Box& box) {
  const int zres = ZResolution();
  // One shell has radius 0: no scale maps a box onto it.
  if (zres <= 1) return;
  if (box.NDimensions() < 3) return;

  const R3Point low = box.Min();
  const R3Point high = box.Max();
  double s = 3.4028234663852886e38;
  // The smallest scale wins, so the largest side decides: 5 shells and sides 2, 4 and 8 give 4, 2
  // and 1, and s = 1 maps the half side 4 to shell 4. A side of length 0 gives infinity and is
  // passed over. The corners of a cube still fall outside the outer shell.
  for (int dim = 0; dim < 3; dim++) {
    const double sd = 2.0 * (zres - 1) / (high[dim] - low[dim]);
    if (sd < s) s = sd;
  }

  const R3Point centroid = box.Centroid();
  R3Affine w2g(R4identity_matrix, 0);
  w2g.Scale(s);
  w2g.Translate(R3Vector(-centroid.X(), -centroid.Y(), -centroid.Z()));
  R3Grid::SetWorldToGridTransformation(w2g);
}

R3Point R3SphericalGrid::WorldPosition(double x, double y, double z) const {
  double phi, theta;
  // The half-step offset keeps whole latitude indices off the poles: with yres = 4, row 0 stands
  // at 22.5 degrees.
  SampleAngles(x, y, XResolution(), YResolution(), &phi, &theta);
  const double r = z;
  const double sin_theta = sin(theta);
  return R3Grid::WorldPosition(r * sin_theta * cos(phi), r * cos(theta), r * sin_theta * sin(phi));
}

R3Point R3SphericalGrid::GridPosition(double x, double y, double z) const {
  const int xres = XResolution();
  const int yres = YResolution();
  const R3Point g = R3Grid::GridPosition(x, y, z);
  const double r = sqrt(g.X() * g.X() + g.Y() * g.Y() + g.Z() * g.Z());

  // Longitude is undefined on the axis. This branch also takes the centre itself, so r is above 0
  // in the divisions below.
  if ((g.X() >= -RN_EPSILON) && (g.X() <= RN_EPSILON) && (g.Z() >= -RN_EPSILON) &&
      (g.Z() <= RN_EPSILON)) {
    if (g.Y() < 0) return R3Point(0, yres - 1, r);
    return R3Point(0, 0, r);
  }

  // |g.y| <= r holds after rounding too, so acos stays in its domain.
  const double ux = g.X() / r;
  const double uy = g.Y() / r;
  const double uz = g.Z() / r;
  double phi = atan2(uz, ux);
  if (phi < 0) phi += RN_TWO_PI;
  const double theta = acos(uy);

  double gx = phi * xres / (RN_PI + RN_PI);
  // An angle just below 0 can round to a full turn after the shift by 2 pi, giving xres; wrapping
  // restores the half-open range.
  WrapLongitude(gx, xres);
  // Solves theta = (2y + 1) pi / (2 yres) for y: with yres = 4, the equator gives 1.5, halfway
  // between rows 1 and 2. Directions inside the first circle come out negative and are set to 0.
  double gy = (2 * yres * theta - RN_PI) / (RN_PI + RN_PI);
  if (gy < 0) gy = 0;
  return R3Point(gx, gy, r);
}

double R3SphericalGrid::GridValue(double x, double y, double z) const {
  SphericalCell c;
  if (!LocateCell(x, y, z, XResolution(), YResolution(), ZResolution(), c)) return 0.0;
  const double* v = GridValues();
  const int rs = RowSize();
  const int ss = SheetSize();
  // The eight products add up to 1, up to rounding. With fractions 0.25, 0.5 and 0, corner (i1, j,
  // k) weighs 0.25 * 0.5 * 1 = 0.125.
  const double wx[2] = {1.0 - c.fx, c.fx};
  const double wy[2] = {1.0 - c.fy, c.fy};
  const double wz[2] = {1.0 - c.fz, c.fz};
  const int ii[2] = {c.i, c.i1};
  const int jj[2] = {c.j, c.j1};
  const int kk[2] = {c.k, c.k1};

  // Corners in the order (longitude, latitude, shell) with the shell fastest; the
  // running sum is kept in single precision.
  float sum = 0;
  for (int a = 0; a < 2; a++) {
    for (int b = 0; b < 2; b++) {
      for (int d = 0; d < 2; d++) {
        const double value = v[ii[a] + jj[b] * rs + kk[d] * ss];
        sum = (float)(sum + wx[a] * wy[b] * wz[d] * value);
      }
    }
  }
  return sum;
}

void R3SphericalGrid::RasterizeGridPoint(double x, double y, double z, double value) {
  SphericalCell c;
  if (!LocateCell(x, y, z, XResolution(), YResolution(), ZResolution(), c)) return;
  double* v = GridValues();
  const int rs = RowSize();
  const int ss = SheetSize();
  const double wx[2] = {1.0 - c.fx, c.fx};
  const double wy[2] = {1.0 - c.fy, c.fy};
  const double wz[2] = {1.0 - c.fz, c.fz};
  const int ii[2] = {c.i, c.i1};
  const int jj[2] = {c.j, c.j1};
  const int kk[2] = {c.k, c.k1};
  for (int a = 0; a < 2; a++) {
    for (int b = 0; b < 2; b++) {
      for (int d = 0; d < 2; d++) {
        // The weights are those of GridValue, so the samples gain value in total, up to rounding.
        // Accumulating matters when corners coincide, as with a single longitude.
        v[ii[a] + jj[b] * rs + kk[d] * ss] += value * (wx[a] * wy[b] * wz[d]);
      }
    }
  }
}

void R3SphericalGrid::Add(const R3Grid& grid) {
  double* v = GridValues();
  const int xres = XResolution();
  const int yres = YResolution();
  const int zres = ZResolution();
  for (int k = 0; k < zres; k++) {
    for (int j = 0; j < yres; j++) {
      for (int i = 0; i < xres; i++) {
        // The world position links the two grids, whose mappings may differ. All samples of shell
        // 0 lie at the centre and so receive the same amount.
        const R3Point w = WorldPosition(i, j, k);
        const R3Point g = grid.GridPosition(w.X(), w.Y(), w.Z());
        *(v++) += grid.GridValue(g.X(), g.Y(), g.Z());
      }
    }
  }
}

double R3SphericalGrid::Integral(double (*f)(double)) const {
  const int xres = XResolution();
  const int yres = YResolution();
  const int zres = ZResolution();
  // A single shell has no volume (its cell weight would be 0 / 0).
  if ((zres <= 1) || (xres <= 0) || (yres <= 0)) return 0.0;

  const double n = zres - 1;
  const double volume = n * n * n;
  const double* v = GridValues();
  double sum = 0;
  for (int k = 0; k < zres; k++) {
    // Share of the ball between shells k - 1 and k: with three shells the shares are 0, 1/8 and
    // 7/8. Shell 0 is still visited, because v advances with every sample.
    const double dk =
        (k == 0) ? 0.0 : ((double)k * k * k - (double)(k - 1) * (k - 1) * (k - 1)) / volume;
    double previous = 1.0;
    for (int j = 0; j < yres; j++) {
      const double cj = cos((2 * j + 1) * RN_PI / (2 * yres));
      const double w = (previous - cj) * 0.5 * (1.0 / xres) * dk;
      previous = cj;
      for (int i = 0; i < xres; i++) sum += f(*(v++)) * w;
    }
  }
  return (4.0 / 3.0) * RN_PI * volume * sum;
}

double R3SphericalGrid::Integral(const R3SphericalGrid& other, double (*f)(double, double)) const {
  const int xres = XResolution();
  const int yres = YResolution();
  const int zres = ZResolution();
  if ((zres <= 1) || (xres <= 0) || (yres <= 0)) return 0.0;
  // Only a positive longitude count is asked of the other grid, since it serves as the divisor of
  // the modulo below.
  if ((other.XResolution() <= 0) || (other.YResolution() < yres) || (other.ZResolution() < zres)) {
    RNFail("Spherical grid of %d x %d x %d is too small to integrate with %d x %d x %d",
           other.XResolution(), other.YResolution(), other.ZResolution(), xres, yres, zres);
    return 0.0;
  }

  const int oxres = other.XResolution();
  const int ors = other.RowSize();
  const int oss = other.SheetSize();
  const double n = zres - 1;
  const double volume = n * n * n;
  const double* v = GridValues();
  const double* ov = other.GridValues();
  double sum = 0;
  for (int k = 1; k < zres; k++) {
    const double dk = ((double)k * k * k - (double)(k - 1) * (k - 1) * (k - 1)) / volume;
    double previous = 1.0;
    for (int j = 0; j < yres; j++) {
      const double cj = cos((2 * j + 1) * RN_PI / (2 * yres));
      const double w = (previous - cj) * 0.5 * (1.0 / xres) * dk;
      previous = cj;
      const double* row = v + j * RowSize() + k * SheetSize();
      for (int i = 0; i < xres; i++) {
        // Samples are paired by index, not by angle, so grids of different resolution pair
        // different directions. With 4 longitudes in the other grid, longitude 5 reads its
        // longitude 1.
        sum += f(row[i], ov[(i % oxres) + j * ors + k * oss]) * w;
      }
    }
  }
  return (4.0 / 3.0) * RN_PI * volume * sum;
}

R2SphericalGrid R3SphericalGrid::Shell(int k) const {
  if ((k < 0) || (k >= ZResolution())) {
    RNWarning("Spherical grid has no shell %d (it has %d)", k, ZResolution());
    return R2SphericalGrid(0, 0);
  }
  R2SphericalGrid shell(XResolution(), YResolution());
  // An empty result has reported its allocation failure.
  if (shell.NEntries() > 0) {
    // The cast comes before the product, so the offset of a high shell in a large grid is not
    // computed in int.
    std::memcpy(shell.GridValues(), GridValues() + (size_t)k * SheetSize(),
                sizeof(double) * shell.NEntries());
  }
  return shell;
}

int R3SphericalGrid::ForwardSphericalHarmonicTransform(R3SphericalHarmonics& harmonics) const {
  // The leading :: is needed: inside the class the plain name finds this member and hides the free
  // function.
  return ::ForwardSphericalHarmonicTransform(*this, harmonics);
}
