#include "tool/DescriptorOptions.h"

#include <cfloat>
#include <climits>
#include <cmath>

#include "tool/Descriptors.h"
#include "tool/Messages.h"
#include "tool/Memory.h"

// The radius scale and the Gaussian width in the arithmetic of a run, whatever the mesh:
// the spacing is the mesh's radius times 2.5 scale / nshells; the Gaussian's constants
// must be normal doubles, and its largest possible descriptor, whose squared values sum
// to at most 4 pi c^2 times the sum of the squared shell weights (Bessel's inequality
// for the transform), must fit single precision with the sum of its squares.
static int CheckScales(const DescriptorOptions& options, std::string* message) {
  const int nshells = options.nshells;
  const double sigma = options.sigma;
  double factor = 2.5 * options.radius_scale / nshells;
  if (!std::isnormal(factor)) {
    *message = Format("Invalid radius scale: %g (it makes the grid spacing 0 or infinite)\n",
                      options.radius_scale);
    return 0;
  }
  const double c = 1.0 / pow(sqrt(RN_TWO_PI) * sigma, 3.0);
  const double q = sigma * (sigma * -2.0);
  if (!std::isnormal(c) || !std::isnormal(q)) {
    *message = Format("Invalid Gaussian width: %g (its Gaussian %s in double precision)\n", sigma,
                      (std::fabs(c) > 1.0) ? "overflows" : "underflows");
    return 0;
  }
  // The sum over shells of (4 pi (s + 1/2)^2)^2 is a midpoint rule of a convex function,
  // so at most its integral.
  double weights = (4 * RN_PI) * (4 * RN_PI) * pow((double)nshells, 5.0) / 5;
  if (!(4 * RN_PI * c * c * weights < 0.5 * FLT_MAX)) {
    *message =
        Format("Descriptors of %d shells with Gaussian width %g would overflow single precision\n",
               nshells, sigma);
    return 0;
  }
  return 1;
}

int CheckDescriptorOptions(const DescriptorOptions& options, std::string* message) {
  const int type = options.descriptor_type;
  const int nshells = options.nshells;
  const int bandwidth = options.bandwidth;
  const R3Point& center = options.center;
  if ((type < 0) || (type > 3)) {
    *message = Format("Invalid descriptor type: %d (use 0, 1, 2 or 3)\n", type);
    return 0;
  }
  if (nshells < 2) {
    *message = Format("Invalid number of shells: %d (use at least 2)\n", nshells);
    return 0;
  }
  if (!IsSupportedBandwidth(bandwidth)) {
    *message = Format("Unsupported bandwidth: %d (use 1 to 1024)\n", bandwidth);
    return 0;
  }
  if (options.max_resolution < 2) {
    *message = Format("Invalid maximum resolution: %d (use at least 2)\n", options.max_resolution);
    return 0;
  }
  if (!std::isfinite(options.sigma) || (options.sigma == 0.0)) {
    *message = Format("Invalid Gaussian width: %g (use a finite nonzero value)\n", options.sigma);
    return 0;
  }
  if (!std::isfinite(options.radius_scale) || (options.radius_scale <= 0.0)) {
    *message =
        Format("Invalid radius scale: %g (use a finite positive value)\n", options.radius_scale);
    return 0;
  }
  if (!std::isfinite(options.radius) || (options.radius < 0.0)) {
    *message = Format("Invalid radius: %g (use 0 for the mesh's, or a finite positive value)\n",
                      options.radius);
    return 0;
  }
  if (options.has_center &&
      (!std::isfinite(center.X()) || !std::isfinite(center.Y()) || !std::isfinite(center.Z()))) {
    *message = Format("Invalid center: %g %g %g (use finite values)\n", center.X(), center.Y(),
                      center.Z());
    return 0;
  }
  if (options.threads < 0) {
    *message =
        Format("Invalid number of threads: %d (use 0 for every core, or more)\n", options.threads);
    return 0;
  }
  if (options.threads > kMaxThreads) {
    *message =
        Format("Invalid number of threads: %d (use at most %d)\n", options.threads, kMaxThreads);
    return 0;
  }
  if ((long long)nshells * DescriptorValuesPerShell(type, bandwidth) > INT_MAX) {
    *message = Format("Descriptor too long: %d shells of bandwidth %d\n", nshells, bandwidth);
    return 0;
  }
  // The spherical grid counts its samples in an int.
  if (4LL * bandwidth * bandwidth * nshells > INT_MAX) {
    *message = Format("Spherical grid too large: %d x %d x %d samples (at most %d)\n",
                      2 * bandwidth, 2 * bandwidth, nshells, INT_MAX);
    return 0;
  }
  if (!CheckScales(options, message)) return 0;
  double need = DescriptorThreadBytes(DescriptorParametersFor(options, 1.0));
  double budget = MemoryBudget();
  if (need > budget) {
    *message =
        Format("Not enough memory for one point: %d shells of bandwidth %d need %s, %s left\n",
               nshells, bandwidth, FormatBytes(need).c_str(), FormatBytes(budget).c_str());
    return 0;
  }
  return 1;
}
