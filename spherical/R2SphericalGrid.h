// A 2D grid whose indices are read as longitude and latitude on the unit sphere, with the
// equiangular angles of the spherical grid: sample (i, j) stands at longitude 2 pi i / xres and
// polar angle (2j + 1) pi / (2 yres) from the +y axis, at the point
// (sin(theta) cos(phi), cos(theta), sin(theta) sin(phi)). With xres = yres = 2B the values are
// the sample matrix of one sphere for the transform of bandwidth B.
//
// The spherical operations hide the planar ones of the same name and do not use the grid's
// world mapping; they do not treat the unknown value specially.
#ifndef SIGMESH_SPHERICAL_R2SPHERICALGRID_H
#define SIGMESH_SPHERICAL_R2SPHERICALGRID_H

#include <cmath>

#include "geometry/R3Point.h"
#include "planar/R2Grid.h"

class R2SphericalHarmonics;

class R2SphericalGrid : public R2Grid {
 public:
  // All values 0.
  R2SphericalGrid(int xres, int yres);
  R2SphericalGrid(const R2SphericalGrid& grid);
  R2SphericalGrid& operator=(const R2SphericalGrid& grid) = default;
  ~R2SphericalGrid();

  // Point on the unit sphere of the (continuous) longitude index x and latitude index y.
  R3Point WorldPosition(double x, double y) const;
  // (longitude index in [0, xres), latitude index) of the direction (x, y, z). Beyond the
  // first circle of latitude the index is reflected at the north pole (a direction between
  // the pole and that circle gets a positive index, as far from 0 as it is from the circle);
  // at the south pole it reaches yres - 0.5. Directions on the polar axis get longitude 0 and
  // latitude 0, or yres - 1 when y < 0.
  R2Point GridPosition(double x, double y, double z) const;

  // The planar accessors by index stay available.
  using R2Grid::GridValue;
  // Bilinear value at (longitude index, latitude index), wrapping in longitude and clamping
  // in latitude, in single precision; 0 for a NaN coordinate, an infinite longitude or a grid
  // without samples.
  double GridValue(double x, double y) const;

  // Area integral over the unit sphere of f(sample). Each sample stands for the part of its
  // longitude wedge between the polar angles half a row above and below it, so the cells tile
  // the sphere: the integral of 1 is 4 pi. 0 for a grid without samples.
  double Integral(double (*f)(double)) const;
  // The same for f(this sample, other sample (i, j)). The other grid must have at least as
  // many longitudes and latitudes; a smaller one is refused with a warning and gives 0.
  double Integral(const R2SphericalGrid& other, double (*f)(double, double)) const;

  // The forward transform of the samples into harmonics. The grid must be 2B x 2B and
  // harmonics of bandwidth B. Returns 2B; 0 when the sizes do not fit (reported, nothing
  // written).
  int ForwardSphericalHarmonicTransform(R2SphericalHarmonics& harmonics) const;

  // Integrands for Integral.
  static double L1NormFunction(double v) { return std::fabs(v); }
  static double L2NormFunction(double v) { return v * v; }
  // 0 where v is 0 (also -0), 1 elsewhere (also for NaN).
  static double AreaFunction(double v) { return (v == 0.0) ? 0.0 : 1.0; }
  static double DotFunction(double a, double b) { return a * b; }
  static double L1DistanceFunction(double a, double b) { return std::fabs(a - b); }
  static double L2DistanceFunction(double a, double b) { return (a - b) * (a - b); }
};

#endif
