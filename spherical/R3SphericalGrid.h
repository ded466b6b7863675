// A voxel grid whose indices are read as longitude, latitude and shell: it samples
// a ball around a centre on concentric spheres, with the equiangular angles that
// the spherical harmonic transform expects (one shell is one 2B x 2B sample matrix
// when xres = yres = 2B).
//
// Sample (i, j, k) stands at longitude 2 pi i / xres, polar angle
// (2j + 1) pi / (2 yres) from the grid's +y axis, and radius k grid units; in grid
// coordinates that is (k sin(theta) cos(phi), k cos(theta), k sin(theta) sin(phi)).
//
// Operations that share a name with an R3Grid operation hide it and are not
// virtual: through an R3Grid reference the Cartesian versions apply.
#ifndef SIGMESH_SPHERICAL_R3SPHERICALGRID_H
#define SIGMESH_SPHERICAL_R3SPHERICALGRID_H

#include <cmath>

#include "foundation/RNBasics.h"
#include "geometry/R3Shapes.h"
#include "grid/R3Grid.h"
#include "spherical/R2SphericalGrid.h"

class R3SphericalHarmonics;

class R3SphericalGrid : public R3Grid {
 public:
  // All values 0, identity mapping (shell k at radius k around the origin).
  R3SphericalGrid(int xres, int yres, int zres);
  R3SphericalGrid(const R3SphericalGrid& grid);
  R3SphericalGrid& operator=(const R3SphericalGrid& grid) = default;
  ~R3SphericalGrid();

  // Ball mapping: the ball of the given radius around centre fills the grid, its
  // surface on the outer shell. The polar axis is the part of axis2 perpendicular
  // to axis1, longitude 0 is axis2 x (-axis1). A grid without shells or with one
  // shell, or a radius within RN_EPSILON of 0, keeps its previous mapping.
  void SetWorldToGridTransformation(const R3Point& centre, const R3Vector& axis1,
                                    const R3Vector& axis2, double radius);
  // Box mapping: the ball around the box's centroid whose radius is half the box's
  // largest side fills the grid, without rotation. A grid with fewer than two
  // shells or a box with fewer than three dimensions keeps its previous mapping.
  void SetWorldToGridTransformation(const R3Box& box);

  // Longitude and polar angle, in radians, of continuous spherical grid coordinates x
  // (longitude index) and y (latitude index) on a grid of xres longitudes and yres latitudes:
  // 2 pi x / xres and (2y + 1) pi / (2 yres). WorldPosition places the samples at these
  // angles; a loop that must give its bits takes them from here.
  static void SampleAngles(double x, double y, int xres, int yres, double* phi, double* theta) {
    *phi = x * RN_TWO_PI / xres;
    *theta = (2 * y + 1) * RN_PI / (2 * yres);
  }

  // World position of continuous spherical grid coordinates (longitude index,
  // latitude index, shell index); x outside [0, xres) continues around the circle.
  R3Point WorldPosition(double x, double y, double z) const;
  // Spherical grid coordinates of the world point (x, y, z): longitude index in
  // [0, xres), latitude index in [0, yres - 0.5], radius in grid units. Points on
  // the polar axis get longitude 0 and the first or last latitude.
  R3Point GridPosition(double x, double y, double z) const;

  // Trilinear value at spherical grid coordinates, wrapping in longitude and
  // clamping in latitude; 0 outside the shell range and for a NaN coordinate or an
  // infinite longitude.
  double GridValue(double x, double y, double z) const;
  // Distributes value onto the eight samples around the spherical grid
  // coordinates; points outside the shell range or with such coordinates add nothing.
  void RasterizeGridPoint(double x, double y, double z, double value);

  // The Cartesian arithmetic (Add(double), adding a filter) stays available.
  using R3Grid::Add;
  // Adds to every sample the trilinear value of grid at the sample's world position.
  void Add(const R3Grid& grid);

  // Volume integral over the ball of f(sample), in grid units. Each sample stands
  // for the cell of spherical coordinates that ends at it; 0 with fewer than two shells.
  double Integral(double (*f)(double)) const;
  // Volume integral of f(this sample, other sample). The other grid must have at
  // least as many latitudes and shells (longitudes are taken modulo its count);
  // a smaller grid is reported and gives 0.
  double Integral(const R3SphericalGrid& other, double (*f)(double, double)) const;

  // A copy of shell k, 0 <= k < zres, as a grid on the unit sphere with the default mapping.
  // Another k is reported and gives a grid without samples.
  R2SphericalGrid Shell(int k) const;

  // Forward transform of every shell into the same shell of harmonics; returns
  // zres * yres, 0 when there is nothing to transform.
  int ForwardSphericalHarmonicTransform(R3SphericalHarmonics& harmonics) const;

  // Integrands for Integral.
  static double L1NormFunction(double v) { return std::fabs(v); }
  static double L2NormFunction(double v) { return v * v; }
  static double VolumeFunction(double v) { return (v == 0.0) ? 0.0 : 1.0; }
  static double DotFunction(double a, double b) { return a * b; }
  static double L1DistanceFunction(double a, double b) { return std::fabs(a - b); }
  static double L2DistanceFunction(double a, double b) { return (a - b) * (a - b); }
};

#endif
