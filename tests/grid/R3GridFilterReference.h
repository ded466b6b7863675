// Straightforward reference of the grid blur, to check the blocked sweeps (tests) and to
// time them side by side (bench): one line at a time, read and written with its stride.
#ifndef SIGMESH_TESTS_GRID_R3GRIDFILTERREFERENCE_H
#define SIGMESH_TESTS_GRID_R3GRIDFILTERREFERENCE_H

#include <cmath>
#include <vector>

#include "grid/R3Grid.h"

namespace reference {

// The blur as described: per axis x, y, z, every line copied to a buffer and each sample
// replaced by the weighted sum of the samples within reach over the sum of their weights.
inline void Blur(R3Grid& grid, double sigma) {
  int r = (int)std::trunc(3 * sigma + 0.5);
  std::vector<double> w(r + 1);
  w[0] = 1;
  for (int d = 1; d <= r; d++) w[d] = std::exp(-(double)d * d / (2 * sigma * sigma));
  for (int axis = 0; axis < 3; axis++) {
    int n = grid.Resolution(axis);
    int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int a = 0; a < grid.Resolution(u); a++) {
      for (int b = 0; b < grid.Resolution(v); b++) {
        auto at = [&](int t) -> double& {
          int p[3];
          p[axis] = t;
          p[u] = a;
          p[v] = b;
          return grid(p[0], p[1], p[2]);
        };
        std::vector<double> line(n);
        for (int t = 0; t < n; t++) line[t] = at(t);
        for (int k = 0; k < n; k++) {
          double sum = w[0] * line[k], weight = w[0];
          for (int d = 1; d <= r && d <= k; d++) sum += w[d] * line[k - d];
          for (int d = 1; d <= r && d <= n - 1 - k; d++) sum += w[d] * line[k + d];
          for (int d = 1; d <= r && d <= k; d++) weight += w[d];
          for (int d = 1; d <= r && d <= n - 1 - k; d++) weight += w[d];
          at(k) = sum / weight;
        }
      }
    }
  }
}

}  // namespace reference

#endif
