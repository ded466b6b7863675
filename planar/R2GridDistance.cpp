// Distance transforms of the 2D grid and the operations built on them: the separable exact
// transform shared with the voxel grid, run on an array of depth 1.
#include <algorithm>
#include <cmath>

#include "foundation/RNDistanceTransform.h"
#include "planar/R2Grid.h"

namespace {

int LargerResolution(const R2Grid& grid) {
  return std::max(grid.XResolution(), grid.YResolution());
}

// Whether any known sample is not 0: the seeds of the distance transform.
bool HasSeed(const R2Grid& grid) {
  const double* v = grid.GridValues();
  for (int i = 0; i < grid.NEntries(); i++)
    if (v[i] != 0 && R2Grid::IsKnown(v[i])) return true;
  return false;
}

}  // namespace

double R2Grid::FarValue() const {
  // In doubles: the 32-bit product would overflow from 32767 samples on.
  double m = LargerResolution(*this);
  return (2 * m + 2) * (m + 1);
}

int R2Grid::SquaredDistanceTransform() {
  if (size == 0) return 1;
  const int res[3] = {resolution[0], resolution[1], 1};
  if (RNSquaredDistanceTransform(values, res, FarValue(), 1, R2_GRID_UNKNOWN_VALUE)) return 1;
  RNFail("Unable to allocate distance transform buffers for %d samples", LargerResolution(*this));
  return 0;
}

int R2Grid::SignedDistanceTransform() {
  if (size == 0) return 1;
  // The distances inside the positive region first, so that a failure leaves the grid as it
  // was.
  R2Grid inside(*this);
  if (inside.size != size) return 0;
  for (int i = 0; i < size; i++) {
    double v = values[i];
    inside.values[i] = (!IsKnown(v) || v <= 0) ? 1 : 0;
  }
  if (!inside.SquaredDistanceTransform()) return 0;
  if (!SquaredDistanceTransform()) return 0;
  for (int i = 0; i < size; i++) values[i] = std::sqrt(values[i]) - std::sqrt(inside.values[i]);
  return 1;
}

int R2Grid::Voronoi(R2Grid* distances) {
  if (distances == this) {
    RNFail("Voronoi cannot keep its distances in the grid it labels");
    return 0;
  }
  if (distances &&
      (distances->resolution[0] != resolution[0] || distances->resolution[1] != resolution[1])) {
    RNFail("Voronoi distances need a grid of %d x %d samples, not %d x %d", resolution[0],
           resolution[1], distances->resolution[0], distances->resolution[1]);
    return 0;
  }
  R2Grid own(distances ? 0 : resolution[0], distances ? 0 : resolution[1]);
  R2Grid* d = distances ? distances : &own;
  if (d->size != size) return 0;
  if (size > 0) {
    const int res[3] = {resolution[0], resolution[1], 1};
    double m = LargerResolution(*this);
    if (!RNVoronoiTransform(values, d->values, res, (3 * m + 3) * (m + 1))) {
      RNFail("Unable to allocate Voronoi buffers for %d samples", LargerResolution(*this));
      return 0;
    }
  }
  d->grid_to_world = grid_to_world;
  d->world_to_grid = world_to_grid;
  d->world_to_grid_scale = world_to_grid_scale;
  return 1;
}

// Both work on a copy, so that the grid keeps its values when the transform cannot run and
// its unknown samples can be told afterwards.
int R2Grid::Erode(double distance) {
  if (std::isnan(distance) || size == 0) return 1;
  R2Grid empty(*this);
  if (empty.size != size) return 0;
  bool any = false;
  for (int i = 0; i < size; i++) {
    double v = values[i];
    if (!IsKnown(v)) continue;
    empty.values[i] = (v <= 1e-20) ? 1 : 0;
    any |= (v <= 1e-20);
  }
  // Without an empty sample every known sample is infinitely far from one, whatever the
  // distance: the far value must not pass for a distance.
  if (any && !empty.SquaredDistanceTransform()) return 0;
  double d2 = distance * distance;
  for (int i = 0; i < size; i++) {
    if (IsKnown(values[i])) values[i] = (any && empty.values[i] <= d2) ? 0 : 1;
  }
  return 1;
}

int R2Grid::Dilate(double distance) {
  if (std::isnan(distance) || size == 0) return 1;
  bool any = HasSeed(*this);
  R2Grid near(any ? *this : R2Grid());
  if (any) {
    if (near.size != size) return 0;
    if (!near.SquaredDistanceTransform()) return 0;
  }
  double d2 = distance * distance;
  for (int i = 0; i < size; i++) {
    if (IsKnown(values[i])) values[i] = (any && near.values[i] <= d2) ? 1 : 0;
  }
  return 1;
}
