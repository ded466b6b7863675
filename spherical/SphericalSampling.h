// Longitude wrapping and the single-precision rounding that the interpolation of the spherical
// grids share.
#ifndef SIGMESH_SPHERICAL_SPHERICALSAMPLING_H
#define SIGMESH_SPHERICAL_SPHERICALSAMPLING_H

#include <cmath>

// Brings a longitude index into [0, xres). The remainder is exact, so this gives the same
// value as stepping by xres, without looping on huge or infinite input. Returns 0 when the
// longitude has no meaning (non-finite input, no longitudes).
inline int WrapLongitude(double& x, int xres) {
  if (xres <= 0 || !std::isfinite(x)) return 0;
  if ((x < 0) || (x >= xres)) {
    x = std::fmod(x, (double)xres);
    if (x < 0) x += xres;
    // A tiny negative longitude rounds up to xres itself, which is longitude 0.
    if (x >= xres) x = 0;
    if (x == 0) x = 0;  // no negative zero
  }
  return 1;
}

// The value rounded to single precision. The detour through memory is needed: GCC 12's
// vectorizer pairs two such roundings of doubles and drops them both.
inline double SinglePrecision(double value) {
  volatile float rounded = (float)value;
  return rounded;
}

#endif
