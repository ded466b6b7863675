#include "spherical/R2SphericalGrid.h"

#include <cmath>

#include "spherical/R3SphericalHarmonics.h"
#include "spherical/SphericalSampling.h"
#include "spherical/SphericalTransform.h"

namespace {

// The area share of every sample of latitude j: the band of polar angles from j pi / yres to
// (j + 1) pi / yres, centred on the sample, split among the xres longitudes. The bands tile
// the sphere, so the shares add up to 1.
double LatitudeShare(int j, int xres, int yres) {
  const double upper = (j == 0) ? 1.0 : cos(j * RN_PI / yres);
  const double lower = (j == yres - 1) ? -1.0 : cos((j + 1) * RN_PI / yres);
  return (upper - lower) * 0.5 * (1.0 / xres);
}

// The grid and the coefficient set of one sphere must agree in size before anything is
// written.
int CheckTransform(const R2SphericalGrid& grid, const R2SphericalHarmonics& harmonics) {
  const int xres = grid.XResolution(), yres = grid.YResolution();
  if ((xres == yres) && R2SphericalHarmonicTransformSize(yres) && grid.GridValues() &&
      (harmonics.Bandwidth() == yres / 2) && harmonics.Coefficients())
    return 1;
  RNFail("Spherical grid of %d x %d does not fit spherical harmonics of bandwidth %d", xres, yres,
         harmonics.Bandwidth());
  return 0;
}

}  // namespace

R2SphericalGrid::R2SphericalGrid(int xres, int yres) : R2Grid(xres, yres) {}

R2SphericalGrid::R2SphericalGrid(const R2SphericalGrid& grid) : R2Grid(grid) {}

R2SphericalGrid::~R2SphericalGrid() {}

R3Point R2SphericalGrid::WorldPosition(double x, double y) const {
  const double phi = x * RN_TWO_PI / XResolution();
  const double theta = (2 * y + 1) * RN_PI / (2 * YResolution());
  const double sin_theta = sin(theta);
  return R3Point(sin_theta * cos(phi), cos(theta), sin_theta * sin(phi));
}

R2Point R2SphericalGrid::GridPosition(double x, double y, double z) const {
  const int xres = XResolution();
  const int yres = YResolution();
  if ((x >= -RN_EPSILON) && (x <= RN_EPSILON) && (z >= -RN_EPSILON) && (z <= RN_EPSILON)) {
    if (y < 0) return R2Point(0, yres - 1);
    return R2Point(0, 0);
  }
  // |y| <= e holds after rounding too, so acos stays in its domain.
  const double e = sqrt(x * x + y * y + z * z);
  double phi = atan2(z / e, x / e);
  if (phi < 0) phi += RN_TWO_PI;
  const double theta = acos(y / e);
  double gx = phi * xres / (RN_PI + RN_PI);
  WrapLongitude(gx, xres);
  double gy = (2 * yres * theta - RN_PI) / (RN_PI + RN_PI);
  if (gy < 0) gy = -gy;
  return R2Point(gx, gy);
}

double R2SphericalGrid::GridValue(double x, double y) const {
  const int xres = XResolution();
  const int yres = YResolution();
  if ((NEntries() == 0) || std::isnan(y) || !WrapLongitude(x, xres)) return 0.0;
  if (y < 0) y = 0;
  if (y > yres - 1) y = yres - 1;
  const int i = (int)x, j = (int)y;
  const int i1 = (i + 1 == xres) ? 0 : i + 1;
  const int j1 = (j + 1 < yres) ? j + 1 : j;
  const double fx = SinglePrecision(x - i), fy = SinglePrecision(y - j);
  const double wx[2] = {1.0 - fx, fx}, wy[2] = {1.0 - fy, fy};
  const int ii[2] = {i, i1}, jj[2] = {j, j1};
  // Corners in the order (i, j), (i, j1), (i1, j), (i1, j1); the running sum is kept in
  // single precision.
  float sum = 0;
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      sum = (float)(sum + wx[a] * wy[b] * R2Grid::GridValue(ii[a], jj[b]));
  return sum;
}

double R2SphericalGrid::Integral(double (*f)(double)) const {
  const int xres = XResolution();
  const int yres = YResolution();
  if (NEntries() == 0) return 0.0;
  const double* v = GridValues();
  double sum = 0;
  for (int j = 0; j < yres; j++) {
    const double w = LatitudeShare(j, xres, yres);
    for (int i = 0; i < xres; i++) sum += f(*(v++)) * w;
  }
  return 4 * RN_PI * sum;
}

double R2SphericalGrid::Integral(const R2SphericalGrid& other, double (*f)(double, double)) const {
  const int xres = XResolution();
  const int yres = YResolution();
  if (NEntries() == 0) return 0.0;
  if ((other.XResolution() < xres) || (other.YResolution() < yres)) {
    RNWarning("Spherical grid of %d x %d is too small to integrate with %d x %d",
              other.XResolution(), other.YResolution(), xres, yres);
    return 0.0;
  }
  const double* v = GridValues();
  const double* ov = other.GridValues();
  const int ors = other.RowSize();
  double sum = 0;
  for (int j = 0; j < yres; j++) {
    const double w = LatitudeShare(j, xres, yres);
    for (int i = 0; i < xres; i++) sum += f(*(v++), ov[i + j * ors]) * w;
  }
  return 4 * RN_PI * sum;
}

int R2SphericalGrid::ForwardSphericalHarmonicTransform(R2SphericalHarmonics& harmonics) const {
  if (!CheckTransform(*this, harmonics)) return 0;
  return R2ForwardSphericalHarmonicTransform(GridValues(), harmonics.Coefficients(), YResolution());
}

// The inverse member of the coefficient set lives here, beside the grid it fills.
int R2SphericalHarmonics::InverseSphericalHarmonicTransform(R2SphericalGrid& grid) const {
  if (!CheckTransform(grid, *this)) return 0;
  return R2InverseSphericalHarmonicTransform(Coefficients(), grid.GridValues(), grid.YResolution());
}
