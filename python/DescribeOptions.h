// The options of sigmesh.describe as they reach C++: the Python side has checked them
// (with the program's own messages) and set every field.
#ifndef SIGMESH_PYTHON_DESCRIBEOPTIONS_H
#define SIGMESH_PYTHON_DESCRIBEOPTIONS_H

#include <array>

struct DescribeOptions {
  int descriptor = 0;       // descriptor type, 0 to 3 (-sig)
  int nshells = 0;          // -nshells
  int bandwidth = 0;        // -bandwidth
  double scale = 0.0;       // -scale, factor on the world radius
  double radius = 0.0;      // -radius, in mesh units; 0 derives it from the mesh
  bool mesh_grid = false;   // -mesh_grid
  double sigma = 0.0;       // -sigma, Gaussian width in voxels
  int max_resolution = 0;   // -max_resolution
  int normalize = 0;        // -normalize, 0 to 3
  bool has_center = false;  // -center given; used only without points
  std::array<double, 3> center = {0.0, 0.0, 0.0};
  int threads = 0;  // -threads; 0: every core the process may use
  bool verbose = false;
};

#endif
