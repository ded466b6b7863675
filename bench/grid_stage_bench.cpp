// The tool's grid stage at a given resolution on one thread and on several, phase by phase,
// with the distance transform beside a textbook separable lower-envelope transform
// (Felzenszwalb and Huttenlocher) measured in the same run on the same seeds.
//
//   grid_stage_bench [mesh file] [--resolution 512] [--threads 1,8] [--repeats 3]
//
// Without a mesh file it generates a closed tube of 200,000 triangles around a trefoil knot
// (the mesh of bench/tool_bench.py); two points at opposite corners of a cube around it make the
// grid resolution^3. Figures are medians over the repeats; 512^3 needs about 2.5 GB.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/KnotTube.h"
#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"

namespace {

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// The yardstick: f[q] becomes min over p of (q - p)^2 + f[p] along every line of every axis,
// by the lower envelope of parabolas as Felzenszwalb and Huttenlocher give it, in doubles.
void EnvelopeLine(double* f, int n, long stride, std::vector<double>& line, std::vector<int>& v,
                  std::vector<double>& z) {
  for (int q = 0; q < n; q++) line[q] = f[q * stride];
  int k = 0;
  v[0] = 0;
  z[0] = -HUGE_VAL;
  z[1] = HUGE_VAL;
  for (int q = 1; q < n; q++) {
    auto intersection = [&](int p) {
      return ((line[q] + (double)q * q) - (line[p] + (double)p * p)) / (2.0 * q - 2.0 * p);
    };
    double s = intersection(v[k]);
    while (s <= z[k]) s = intersection(v[--k]);
    k++;
    v[k] = q;
    z[k] = s;
    z[k + 1] = HUGE_VAL;
  }
  k = 0;
  for (int q = 0; q < n; q++) {
    while (z[k + 1] < q) k++;
    const double d = q - v[k];
    f[q * stride] = d * d + line[v[k]];
  }
}

void EnvelopeTransform(R3Grid& grid) {
  const int res[3] = {grid.XResolution(), grid.YResolution(), grid.ZResolution()};
  const long stride[3] = {1, grid.RowSize(), grid.SheetSize()};
  const int m = std::max({res[0], res[1], res[2]});
  double* values = grid.GridValues();
  // Seeds 0, the others far (1e20 keeps every sum finite and exact enough to stay far).
  for (int i = 0; i < grid.NEntries(); i++) values[i] = (values[i] != 0) ? 0.0 : 1e20;
  std::vector<double> line(m), z(m + 1);
  std::vector<int> v(m);
  for (int axis = 0; axis < 3; axis++) {
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    for (int j = 0; j < res[b]; j++) {
      for (int i = 0; i < res[a]; i++) {
        EnvelopeLine(values + i * stride[a] + j * stride[b], res[axis], stride[axis], line, v, z);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* mesh_file = nullptr;
  int resolution = 512, repeats = 3;
  std::vector<int> counts = {1, 8};
  for (int i = 1; i < argc; i++) {
    if (!strcmp(argv[i], "--resolution") && i + 1 < argc) {
      resolution = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--repeats") && i + 1 < argc) {
      repeats = atoi(argv[++i]);
    } else if (!strcmp(argv[i], "--threads") && i + 1 < argc) {
      counts.clear();
      for (char* t = strtok(argv[++i], ","); t; t = strtok(nullptr, ",")) counts.push_back(atoi(t));
    } else {
      mesh_file = argv[i];
    }
  }
  R3Mesh mesh;
  if (mesh_file) {
    if (!mesh.ReadFile(mesh_file)) return 1;
  } else {
    KnotTube(&mesh, 200000);
  }
  // A cube around the mesh, and a radius so small that every axis reaches the cap.
  R3Box box = R3null_box;
  for (int v = 0; v < mesh.NVertices(); v++) box.Union(mesh.VertexPosition(mesh.Vertex(v)));
  const double half = 0.5 * std::max({box.XLength(), box.YLength(), box.ZLength()});
  RNArray<Point*> points;
  points.Insert(new Point{box.Centroid() - R3Vector(half, half, half), R3Vector(0, 0, 1)});
  points.Insert(new Point{box.Centroid() + R3Vector(half, half, half), R3Vector(0, 0, 1)});
  const double radius = 4 * half / resolution, spacing = radius / 32;

  printf("grid stage: %d triangles, grid %d^3; medians of %d\n", mesh.NFaces(), resolution,
         repeats);
  printf("  %-32s", "phase, seconds");
  for (int t : counts) printf(" %9d thr", t);
  printf("   speedup\n");
  std::vector<std::vector<double>> rows(5);
  std::unique_ptr<R3Grid> seeds;
  for (int t : counts) {
    DescriptorOptions options;
    options.threads = t;
    options.max_resolution = resolution;
    std::vector<double> whole, allocate, raster, transform;
    for (int r = 0; r < repeats; r++) {
      std::unique_ptr<R3Grid> grid;
      whole.push_back(
          Seconds([&] { grid.reset(CreateGrid(&mesh, &points, radius, spacing, options)); }));
      std::unique_ptr<R3Grid> fresh;
      allocate.push_back(
          Seconds([&] { fresh.reset(new R3Grid(resolution, resolution, resolution, t)); }));
      fresh->SetWorldToGridTransformation(grid->WorldToGridTransformation());
      raster.push_back(Seconds([&] { RasterizeMesh(fresh.get(), &mesh, t); }));
      if (!seeds) seeds.reset(new R3Grid(*fresh));
      transform.push_back(Seconds([&] { fresh->SquaredDistanceTransform(t); }));
      for (int i = 0; i < grid->NEntries(); i++) {
        if (grid->GridValue(i) != fresh->GridValue(i)) {
          printf("the phases disagree with CreateGrid at sample %d\n", i);
          return 1;
        }
      }
    }
    rows[0].push_back(Median(whole));
    rows[1].push_back(Median(allocate));
    rows[2].push_back(Median(raster));
    rows[3].push_back(Median(transform));
  }
  const char* names[4] = {"CreateGrid (the whole stage)", "  allocation and zeroing",
                          "  rasterization", "  squared distance transform"};
  for (int row = 0; row < 4; row++) {
    printf("  %-32s", names[row]);
    for (double s : rows[row]) printf(" %13.3f", s);
    printf("   %5.2fx\n", rows[row].front() / rows[row].back());
  }
  // The yardstick on one thread, on the same seeds.
  std::vector<double> yardstick;
  for (int r = 0; r < repeats; r++) {
    R3Grid grid(*seeds);
    yardstick.push_back(Seconds([&] { EnvelopeTransform(grid); }));
  }
  R3Grid ours(*seeds), theirs(*seeds);
  ours.SquaredDistanceTransform(1);
  EnvelopeTransform(theirs);
  int agree = 1;
  for (int i = 0; i < ours.NEntries() && agree; i++) {
    agree = (ours.GridValue(i) == theirs.GridValue(i)) || (theirs.GridValue(i) >= 1e19);
  }
  printf("  %-32s %13.3f   (lower-envelope yardstick, one thread; %s)\n",
         "  separable FH transform", Median(yardstick), agree ? "same distances" : "DIFFERENT");
  for (int i = 0; i < points.NEntries(); i++) delete points[i];
  return agree ? 0 : 1;
}
