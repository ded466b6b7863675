// The benchmarks' generated mesh: the closed tube of bench/tool_bench.py.
#ifndef SIGMESH_BENCH_KNOTTUBE_H
#define SIGMESH_BENCH_KNOTTUBE_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh/R3Mesh.h"

// About `triangles` triangles of a tube of radius 0.4 around the trefoil
// (sin u + 2 sin 2u, cos u - 2 cos 2u, -sin 3u), 100 around the tube.
inline void KnotTube(R3Mesh* mesh, int triangles) {
  const int nv = 100, nu = std::max(3, triangles / (2 * nv));
  auto curve = [](double t) {
    return R3Point(sin(t) + 2 * sin(2 * t), cos(t) - 2 * cos(2 * t), -sin(3 * t));
  };
  std::vector<R3MeshVertex*> v((size_t)nu * nv);
  for (int i = 0; i < nu; i++) {
    const double u = 2 * M_PI * i / nu, h = 1e-4;
    R3Vector tangent = curve(u + h) - curve(u - h);
    tangent.Normalize();
    R3Vector side = tangent % R3Vector(0, 0, 1);
    side.Normalize();
    const R3Vector up = side % tangent;
    for (int j = 0; j < nv; j++) {
      const double w = 2 * M_PI * j / nv;
      v[(size_t)i * nv + j] = mesh->CreateVertex(curve(u) + 0.4 * (cos(w) * side + sin(w) * up));
    }
  }
  for (int i = 0; i < nu; i++) {
    for (int j = 0; j < nv; j++) {
      R3MeshVertex* a = v[(size_t)i * nv + j];
      R3MeshVertex* b = v[(size_t)((i + 1) % nu) * nv + j];
      R3MeshVertex* c = v[(size_t)((i + 1) % nu) * nv + (j + 1) % nv];
      R3MeshVertex* d = v[(size_t)i * nv + (j + 1) % nv];
      mesh->CreateFace(a, b, c);
      mesh->CreateFace(a, c, d);
    }
  }
}

#endif
