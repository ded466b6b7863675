// The descriptor stage on one thread, every figure beside its anchor measured in the same run:
// the fill beside a plain scalar fill with the C library's exp, the exp and the trilinear
// lookups alone beside their scalar forms, the transform beside libsharp on the same shells,
// and the whole descriptor beside the reference computation.
//
//   descriptor_bench [mesh file] [--points N] [--repeats R]
//
// Without a mesh file it generates a closed tube of 200,000 triangles around a trefoil knot
// (the mesh of bench/tool_bench.py). Pin it to one core (taskset) on a quiet machine; figures
// are medians over the repeats.
#include <libsharp/sharp.h>
#include <libsharp/sharp_almhelpers.h>
#include <libsharp/sharp_geomhelpers.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/KnotTube.h"
#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "spherical/R3SphericalGrid.h"
#include "spherical/R3SphericalHarmonics.h"
#include "spherical/SphericalTransform.h"
#include "tests/tool/DescriptorReference.h"
#include "tool/DescriptorKernels.h"
#include "tool/Descriptors.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"

namespace {

// Median over `repeats` runs of the seconds one call of `work` takes.
double Median(int repeats, const std::function<void()>& work) {
  std::vector<double> times;
  for (int r = 0; r < repeats; r++) {
    auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Row(const char* what, const char* unit, double tool, const char* anchor, double reference) {
  printf("  %-34s %9.3f %-7s %-34s %9.3f  %5.2fx\n", what, tool, unit, anchor, reference,
         reference / tool);
}

}  // namespace

int main(int argc, char** argv) {
  const char* mesh_name = nullptr;
  int npoints = 1000, repeats = 5;
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--points") && i + 1 < argc)
      npoints = atoi(argv[++i]);
    else if (!strcmp(argv[i], "--repeats") && i + 1 < argc)
      repeats = atoi(argv[++i]);
    else
      mesh_name = argv[i];
  }

  R3Mesh mesh;
  if (mesh_name) {
    if (!mesh.ReadFile(mesh_name)) return 1;
  } else {
    KnotTube(&mesh, 200000);
  }
  RNArray<Point*> points;
  std::mt19937 rng(1);
  for (int i = 0; i < npoints; i++) {
    int v = std::uniform_int_distribution<int>(0, mesh.NVertices() - 1)(rng);
    points.Insert(new Point{mesh.VertexPosition(mesh.Vertex(v)), R3Vector(0, 0, 1)});
  }
  const int S = 32, B = 16, res = 2 * B, n = res * res;
  const double radius = WorldRadius(&mesh, 1.0);
  std::unique_ptr<R3Grid> grid(CreateGrid(&mesh, &points, radius, radius / S, DescriptorOptions()));
  const DescriptorParameters parameters{
      S, B, radius, 2.8284271247461903, DESCRIPTOR_TYPE_SHELLS, NORMALIZATION_NONE, 0};
  const double sigma = parameters.sigma;
  const double c = 1.0 / pow(sqrt(RN_TWO_PI) * sigma, 3.0), q = sigma * (sigma * -2.0);
  printf(
      "descriptor stage, one thread: %d triangles, %d points, B = %d, %d shells, grid %d x %d x "
      "%d\n",
      mesh.NFaces(), npoints, B, S, grid->XResolution(), grid->YResolution(), grid->ZResolution());
  printf("  %-34s %9s %-7s %-34s %9s  %s\n", "figure", "tool", "unit", "anchor", "anchor",
         "speedup");

  // Anchors on a copy of the grid as doubles: the straightforward per-sample fill, and the
  // positions and exponents it visits (for the kernels alone).
  const R3Grid doubles(*grid);
  R3SphericalGrid sgrid(res, res, S);
  std::vector<double> gx, gy, gz, xs;
  auto plain_fill = [&](const R3Point& position, bool keep) {
    sgrid.SetWorldToGridTransformation(position, R3negz_vector, R3posy_vector, radius);
    double* samples = sgrid.GridValues();
    for (int k = 0, index = 0; k < S; k++) {
      for (int j = 0; j < res; j++) {
        for (int i = 0; i < res; i++, index++) {
          R3Point p = sgrid.WorldPosition(i, j, k);
          R3Point g = doubles.GridPosition(p.X(), p.Y(), p.Z());
          double d2 = doubles.GridValue(g.X(), g.Y(), g.Z());
          samples[index] = exp(d2 / q) * c;
          if (keep) {
            gx.push_back(g.X());
            gy.push_back(g.Y());
            gz.push_back(g.Z());
            xs.push_back(d2 / q);
          }
        }
      }
    }
  };
  for (int i = 0; i < std::min(npoints, 50); i++) plain_fill(points[i]->position, true);
  const double per_point = 1.0 / npoints, per_sample = per_point / (S * n);
  const double plain = Median(repeats, [&] {
    for (int i = 0; i < npoints; i++) plain_fill(points[i]->position, false);
  });

  // The reference descriptor, with the grid as doubles.
  std::vector<float> values(DescriptorLength(parameters));
  const char* error = nullptr;
  const double reference = Median(repeats, [&] {
    for (int i = 0; i < npoints; i++) {
      reference::ComputeDescriptor(doubles, points[i]->position, parameters, values.data(), nullptr,
                                   &error);
    }
  });
  // The transform of the 32 shells of a point, and libsharp on the same shells.
  R3SphericalHarmonics harmonics(B, S);
  const double transform = Median(repeats, [&] {
    for (int i = 0; i < npoints; i++) ForwardSphericalHarmonicTransform(sgrid, harmonics);
  });
  sharp_geom_info* geometry = nullptr;
  sharp_alm_info* alm = nullptr;
  sharp_make_fejer1_geom_info(res, res, 0.0, 1, res, &geometry);
  sharp_make_triangular_alm_info(B - 1, B - 1, 1, &alm);
  std::vector<double> coefficients(2 * (size_t)B * B);
  const double sharp = Median(repeats, [&] {
    for (int i = 0; i < npoints; i++) {
      for (int k = 0; k < S; k++) {
        void* a = coefficients.data();
        void* m = sgrid.GridValues() + (size_t)k * n;
        sharp_execute(SHARP_MAP2ALM, 0, &a, &m, geometry, alm, SHARP_DP | SHARP_NO_OPENMP, nullptr,
                      nullptr);
      }
    }
  });
  sharp_destroy_geom_info(geometry);
  sharp_destroy_alm_info(alm);

  const int nvalues = (int)xs.size();
  std::vector<double> ys(nvalues), trilinear(nvalues);
  const double glibc_exp = Median(repeats, [&] {
    for (int i = 0; i < nvalues; i++) ys[i] = exp(xs[i]);
  });
  const double grid_value = Median(repeats, [&] {
    for (int i = 0; i < nvalues; i++) trilinear[i] = doubles.GridValue(gx[i], gy[i], gz[i]);
  });
  // The kernels leave to the C library what lies within 1/64 unit of half-way.
  const int deferred = ExpDeferredCount(xs.data(), nvalues, BestSamplingPath());
  printf("  (exp: %d of %d values, %.2f%%, left to the C library)\n", deferred, nvalues,
         100.0 * deferred / nvalues);

  {
    DescriptorGrid fast(*grid);
    SampledGrid sampled{fast.FloatValues(),
                        fast.DoubleValues(),
                        {grid->XResolution(), grid->YResolution(), grid->ZResolution()},
                        grid->RowSize(),
                        grid->SheetSize()};
    double descriptor_time[kNumSamplingPaths] = {};
    for (int p = kNumSamplingPaths - 1; p >= 0; p--) {
      const SamplingPath path = (SamplingPath)p;
      if (!IsSamplingPathSupported(path)) continue;
      const char* name = SamplingPathName(path);
      DescriptorComputer computer(fast, parameters, path);
      const double fill = Median(repeats, [&] {
        for (int i = 0; i < npoints; i++) computer.Sample(points[i]->position, &error);
      });
      const double whole = Median(repeats, [&] {
        for (int i = 0; i < npoints; i++)
          computer.Compute(points[i]->position, values.data(), nullptr, &error);
      });
      std::vector<double> out(nvalues);
      const double vector_exp =
          Median(repeats, [&] { ExpArray(xs.data(), out.data(), nvalues, path); });
      const double lookups = Median(repeats, [&] {
        TrilinearArray(sampled, gx.data(), gy.data(), gz.data(), out.data(), nvalues, path);
      });
      std::string label = std::string("fill, ") + name;
      Row(label.c_str(), "ns/smp", fill * per_sample * 1e9, "plain fill, glibc exp",
          plain * per_sample * 1e9);
      label = std::string("exp, ") + name;
      Row(label.c_str(), "ns/val", vector_exp / nvalues * 1e9, "glibc exp",
          glibc_exp / nvalues * 1e9);
      label = std::string("trilinear, ") + name;
      Row(label.c_str(), "ns/smp", lookups / nvalues * 1e9, "R3Grid::GridValue (doubles)",
          grid_value / nvalues * 1e9);
      label = std::string("descriptor, ") + name;
      Row(label.c_str(), "us/pt", whole * per_point * 1e6, "reference ComputeDescriptor",
          reference * per_point * 1e6);
      printf("  %-34s %9.0f %-7s %-34s %9.0f\n", "  descriptors per second",
             1.0 / (whole * per_point), "", "", 1.0 / (reference * per_point));
      descriptor_time[p] = whole;
    }
    // Each wider path against the next narrower one, measured in this run.
    for (int p = kNumSamplingPaths - 1; p > 0; p--) {
      if (descriptor_time[p] > 0 && descriptor_time[p - 1] > 0) {
        printf("  descriptor speed-up, %s over %s: %.2fx\n", SamplingPathName((SamplingPath)p),
               SamplingPathName((SamplingPath)(p - 1)),
               descriptor_time[p - 1] / descriptor_time[p]);
      }
    }
  }
  Row("transform, 32 shells", "us/pt", transform * per_point * 1e6, "libsharp map2alm, 32 shells",
      sharp * per_point * 1e6);

  for (int i = 0; i < points.NEntries(); i++) delete points[i];
  return 0;
}
