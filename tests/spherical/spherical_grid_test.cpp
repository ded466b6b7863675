/*
 * Exercises R3SphericalGrid, whose samples are addressed by longitude x, latitude y and shell z,
 * with the poles on the y axis and shell k at grid radius k. The tests go from ball and box
 * mappings through world positions and back, interpolated reads and splats, resampling of a
 * Cartesian grid and volume-weighted integrals to the harmonic transform. CornersOf recomputes the
 * interpolation separately, and the random read and splat tests compare with it. Many expectations
 * are bit for bit, so in the expected expressions the order of operations matters as much as the
 * formula.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "geometry/R3Shapes.h"
#include "grid/R3Grid.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

double Distance(const R3Point& a, const R3Point& b) { return (a - b).Length(); }

// Sample values that differ everywhere and are exact in single precision.
void FillDistinct(R3SphericalGrid& grid) {
  // The values stay distinct while the grid has at most 8 longitudes and 8 latitudes. On an 8 x 4
  // x 3 grid the last sample is 1 + 7 + 24 + 128 = 160, and no sample is 0, so a 0 can be told
  // from a stored value.
  for (int k = 0; k < grid.ZResolution(); k++)
    for (int j = 0; j < grid.YResolution(); j++)
      for (int i = 0; i < grid.XResolution(); i++)
        grid.SetGridValue(i, j, k, 1 + i + 8 * j + 64 * k);
}

// Reads a stored double directly, longitude fastest and shell slowest, without the
// single-precision rounding of GridValue. On 8 x 4 x 3, sample (3, 2, 1) is entry 3 + 16 + 32 =
// 51. Indices are not checked.
double Sample(const R3SphericalGrid& grid, int i, int j, int k) {
  return grid
      .GridValues()[i + j * grid.XResolution() + k * grid.XResolution() * grid.YResolution()];
}

// Compares without tolerance, so a mapping that was recomputed in another order of operations can
// fail even if it is numerically close.
bool SameMatrix(const R4Matrix& a, const R4Matrix& b) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (a[i][j] != b[i][j]) return false;
  return true;
}

// The eight corners around spherical coordinates with their weights, step by step
// as the interpolation defines them: longitude stepped into range, latitude
// clamped, fractions rounded to single precision, the shell fastest.
struct Corners {
  // Offsets into GridValues(). Two corners can name the same sample, at the last latitude or the
  // last shell.
  int index[8];
  double weight[8];
};

// Returns false, leaving c unset, when z lies off the shells. The longitude is brought into range
// by repeated steps, so x must be finite and of modest size; at 1e300 a step would change nothing
// and the loop would not end.
bool CornersOf(const R3SphericalGrid& grid, double x, double y, double z, Corners* c) {
  const int xres = grid.XResolution(), yres = grid.YResolution(), zres = grid.ZResolution();
  while (x < 0) x += xres;
  while (x >= xres) x -= xres;
  // Latitude is clamped to 0 ... yres - 1, whereas a shell coordinate out of range is refused
  // below.
  y = std::max(y, 0.0);
  y = std::min(y, yres - 1.0);
  if ((z < 0) || (z > zres - 1)) return false;
  const int i = (int)x, j = (int)y, k = (int)z;
  // Longitude is periodic, so the neighbour of the last column is column 0. Latitude and shell
  // have no neighbour past the end: there the fraction is 0 and both corners are the same sample,
  // with weights 1 and 0.
  const int i1 = (i + 1 == xres) ? 0 : i + 1;
  const int j1 = (j + 1 < yres) ? j + 1 : j;
  const int k1 = (k + 1 < zres) ? k + 1 : k;
  // Through memory, so that no vectorizer can pair the roundings away.
  volatile float rounded[3] = {(float)(x - i), (float)(y - j), (float)(z - k)};
  // The rounded fractions are widened again, so the weights and their products are computed in
  // double precision.
  const double fx = rounded[0], fy = rounded[1], fz = rounded[2];
  int n = 0;
  // The corner order is part of the result: GridValue is compared with a running single-precision
  // sum, which rounds differently if the corners are visited in another order.
  for (int a = 0; a < 2; a++)
    for (int b = 0; b < 2; b++)
      for (int d = 0; d < 2; d++, n++) {
        c->index[n] = (a ? i1 : i) + (b ? j1 : j) * xres + (d ? k1 : k) * xres * yres;
        c->weight[n] = (a ? fx : 1 - fx) * (b ? fy : 1 - fy) * (d ? fz : 1 - fz);
      }
  return true;
}

// Random coordinates around and beyond the grid, with fractions that single
// precision cannot hold.
std::vector<R3Point> RandomCoordinates(const R3SphericalGrid& grid, unsigned seed, int count) {
  std::mt19937 generator(seed);
  // Two turns below zero to two turns past the end, so the wrap has to work in both directions and
  // more than once.
  std::uniform_real_distribution<double> x(-2.0 * grid.XResolution(), 3.0 * grid.XResolution());
  std::uniform_real_distribution<double> y(-1.5, grid.YResolution() + 0.5);
  // The last shell is at ZResolution() - 1, so points can fall up to 0.1 beyond it or 0.2 below
  // shell 0, and some of them are refused.
  std::uniform_real_distribution<double> z(-0.2, grid.ZResolution() - 0.9);
  std::vector<R3Point> points;
  for (int n = 0; n < count; n++)
    points.push_back(R3Point(x(generator), y(generator), z(generator)));
  return points;
}

void FillRandom(R3SphericalGrid& grid, unsigned seed) {
  std::mt19937 generator(seed);
  // Unlike FillDistinct, these values are generally not exact in single precision, so they reveal
  // where rounding takes place.
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  for (int n = 0; n < grid.NEntries(); n++) grid.GridValues()[n] = value(generator);
}

}  // namespace

TEST(R3SphericalGrid, NewGridIsZeroWithShellsAtTheirIndexRadius) {
  R3SphericalGrid grid(8, 6, 4);
  for (int n = 0; n < 8 * 6 * 4; n++) EXPECT_EQ(grid.GridValues()[n], 0.0);
  for (int k = 0; k < 4; k++) {
    for (int j = 0; j < 6; j++) {
      // The angle is measured from +y, and latitudes sit in the middle of their cells: with 6 of
      // them the first is at pi / 12, the last at 11 * pi / 12, and none lies on a pole.
      const double theta = (2 * j + 1) * RN_PI / 12;
      const R3Point p = grid.WorldPosition(2, j, k);  // longitude pi / 2: +z
      EXPECT_NEAR(p.X(), 0, 1e-12);
      EXPECT_NEAR(p.Y(), k * cos(theta), 1e-12);
      EXPECT_NEAR(p.Z(), k * sin(theta), 1e-12);
    }
  }
}

TEST(R3SphericalGrid, BallMappingPlacesShellsAroundTheCentre) {
  struct Case {
    R3Point centre;
    double radius;
    int xres, yres, zres;
  };
  const Case cases[] = {
      {R3Point(0, 0, 0), 1.0, 8, 8, 2},
      {R3Point(1.5, -2, 7), 3.25, 16, 16, 5},
      {R3Point(-40, 12, 0.5), 0.01, 32, 32, 32},
  };
  for (const Case& c : cases) {
    R3SphericalGrid grid(c.xres, c.yres, c.zres);
    grid.SetWorldToGridTransformation(c.centre, R3negz_vector, R3posy_vector, c.radius);
    // The tolerance grows with the distance of the ball from the origin, because a small offset
    // added to a large centre coordinate loses its low digits.
    const double tol = 1e-12 * (1 + c.radius + Distance(c.centre, R3Point(0, 0, 0)));
    for (int j = 0; j < c.yres; j++) {
      for (int i = 0; i < c.xres; i++) {
        // Shell 0 has radius 0, so all its samples fall on the centre whatever their longitude and
        // latitude.
        EXPECT_LE(Distance(grid.WorldPosition(i, j, 0), c.centre), tol);
        for (int k = 1; k < c.zres; k++) {
          // Shells are evenly spaced and the last has the full radius. For radius 3.25 and 5
          // shells the step is 0.8125.
          EXPECT_NEAR(Distance(grid.WorldPosition(i, j, k), c.centre), k * c.radius / (c.zres - 1),
                      tol);
        }
      }
      // Longitude 0 lies in the +x half of the x-y plane through the centre.
      const R3Point p = grid.WorldPosition(0, j, c.zres - 1);
      EXPECT_NEAR(p.Z(), c.centre.Z(), tol);
      EXPECT_GE(p.X(), c.centre.X() - tol);
    }
    // The first and last circles of latitude lie half a cell from +y and -y.
    const double half_cell = RN_PI / (2 * c.yres);
    const R3Vector north = grid.WorldPosition(0, 0, c.zres - 1) - c.centre;
    const R3Vector south = grid.WorldPosition(0, c.yres - 1, c.zres - 1) - c.centre;
    // Near a pole acos magnifies small errors of its argument, which calls for a looser tolerance
    // than the distances need.
    EXPECT_NEAR(acos(north.Y() / north.Length()), half_cell, 1e-9);
    EXPECT_NEAR(acos(-south.Y() / south.Length()), half_cell, 1e-9);
  }
}

TEST(R3SphericalGrid, BallMappingFollowsTheFrameOfTheAxes) {
  const R3Point centre(1, 2, 3);
  const R3Vector axis1(1, 2, -0.5), axis2(0.3, -1, 2);
  const double radius = 2.5;
  const int xres = 8, yres = 6, zres = 4;
  // The third axis is opposite to axis1 and comes first; axis2 gives just the half plane of the
  // second axis and need not be perpendicular, as here. With axis1 = -z and axis2 = +y the frame
  // is the world's own x, y, z, the choice made in most other tests.
  R3Vector a2 = -axis1;
  a2.Normalize();
  R3Vector a0 = axis2 % a2;
  a0.Normalize();
  const R3Vector a1 = a2 % a0;

  R3SphericalGrid grid(xres, yres, zres);
  grid.SetWorldToGridTransformation(centre, axis1, axis2, radius);
  // The mapping is composed as rotation, then scale, then translation to the centre.
  R4Matrix expected_matrix = R4identity_matrix * R3Triad(axis1, axis2).InverseMatrix();
  // Three shell steps over radius 2.5 give a scale of 1.2. Since the matrices are compared
  // exactly, the three operations must stay in this order.
  expected_matrix.Scale((zres - 1) / radius);
  expected_matrix.Translate(R3Vector(-centre.X(), -centre.Y(), -centre.Z()));
  EXPECT_TRUE(SameMatrix(grid.WorldToGridTransformation().Matrix(), expected_matrix));
  for (int k = 0; k < zres; k++) {
    for (int j = 0; j < yres; j++) {
      for (int i = 0; i < xres; i++) {
        const double phi = RN_TWO_PI * i / xres;
        const double theta = (2 * j + 1) * RN_PI / (2 * yres);
        // Works out the point from the frame alone, without any matrix, so it also catches a
        // mapping whose matrix is consistent but turned the wrong way.
        const R3Point expected =
            centre + (k * radius / (zres - 1)) * (sin(theta) * cos(phi) * a0 + cos(theta) * a1 +
                                                  sin(theta) * sin(phi) * a2);
        EXPECT_LE(Distance(grid.WorldPosition(i, j, k), expected), 1e-12)
            << i << " " << j << " " << k;
      }
    }
  }
}

// The descriptor loop takes its angles from SampleAngles: they must be those of the
// definition, and those of WorldPosition, bit for bit.
TEST(R3SphericalGrid, SampleAnglesAreTheAnglesOfTheSamples) {
  double phi, theta;
  // The latitude may be fractional: (2 * 3.5 + 1) * pi / 16 is pi / 2, midway between circles 3
  // and 4 of 8.
  R3SphericalGrid::SampleAngles(2, 3.5, 8, 8, &phi, &theta);
  EXPECT_EQ(phi, RN_PI / 2);    // a quarter turn: +z
  EXPECT_EQ(theta, RN_PI / 2);  // the equator
  R3SphericalGrid::SampleAngles(0, 0, 6, 6, &phi, &theta);
  EXPECT_EQ(phi, 0.0);
  EXPECT_EQ(theta, RN_PI / 12);  // half a latitude step below the pole
  R3SphericalGrid grid(6, 4, 3);
  for (int y = 0; y < 4; y++) {
    for (int x = 0; x < 6; x++) {
      R3SphericalGrid::SampleAngles(x, y, 6, 4, &phi, &theta);
      // The multiplication comes before the division. Writing x * (RN_TWO_PI / 6) could change the
      // last bit and break the exact match.
      EXPECT_EQ(phi, x * RN_TWO_PI / 6);
      EXPECT_EQ(theta, (2 * y + 1) * RN_PI / 8);
      // This grid keeps its initial mapping, so world coordinates equal grid coordinates and shell
      // 2 has radius 2.
      const R3Point p = grid.WorldPosition(x, y, 2);
      EXPECT_EQ(p.X(), 2 * sin(theta) * cos(phi));
      EXPECT_EQ(p.Y(), 2 * cos(theta));
      EXPECT_EQ(p.Z(), 2 * sin(theta) * sin(phi));
    }
  }
}

// The descriptor samples rely on WorldPosition being exactly the spherical point
// carried through the base grid's mapping, bit for bit, small ball or large.
TEST(R3SphericalGrid, WorldPositionIsTheBaseMappingOfTheSphericalPoint) {
  const int xres = 8, yres = 8, zres = 5;
  for (double radius : {1.9, 4e4}) {
    R3SphericalGrid grid(xres, yres, zres);
    grid.SetWorldToGridTransformation(R3Point(0.3, -1.7, 2.2), R3negz_vector, R3posy_vector,
                                      radius);
    // A plain Cartesian grid with the same mapping serves as the reference; its inverse must also
    // come out identical before positions can agree to the bit.
    R3Grid base(xres, yres, zres);
    base.SetWorldToGridTransformation(grid.WorldToGridTransformation());
    EXPECT_TRUE(SameMatrix(grid.GridToWorldTransformation().Matrix(),
                           base.GridToWorldTransformation().Matrix()))
        << radius;
    for (double z : {0.0, 1.0, 2.5, 4.0}) {
      for (double y : {0.0, 3.0, 7.0, 2.25}) {
        // Fractional, negative and too large longitudes go into the angle unwrapped: 11 on 8
        // longitudes uses 11 * 2 * pi / 8 and not the angle of 3, whose sine and cosine may differ
        // in the last bits.
        for (double x : {0.0, 1.0, 7.5, -3.0, 11.0}) {
          const double phi = x * RN_TWO_PI / xres;
          const double theta = (2 * y + 1) * RN_PI / (2 * yres);
          const R3Point expected = base.WorldPosition(z * sin(theta) * cos(phi), z * cos(theta),
                                                      z * sin(theta) * sin(phi));
          const R3Point p = grid.WorldPosition(x, y, z);
          EXPECT_EQ(p.X(), expected.X()) << radius;
          EXPECT_EQ(p.Y(), expected.Y()) << radius;
          EXPECT_EQ(p.Z(), expected.Z()) << radius;
        }
      }
    }
  }
}

TEST(R3SphericalGrid, DegenerateBallMappingsKeepThePreviousMapping) {
  struct Case {
    int zres;
    double radius;
  };
  // One shell would give the scale (1 - 1) / radius = 0, which has no inverse, and radius 0 would
  // divide by zero. Radii as small as 5e-7 of either sign count as zero.
  const Case cases[] = {{0, 1.0}, {1, 1.0}, {4, 0.0}, {4, 5e-7}, {4, -5e-7}};
  for (const Case& c : cases) {
    R3SphericalGrid grid(4, 4, c.zres);
    R4Matrix previous(R4identity_matrix);
    previous.Translate(R3Vector(1, 2, 3));
    previous.Scale(2);
    // The qualified call sets an arbitrary affine mapping that is neither the identity nor a ball
    // around (5, 5, 5), so a reset and an overwrite would both be noticed.
    grid.R3Grid::SetWorldToGridTransformation(R3Affine(previous, 0));
    grid.SetWorldToGridTransformation(R3Point(5, 5, 5), R3negz_vector, R3posy_vector, c.radius);
    EXPECT_TRUE(SameMatrix(grid.WorldToGridTransformation().Matrix(), previous))
        << "zres " << c.zres << " radius " << c.radius;
  }
}

// A ball of radius R on S shells scales by (S - 1) / R, so the determinant is
// tiny for large balls; the mapping must still invert, whether the ball is given
// by its centre and radius or by the cube around it.
TEST(R3SphericalGrid, MappingOfALargeBallInverts) {
  for (double radius : {2000.0, 5e4, 3e5, 1e7}) {
    for (bool box : {false, true}) {
      const R3Point centre(1000, -2e4, 350);
      R3SphericalGrid grid(16, 16, 32);
      testing::internal::CaptureStderr();
      if (box) {
        // A cube of side 2 * radius around the same centre describes the same ball, so the checks
        // below apply to both forms. For radius 1e7 the scale is 31 / 1e7 and its cube is about
        // 3e-17.
        grid.SetWorldToGridTransformation(R3Box(centre.X() - radius, centre.Y() - radius,
                                                centre.Z() - radius, centre.X() + radius,
                                                centre.Y() + radius, centre.Z() + radius));
      } else {
        grid.SetWorldToGridTransformation(centre, R3negz_vector, R3posy_vector, radius);
      }
      // Setting the mapping must not report anything; the numerical checks that follow then show
      // that the inverse is a real one.
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << radius << " box " << box;
      EXPECT_NEAR(grid.WorldToGridScaleFactor() * grid.GridToWorldScaleFactor(), 1, 1e-9);
      const R4Matrix product =
          grid.GridToWorldTransformation().Matrix() * grid.WorldToGridTransformation().Matrix();
      for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
          EXPECT_NEAR(product[r][c], r == c ? 1 : 0, 1e-9) << radius << " box " << box;
      // Shell 0 is left out: all its samples are the centre, from which no longitude or latitude
      // can be recovered.
      for (int k : {1, 17, 31}) {
        for (int j : {0, 5, 15}) {
          for (int i : {0, 3, 11}) {
            const R3Point w = grid.WorldPosition(i, j, k);
            EXPECT_NEAR(Distance(w, centre), k * radius / 31, 1e-9 * radius)
                << radius << " box " << box;
            const R3Point g = grid.GridPosition(w.X(), w.Y(), w.Z());
            EXPECT_NEAR(g.X(), i, 1e-6) << radius << " box " << box;
            EXPECT_NEAR(g.Y(), j, 1e-6) << radius << " box " << box;
            EXPECT_NEAR(g.Z(), k, 1e-6) << radius << " box " << box;
          }
        }
      }
    }
  }
}

TEST(R3SphericalGrid, BoxMappingFitsTheBallOfTheLargestSide) {
  struct Case {
    R3Box box;
    int zres;
  };
  const Case cases[] = {
      {R3Box(0, 0, 0, 4, 2, 2), 5},
      {R3Box(-1, -3, 2, 1, 3, 2.5), 9},
      {R3Box(10, 10, 10, 11, 11, 11), 2},
  };
  for (const Case& c : cases) {
    R3SphericalGrid grid(8, 8, c.zres);
    grid.SetWorldToGridTransformation(c.box);
    const R3Point centroid = c.box.Centroid();
    const R3Vector side = c.box.Max() - c.box.Min();
    // The largest side is the ball's diameter, so the ball reaches past the shorter sides. The 4 x
    // 2 x 2 box gets radius 2 around (2, 1, 1).
    const double half = 0.5 * std::max({side.X(), side.Y(), side.Z()});
    for (int j = 0; j < 8; j++) {
      for (int i = 0; i < 8; i++) {
        EXPECT_LE(Distance(grid.WorldPosition(i, j, 0), centroid), 1e-12);
        EXPECT_NEAR(Distance(grid.WorldPosition(i, j, c.zres - 1), centroid), half, 1e-12);
      }
    }
    // No rotation: the pole of the first latitude points along world +y.
    const R3Vector north = grid.WorldPosition(0, 0, c.zres - 1) - centroid;
    EXPECT_NEAR(north.Y() / north.Length(), cos(RN_PI / 16), 1e-12);
    EXPECT_NEAR(north.Z(), 0, 1e-12);
  }
}

TEST(R3SphericalGrid, DegenerateBoxMappingsKeepThePreviousMapping) {
  struct Case {
    R3Box box;
    int zres;
  };
  const Case cases[] = {
      {R3Box(0, 0, 0, 1, 1, 1), 0},
      {R3Box(0, 0, 0, 1, 1, 1), 1},  // one shell: the ball would have no radius
      {R3Box(0, 0, 0, 1, 1, 0), 4},  // flat
      {R3Box(0, 0, 0, 0, 0, 0), 4},
  };
  for (const Case& c : cases) {
    R3SphericalGrid grid(4, 4, c.zres);
    // With 0 or 1 shells this call is refused as well, and the mapping to be kept is the initial
    // one; with 4 shells it is a ball of radius 3.
    grid.SetWorldToGridTransformation(R3Point(1, 1, 1), R3negz_vector, R3posy_vector, 3.0);
    const R4Matrix previous = grid.WorldToGridTransformation().Matrix();
    // The inverse is stored beside the mapping, so a refusal that changed one and not the other
    // would leave the two directions inconsistent.
    const R4Matrix previous_inverse = grid.GridToWorldTransformation().Matrix();
    grid.SetWorldToGridTransformation(c.box);
    EXPECT_TRUE(SameMatrix(grid.WorldToGridTransformation().Matrix(), previous)) << c.zres;
    EXPECT_TRUE(SameMatrix(grid.GridToWorldTransformation().Matrix(), previous_inverse));
  }
}

TEST(R3SphericalGrid, GridPositionInvertsWorldPosition) {
  const int xres = 16, yres = 8, zres = 6;
  R3SphericalGrid grid(xres, yres, zres);
  const R3Point centre(2, -1, 4);
  grid.SetWorldToGridTransformation(centre, R3Vector(0.2, -0.3, -1), R3Vector(0.1, 1, 0), 7.0);
  for (int k = 1; k < zres; k++) {
    for (int j = 0; j < yres; j++) {
      for (int i = -xres; i < 2 * xres; i += 3) {
        const R3Point w = grid.WorldPosition(i + 0.25, j, k);
        const R3Point g = grid.GridPosition(w.X(), w.Y(), w.Z());
        // Two turns are added first because fmod keeps the sign of its argument: i = -16 gives
        // 16.25 mod 16 = 0.25.
        const double longitude = std::fmod(i + 0.25 + 2 * xres, xres);
        EXPECT_NEAR(g.X(), longitude, 1e-9) << i << " " << j << " " << k;
        EXPECT_NEAR(g.Y(), j, 1e-9);
        EXPECT_NEAR(g.Z(), k, 1e-9);
        EXPECT_GE(g.X(), 0);
        EXPECT_LT(g.X(), xres);
      }
    }
  }

  // Off the axis the coordinates come from the unit direction, step by step.
  std::mt19937 generator(12);
  std::uniform_real_distribution<double> offset(-8.0, 8.0);
  for (int n = 0; n < 300; n++) {
    const R3Point w(centre.X() + offset(generator), centre.Y() + offset(generator),
                    centre.Z() + offset(generator));
    // The base-class call stops at Cartesian grid coordinates, before the conversion to longitude,
    // latitude and radius that the following lines redo.
    const R3Point g = grid.R3Grid::GridPosition(w.X(), w.Y(), w.Z());
    const double r = sqrt(g.X() * g.X() + g.Y() * g.Y() + g.Z() * g.Z());
    const double ux = g.X() / r, uy = g.Y() / r, uz = g.Z() / r;
    double phi = atan2(uz, ux);
    if (phi < 0) phi += RN_TWO_PI;
    // A tiny negative phi plus two pi can round to two pi itself, which gives x = xres; the step
    // below then returns it to 0, keeping x in [0, xres).
    double x = phi * xres / (RN_PI + RN_PI);
    while (x >= xres) x -= xres;
    while (x < 0) x += xres;
    // Solves theta = (2y + 1) * pi / (2 * yres) for y. A direction closer to the north pole than
    // the first circle gives a value between -0.5 and 0, which is then set to 0.
    double y = (2 * yres * acos(uy) - RN_PI) / (RN_PI + RN_PI);
    if (y < 0) y = 0;
    const R3Point p = grid.GridPosition(w.X(), w.Y(), w.Z());
    EXPECT_EQ(p.X(), x) << n;
    EXPECT_EQ(p.Y(), y) << n;
    EXPECT_EQ(p.Z(), r) << n;
  }
}

TEST(R3SphericalGrid, GridPositionOnTheAxisAndNearThePoles) {
  const int yres = 8, zres = 5;
  const R3Point c(3, 4, 5);
  const double R = 2.0;
  R3SphericalGrid grid(8, yres, zres);
  grid.SetWorldToGridTransformation(c, R3negz_vector, R3posy_vector, R);
  struct Case {
    R3Vector offset;
    double x, y, z;
  };
  // On the axis the longitude is undefined and reported as 0. The off-axis formula would place the
  // south pole at latitude 7.5 of 8, but a point on the axis gets the last circle, 7. Distance 1
  // is grid radius 4 / 2 = 2.
  const Case cases[] = {
      {R3Vector(0, 1, 0), 0, 0, (zres - 1) / R},
      {R3Vector(0, -1, 0), 0, yres - 1, (zres - 1) / R},
      {R3Vector(0, 0, 0), 0, 0, 0},
      // Between the pole and the first circle of latitude: latitude 0.
      {R3Vector(0.01, 1, 0), 0, 0, std::sqrt(1.0001) * (zres - 1) / R},
  };
  for (const Case& t : cases) {
    const R3Point p = c + t.offset;
    const R3Point g = grid.GridPosition(p.X(), p.Y(), p.Z());
    EXPECT_NEAR(g.X(), t.x, 1e-12);
    EXPECT_NEAR(g.Y(), t.y, 1e-12);
    EXPECT_NEAR(g.Z(), t.z, 1e-12);
  }
}

TEST(R3SphericalGrid, GridValueWrapsLongitudeAndClampsLatitude) {
  const int xres = 8, yres = 4, zres = 3;
  R3SphericalGrid grid(xres, yres, zres);
  FillDistinct(grid);
  for (int k = 0; k < zres; k++)
    for (int j = 0; j < yres; j++)
      for (int i = 0; i < xres; i++)
        EXPECT_EQ(grid.GridValue(i, j, k), (double)(float)Sample(grid, i, j, k));

  // The neighbours across the seam are columns 7 and 0, with values 88 and 81, so halfway between
  // them the result is 84.5, which single precision holds exactly.
  const double mean = 0.5 * (Sample(grid, xres - 1, 2, 1) + Sample(grid, 0, 2, 1));
  struct Case {
    double x, y, z, expected;
  };
  const Case cases[] = {
      {xres - 0.5, 2, 1, mean},             // across the seam
      {-0.5, 2, 1, mean},                   // negative longitude
      {xres - 0.5 + 3 * xres, 2, 1, mean},  // several turns
      {3, -3, 1, Sample(grid, 3, 0, 1)},    // above the first latitude
      {3, yres + 10.0, 1, Sample(grid, 3, yres - 1, 1)},
      {3, 1, zres - 1 + 1e-9, 0},  // beyond the outer shell
      {3, 1, -1e-9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid.GridValue(c.x, c.y, c.z), c.expected) << c.x << " " << c.y << " " << c.z;
  }
  // Fractions along all three axes: the trilinear blend of the eight corners, with
  // single-precision fractions and a running sum kept in single precision.
  R3SphericalGrid random(xres, yres, zres);
  FillRandom(random, 3);
  for (const R3Point& p : RandomCoordinates(random, 4, 400)) {
    Corners c;
    // Stays 0 when CornersOf refuses the point, which is also what GridValue gives off the shells.
    float expected = 0;
    if (CornersOf(random, p.X(), p.Y(), p.Z(), &c)) {
      for (int n = 0; n < 8; n++)
        expected = (float)(expected + c.weight[n] * random.GridValues()[c.index[n]]);
    }
    EXPECT_EQ(random.GridValue(p.X(), p.Y(), p.Z()), expected)
        << p.X() << " " << p.Y() << " " << p.Z();
  }
}

// Coordinates without a place on the sphere must neither hang nor index outside.
TEST(R3SphericalGrid, NonFiniteAndExtremeCoordinates) {
  const int xres = 8, yres = 4, zres = 3;
  R3SphericalGrid grid(xres, yres, zres);
  FillDistinct(grid);
  struct Case {
    double x, y, z;
  };
  // An infinite latitude is missing on purpose, since it is clamped and still has a value; an
  // infinite longitude or shell has none.
  const Case nowhere[] = {
      {kNaN, 1, 1}, {kInf, 1, 1}, {-kInf, 1, 1}, {1, kNaN, 1}, {1, 1, kNaN}, {1, 1, kInf},
  };
  for (const Case& c : nowhere) {
    // Samples start at 1, so 0 can only mean that nothing was interpolated.
    EXPECT_EQ(grid.GridValue(c.x, c.y, c.z), 0.0) << c.x << " " << c.y << " " << c.z;
    // Every case gets a fresh copy, and the comparison over all entries shows that the splat was
    // dropped and not moved to some other sample.
    R3SphericalGrid copy(grid);
    copy.RasterizeGridPoint(c.x, c.y, c.z, 5.0);
    for (int n = 0; n < xres * yres * zres; n++)
      ASSERT_EQ(copy.GridValues()[n], grid.GridValues()[n]);
  }
  // Huge longitudes are taken modulo the longitude count; a tiny negative one is 0.
  for (double x : {1e300, -1e300, 3.0e17 + 0.0}) {
    // The inner fmod leaves a value between -xres and xres, adding xres makes it positive, and the
    // outer one brings it below xres. fmod is exact, so this holds even at 1e300.
    EXPECT_EQ(grid.GridValue(x, 1, 1),
              grid.GridValue(std::fmod(std::fmod(x, xres) + xres, xres), 1, 1));
  }
  // Adding 8 to -1e-20 rounds to 8 exactly, one past the last column, so wrapping by addition
  // alone would give an index outside the row.
  EXPECT_EQ(grid.GridValue(-1e-20, 1, 1), grid.GridValue(0, 1, 1));
  // An infinite latitude clamps like any other.
  EXPECT_EQ(grid.GridValue(2, kInf, 1), grid.GridValue(2, yres - 1, 1));

  R3SphericalGrid splat(xres, yres, zres);
  splat.RasterizeGridPoint(-1e-20, 1, 1, 2.0);
  EXPECT_EQ(splat.L1Norm(), 2.0);
  EXPECT_EQ(Sample(splat, 0, 1, 1), 2.0);
}

TEST(R3SphericalGrid, RasterizeGridPointSpreadsTheTrilinearWeights) {
  const int xres = 8, yres = 4, zres = 3;
  R3SphericalGrid grid(xres, yres, zres);
  grid.RasterizeGridPoint(xres - 0.5, 1.25, 0.5, 8.0);
  EXPECT_DOUBLE_EQ(grid.L1Norm(), 8.0);
  struct Corner {
    int i, j, k;
    double weight;
  };
  // Longitude 7.5 is shared equally by columns 7 and 0, latitude 1.25 is split 0.75 to 0.25, and
  // the shells get half each. Of the value 8, four corners receive 1.5 and four receive 0.5.
  const Corner corners[] = {
      {7, 1, 0, 0.5 * 0.75 * 0.5}, {7, 1, 1, 0.5 * 0.75 * 0.5}, {7, 2, 0, 0.5 * 0.25 * 0.5},
      {7, 2, 1, 0.5 * 0.25 * 0.5}, {0, 1, 0, 0.5 * 0.75 * 0.5}, {0, 1, 1, 0.5 * 0.75 * 0.5},
      {0, 2, 0, 0.5 * 0.25 * 0.5}, {0, 2, 1, 0.5 * 0.25 * 0.5},
  };
  for (const Corner& c : corners) EXPECT_EQ(Sample(grid, c.i, c.j, c.k), 8.0 * c.weight);

  // Accumulates; clamps latitude onto the last circle; ignores points beyond the shells.
  grid.RasterizeGridPoint(2, yres + 3.0, 2, 1.0);
  EXPECT_EQ(Sample(grid, 2, yres - 1, 2), 1.0);
  grid.RasterizeGridPoint(2, 1, zres - 1 + 1e-6, 1.0);
  grid.RasterizeGridPoint(2, 1, -0.1, 1.0);
  // The earlier 8 plus the clamped 1; the last two points lie off the shells and add nothing.
  EXPECT_DOUBLE_EQ(grid.L1Norm(), 9.0);

  // Single-precision fractions, each share added in double precision; the
  // corners that coincide at the last latitude and shell receive every share.
  R3SphericalGrid splat(xres, yres, zres);
  std::vector<double> expected(splat.NEntries(), 0.0);
  int n = 0;
  for (const R3Point& p : RandomCoordinates(splat, 5, 400)) {
    // n advances for refused points too, since the value is computed before the check. The steps
    // of 0.37 are inexact, so the order in which shares are added is tested as well.
    const double value = 0.1 + 0.37 * n++;
    splat.RasterizeGridPoint(p.X(), p.Y(), p.Z(), value);
    Corners c;
    if (!CornersOf(splat, p.X(), p.Y(), p.Z(), &c)) continue;
    for (int corner = 0; corner < 8; corner++)
      expected[c.index[corner]] += value * c.weight[corner];
  }
  for (int i = 0; i < splat.NEntries(); i++) EXPECT_EQ(splat.GridValues()[i], expected[i]) << i;
}

TEST(R3SphericalGrid, AddResamplesACartesianGrid) {
  // A linear function of world position, which trilinear interpolation reproduces.
  auto f = [](const R3Point& p) { return 1 + p.X() - 2 * p.Y() + 0.5 * p.Z(); };
  // Eleven samples over 10 units are spaced 1 apart, so sample i lies at i - 5.
  R3Grid cartesian(11, 11, 11, R3Box(-5, -5, -5, 5, 5, 5));
  for (int k = 0; k < 11; k++)
    for (int j = 0; j < 11; j++)
      for (int i = 0; i < 11; i++)
        cartesian.SetGridValue(i, j, k, f(cartesian.WorldPosition(i, j, k)));

  const R3Point centre(1, 0.5, -1);
  R3SphericalGrid grid(8, 8, 4);
  // Starting from 3 shows that Add accumulates into the samples instead of replacing them.
  grid.Clear(3.0);
  // The ball reaches at most 4.5 from the origin along any axis and so stays inside the Cartesian
  // grid, which makes the linear function valid at all samples.
  grid.SetWorldToGridTransformation(centre, R3negz_vector, R3posy_vector, 3.5);
  grid.Add(cartesian);
  for (int k = 0; k < 4; k++)
    for (int j = 0; j < 8; j++)
      for (int i = 0; i < 8; i++)
        EXPECT_NEAR(Sample(grid, i, j, k), 3.0 + f(grid.WorldPosition(i, j, k)), 1e-9);

  // Samples outside the other grid get nothing.
  R3SphericalGrid far(8, 8, 3);
  far.SetWorldToGridTransformation(R3Point(100, 0, 0), R3negz_vector, R3posy_vector, 1.0);
  far.Add(cartesian);
  EXPECT_EQ(far.Cardinality(), 0);
  // The scalar form of the base class is still there.
  far.Add(2.0);
  EXPECT_EQ(Sample(far, 1, 1, 1), 2.0);
}

TEST(R3SphericalGrid, IntegralWeighsEachSampleByItsCellVolume) {
  struct Case {
    int xres, yres, zres;
  };
  const Case cases[] = {{8, 8, 2}, {16, 16, 5}, {6, 10, 9}};
  for (const Case& c : cases) {
    R3SphericalGrid grid(c.xres, c.yres, c.zres);
    // A latitude weighs the band between the circle above it, or the pole, and its own circle. The
    // bands add up to 1 - cos(last angle) = 1 + cos(pi / (2 * yres)), so the cap south of the last
    // circle has no weight. For 8 latitudes the factor is about 0.99.
    const double cap = (1 + cos(RN_PI / (2 * c.yres))) / 2;
    const double n = c.zres - 1;
    // Constant 1: the ball without its innermost point and its southern cap.
    grid.Clear(1.0);
    EXPECT_NEAR(grid.Integral(R3SphericalGrid::VolumeFunction), 4.0 / 3.0 * RN_PI * n * n * n * cap,
                1e-9 * n * n * n);
    // Value k on shell k: each shell's volume times k squared.
    double expected = 0;
    for (int k = 0; k < c.zres; k++) {
      for (int j = 0; j < c.yres; j++)
        for (int i = 0; i < c.xres; i++) grid.SetGridValue(i, j, k, k);
      // Shell k stands for the volume between radii k - 1 and k. Shell 2 gives (8 - 1) * 4 = 28
      // times 4/3 * pi * cap.
      expected +=
          (k > 0) ? 4.0 / 3.0 * RN_PI * (std::pow(k, 3) - std::pow(k - 1, 3)) * k * k * cap : 0;
    }
    EXPECT_NEAR(grid.Integral(R3SphericalGrid::L2NormFunction), expected, 1e-9 * expected);
    EXPECT_NEAR(grid.Integral(grid, R3SphericalGrid::DotFunction), expected, 1e-9 * expected);
    EXPECT_EQ(grid.Integral(grid, R3SphericalGrid::L2DistanceFunction), 0.0);
  }

  // The weights exactly as the cells define them, summed shell by shell, latitude
  // by latitude; the two-grid form reads the other grid in its own layout.
  R3SphericalGrid a(6, 10, 5), b(4, 12, 7);
  FillRandom(a, 8);
  FillRandom(b, 9);
  const double n = a.ZResolution() - 1, V = n * n * n;
  double one = 0, two = 0;
  for (int k = 0; k < a.ZResolution(); k++) {
    // The shell's fraction of the whole ball: with 5 shells V is 64 and the fractions are 1/64,
    // 7/64, 19/64 and 37/64, which add up to 1.
    const double d = (k == 0) ? 0 : ((double)k * k * k - (double)(k - 1) * (k - 1) * (k - 1)) / V;
    for (int j = 0; j < a.YResolution(); j++) {
      const double above = (j == 0) ? 1 : cos((2 * (j - 1) + 1) * RN_PI / (2 * a.YResolution()));
      const double below = cos((2 * j + 1) * RN_PI / (2 * a.YResolution()));
      // The difference of cosines, halved, is the band's share of the sphere, then split evenly
      // among the longitudes. Regrouping the factors could break the exact comparison below.
      const double w = (above - below) * 0.5 * (1.0 / a.XResolution()) * d;
      for (int i = 0; i < a.XResolution(); i++) {
        one += R3SphericalGrid::L1NormFunction(Sample(a, i, j, k)) * w;
        // Shell 0 has weight 0, so leaving it out here and adding zeros above come to the same
        // sum.
        if (k > 0)
          two +=
              R3SphericalGrid::L2DistanceFunction(Sample(a, i, j, k), Sample(b, i % 4, j, k)) * w;
      }
    }
  }
  EXPECT_EQ(a.Integral(R3SphericalGrid::L1NormFunction), (4.0 / 3.0) * RN_PI * V * one);
  EXPECT_EQ(a.Integral(b, R3SphericalGrid::L2DistanceFunction), (4.0 / 3.0) * RN_PI * V * two);

  // Values on shell 0 carry no volume; one shell or none gives 0.
  R3SphericalGrid centre_only(8, 8, 4);
  for (int j = 0; j < 8; j++)
    for (int i = 0; i < 8; i++) centre_only.SetGridValue(i, j, 0, 5.0);
  EXPECT_EQ(centre_only.Integral(R3SphericalGrid::L2NormFunction), 0.0);
  for (int zres : {0, 1}) {
    R3SphericalGrid flat(8, 8, zres);
    flat.Clear(1.0);
    EXPECT_EQ(flat.Integral(R3SphericalGrid::VolumeFunction), 0.0);
    EXPECT_EQ(flat.Integral(flat, R3SphericalGrid::DotFunction), 0.0);
  }
}

TEST(R3SphericalGrid, Integrands) {
  struct One {
    double (*f)(double);
    double v, expected;
  };
  // VolumeFunction is 1 for anything that does not compare equal to 0, so the tiny -1e-300 and NaN
  // count as occupied, while both signed zeros do not.
  const One ones[] = {
      {R3SphericalGrid::L1NormFunction, -2.5, 2.5}, {R3SphericalGrid::L1NormFunction, 3, 3},
      {R3SphericalGrid::L2NormFunction, -3, 9},     {R3SphericalGrid::VolumeFunction, 0.0, 0},
      {R3SphericalGrid::VolumeFunction, -0.0, 0},   {R3SphericalGrid::VolumeFunction, -1e-300, 1},
      {R3SphericalGrid::VolumeFunction, kNaN, 1},
  };
  for (const One& c : ones) EXPECT_EQ(c.f(c.v), c.expected) << c.v;
  // The sign bit is examined because -0.0 == 0.0 holds, and an equality check could not see a
  // negative zero.
  EXPECT_FALSE(std::signbit(R3SphericalGrid::L1NormFunction(-0.0)));

  struct Two {
    double (*f)(double, double);
    double a, b, expected;
  };
  const Two twos[] = {
      {R3SphericalGrid::DotFunction, 3, -2, -6},
      {R3SphericalGrid::L1DistanceFunction, 1, 4, 3},
      {R3SphericalGrid::L1DistanceFunction, 4, 1, 3},
      {R3SphericalGrid::L2DistanceFunction, 1, 4, 9},
  };
  for (const Two& c : twos) EXPECT_EQ(c.f(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST(R3SphericalGrid, TwoGridIntegralReadsTheOtherGridWithItsOwnLayout) {
  const int xres = 8, yres = 4, zres = 3;
  R3SphericalGrid a(xres, yres, zres);
  FillDistinct(a);
  const double self = a.Integral(R3SphericalGrid::L2NormFunction);

  // The same samples inside a grid with more latitudes and shells.
  R3SphericalGrid bigger(xres, yres + 3, zres + 2);
  // The filler exposes wrong strides: entry 32 is sample (0, 0, 1) in a 8 x 4 layout, but sample
  // (0, 4, 0) here, which holds -100.
  bigger.Clear(-100);
  for (int k = 0; k < zres; k++)
    for (int j = 0; j < yres; j++)
      for (int i = 0; i < xres; i++) bigger.SetGridValue(i, j, k, Sample(a, i, j, k));
  EXPECT_NEAR(a.Integral(bigger, R3SphericalGrid::DotFunction), self, 1e-12 * self);

  // Fewer longitudes: the longitude index is taken modulo the other's count.
  R3SphericalGrid rings(1, yres, zres);
  for (int k = 0; k < zres; k++)
    for (int j = 0; j < yres; j++) rings.SetGridValue(0, j, k, 1.0);
  // Multiplying by 1 leaves the samples unchanged, and since they are all positive their plain
  // integral equals the L1 integral.
  EXPECT_NEAR(a.Integral(rings, R3SphericalGrid::DotFunction),
              a.Integral(R3SphericalGrid::L1NormFunction), 1e-12 * self);
}

TEST(R3SphericalGrid, TwoGridIntegralRefusesASmallerGrid) {
  R3SphericalGrid a(8, 8, 4);
  a.Clear(1.0);
  struct Case {
    int xres, yres, zres;
  };
  // Each grid lacks latitudes, shells or longitudes altogether. Fewer longitudes alone are
  // accepted, as the previous test shows, but 0 of them would leave nothing to take the index
  // modulo.
  const Case smaller[] = {{8, 7, 4}, {8, 8, 3}, {0, 8, 4}, {1, 1, 1}};
  for (const Case& c : smaller) {
    R3SphericalGrid b(c.xres, c.yres, c.zres);
    b.Clear(1.0);
    testing::internal::CaptureStderr();
    const double value = a.Integral(b, R3SphericalGrid::DotFunction);
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(value, 0.0) << c.xres << " " << c.yres << " " << c.zres;
    EXPECT_NE(message.find("too small"), std::string::npos) << message;
  }
}

TEST(R3SphericalGrid, CopiesKeepValuesAndMapping) {
  R3SphericalGrid a(8, 4, 3);
  FillDistinct(a);
  a.SetWorldToGridTransformation(R3Point(1, 2, 3), R3negz_vector, R3posy_vector, 4.0);
  R3SphericalGrid b(a);
  // The target starts with another size, so assignment has to replace its dimensions and storage
  // as well as its values and mapping.
  R3SphericalGrid c(2, 2, 2);
  c = a;
  for (const R3SphericalGrid* g : {&b, &c}) {
    ASSERT_EQ(g->XResolution(), 8);
    ASSERT_EQ(g->ZResolution(), 3);
    EXPECT_EQ(g->L2DistanceSquared(a), 0.0);
    const R3Point p = g->WorldPosition(3, 2, 2), q = a.WorldPosition(3, 2, 2);
    EXPECT_EQ(Distance(p, q), 0.0);
  }
}

TEST(R3SphericalGrid, ForwardTransformTakesEveryShell) {
  const int B = 4, zres = 3;
  R3SphericalGrid grid(2 * B, 2 * B, zres);
  for (int k = 0; k < zres; k++)
    for (int j = 0; j < 2 * B; j++)
      for (int i = 0; i < 2 * B; i++) grid.SetGridValue(i, j, k, k + 1.0);
  R3SphericalHarmonics harmonics(B, zres);
  ASSERT_EQ(harmonics.NShells(), zres);
  // The return value counts 2 * B for each of the 3 shells, 24 in total.
  EXPECT_EQ(grid.ForwardSphericalHarmonicTransform(harmonics), zres * 2 * B);
  for (int k = 0; k < zres; k++) {
    const R2SphericalHarmonics* shell = harmonics.ShellHarmonics(k);
    // A constant v has just the degree 0 coefficient v * sqrt(4 * pi), because the first harmonic
    // is 1 / sqrt(4 * pi). The values k + 1 make shell 0 nonzero and the shells distinguishable.
    EXPECT_NEAR(shell->RealCoefficient(0, 0), (k + 1) * std::sqrt(4 * RN_PI), 1e-12);
    // The energy of the whole shell equals the square of that one coefficient, so the others must
    // vanish.
    EXPECT_NEAR(shell->L2NormSquared(), (k + 1) * (k + 1) * 4 * RN_PI, 1e-10);
  }
}
