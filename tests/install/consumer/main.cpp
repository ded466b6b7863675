// Reads a mesh and prints its face count, then the degree-0 coefficient of the constant
// function 1 on the sphere by both transform methods, so that the libraries the spherical
// transform is built on are linked as the installed package names them.
#include <cstdio>
#include <vector>

#include "mesh/R3Mesh.h"
#include "spherical/SphericalTransform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: consumer meshfile\n");
    return 1;
  }
  R3Mesh mesh;
  if (!mesh.ReadFile(argv[1])) return 1;
  printf("faces %d\n", mesh.NFaces());

  const int size = 8;
  std::vector<double> samples(size * size, 1.0), coefficients(size * size / 2);
  for (R2SphericalTransformMethod method :
       {R2_SPHERICAL_TRANSFORM_TABLE, R2_SPHERICAL_TRANSFORM_LIBRARY}) {
    if (!R2ForwardSphericalHarmonicTransform(samples.data(), coefficients.data(), size, method))
      return 1;
    printf("constant %.9f\n", coefficients[0]);
  }
  return 0;
}
