// The voxel grid's distance transform and the morphology built on it; the separable
// transform itself is shared with the 2D grid.
#include <algorithm>

#include "foundation/RNDistanceTransform.h"
#include "grid/R3Grid.h"

double R3Grid::FarValue() const {
  int m = std::max(resolution[0], std::max(resolution[1], resolution[2]));
  // Exact in doubles up to far beyond any grid that 32-bit indices allow to be dense.
  return (double)(m + 1) * (double)(m + 1) * (3.0 * m + 3.0);
}

int R3Grid::SquaredDistanceTransform() { return SquaredDistanceTransform(1); }

int R3Grid::SquaredDistanceTransform(int nthreads) {
  if (size == 0) return 1;
  if (RNSquaredDistanceTransform(values, resolution, FarValue(), nthreads)) return 1;
  int m = std::max(resolution[0], std::max(resolution[1], resolution[2]));
  RNFail("Unable to allocate distance transform buffers for %d samples", m);
  return 0;
}

// A sample left at FarValue() has no seed at all, however large the distance: on a small
// grid the far value is a distance that a caller can pass.
int R3Grid::Erode(double distance) {
  for (int i = 0; i < size; i++) values[i] = (values[i] <= 1e-20) ? 1 : 0;
  if (!SquaredDistanceTransform()) return 0;
  const double d2 = distance * distance;
  const double far = FarValue();
  for (int i = 0; i < size; i++) values[i] = ((values[i] < far) && (values[i] <= d2)) ? 0 : 1;
  return 1;
}

int R3Grid::Dilate(double distance) {
  if (!SquaredDistanceTransform()) return 0;
  const double d2 = distance * distance;
  const double far = FarValue();
  for (int i = 0; i < size; i++) values[i] = ((values[i] < far) && (values[i] <= d2)) ? 1 : 0;
  return 1;
}
