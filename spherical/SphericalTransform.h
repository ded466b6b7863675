// Discrete spherical harmonic transform of real functions on the 2B x 2B
// equiangular grid: row j at polar angle (2j + 1) pi / (4B), column k at longitude
// pi k / B, samples row-major (element j * 2B + k). Coefficients are laid out as in
// R2SphericalHarmonics, with the orthonormal complex harmonics and the
// Condon-Shortley phase; the forward transform is exact for functions of
// bandwidth B.
//
// Every bandwidth 1 <= B <= kMaxTransformBandwidth is computed (sizes 2 ... 2048,
// even). Tables that depend only on B are built on first use and shared; all
// functions here may be called from several threads at once.
#ifndef SIGMESH_SPHERICAL_SPHERICALTRANSFORM_H
#define SIGMESH_SPHERICAL_SPHERICALTRANSFORM_H

class R3SphericalGrid;
class R3SphericalHarmonics;

const int kMaxTransformBandwidth = 1024;

// 1 when size is the transform size 2B of a bandwidth the transform computes.
int R2SphericalHarmonicTransformSize(int size);

// Reads size^2 samples, writes the 2 B^2 doubles of the coefficients (B = size / 2).
// Returns size; 0 for an unsupported size (reported, nothing written).
int R2ForwardSphericalHarmonicTransform(const double* samples, double* coefficients, int size);

// How a transform is computed. The automatic choice takes the faster method for
// the bandwidth; the others exist so that the methods can be compared.
enum R2SphericalTransformMethod {
  R2_SPHERICAL_TRANSFORM_AUTOMATIC,
  // Fourier transform of every latitude circle, then a cached table of Legendre
  // values times quadrature weights; only up to kMaxTableTransformBandwidth.
  R2_SPHERICAL_TRANSFORM_TABLE,
  // The Legendre recurrence computed on the fly by the spherical transform library.
  R2_SPHERICAL_TRANSFORM_LIBRARY
};
const int kMaxTableTransformBandwidth = 128;

// As the two functions below, with the method chosen; 0 when the method cannot
// compute the size.
int R2ForwardSphericalHarmonicTransform(const double* samples, double* coefficients, int size,
                                        R2SphericalTransformMethod method);
int R2InverseSphericalHarmonicTransform(const double* coefficients, double* samples, int size,
                                        R2SphericalTransformMethod method);

// Forward transform of nspheres sample matrices stored one after another (stride
// size^2) into the coefficient arrays coefficients[0 ... nspheres - 1]. Returns
// nspheres * size, 0 for an unsupported size.
int R2ForwardSphericalHarmonicTransforms(const double* samples, int nspheres,
                                         double* const* coefficients, int size);

// Reads all 2 B^2 doubles (negative orders too, not assumed symmetric), writes the
// real part of the synthesized function at the size^2 samples. Returns size; 0 for
// an unsupported size.
int R2InverseSphericalHarmonicTransform(const double* coefficients, double* samples, int size);

// Shell k of grid into shell k of harmonics. The grid must have xres = yres = 2B
// for a computed bandwidth B, harmonics at least zres shells of bandwidth B.
// Returns zres * yres, 0 without shells or when the sizes do not fit (reported,
// nothing written).
int ForwardSphericalHarmonicTransform(const R3SphericalGrid& grid, R3SphericalHarmonics& harmonics);

// Shell k of harmonics into shell k of grid, for every shell of harmonics. The
// grid must have xres = yres = 2B and at least as many shells, every shell
// bandwidth B. Returns nshells * yres, 0 without shells or when the sizes do not fit.
int InverseSphericalHarmonicTransform(const R3SphericalHarmonics& harmonics, R3SphericalGrid& grid);

#endif
