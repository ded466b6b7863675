// The straightforward descriptor, used to check the lean one bit for bit (tests) and to
// time it beside the lean one (bench): every sample through the spherical grid's
// WorldPosition, the distance grid's GridPosition and its trilinear GridValue, as the
// descriptor is defined, on a spherical grid of its own.
#ifndef SIGMESH_TESTS_TOOL_DESCRIPTORREFERENCE_H
#define SIGMESH_TESTS_TOOL_DESCRIPTORREFERENCE_H

#include <cmath>
#include <string>

#include "grid/R3Grid.h"
#include "spherical/R3SphericalGrid.h"
#include "tool/Descriptors.h"

namespace reference {

// The descriptor of the point at `position` into values[0 .. N-1]; returns N, or -1 with
// *error set, as DescriptorComputer::Compute does.
inline int ComputeDescriptor(const R3Grid& grid, const R3Point& position,
                             const DescriptorParameters& parameters, float* values,
                             std::string* log, const char** error) {
  const int S = parameters.nshells;
  const int B = parameters.bandwidth;
  const double sigma = parameters.sigma;

  RNTime timer;
  timer.Start();
  R3SphericalGrid sgrid(2 * B, 2 * B, S);
  if (!sgrid.GridValues()) {
    *error = "Unable to allocate spherical grid\n";
    return -1;
  }
  PlaceSphericalGrid(sgrid, position, parameters.radius);

  // The normalized Gaussian of the squared distance, which is in squared voxels.
  const double c = 1.0 / pow(sqrt(RN_TWO_PI) * sigma, 3.0);
  const double q = sigma * (sigma * -2.0);
  double* samples = sgrid.GridValues();
  int index = 0;
  for (int k = 0; k < S; k++) {
    for (int j = 0; j < 2 * B; j++) {
      for (int i = 0; i < 2 * B; i++) {
        R3Point p = sgrid.WorldPosition(i, j, k);
        R3Point g = grid.GridPosition(p.X(), p.Y(), p.Z());
        double d2 = grid.GridValue(g.X(), g.Y(), g.Z());
        samples[index++] = exp(d2 / q) * c;
      }
    }
  }

  return FinishDescriptor(sgrid, position, parameters, timer, nullptr, values, log, error);
}

}  // namespace reference

#endif
