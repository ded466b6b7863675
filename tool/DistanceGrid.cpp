#include "tool/DistanceGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/Settings.h"

// Resolution along one axis: the extent in spacings, truncated, capped. The cap is
// applied before the conversion so that a huge extent cannot overflow the int.
static int AxisResolution(double extent, double spacing, int max_resolution) {
  double r = extent / spacing;
  if (!(r < (double)max_resolution)) return max_resolution;
  return (int)r;
}

// Rounds a grid coordinate to the nearest voxel as trunc(g + 0.5). Vertices far outside
// the grid are clamped to a range in which the rasterizer's arithmetic cannot overflow.
static int RoundGridCoordinate(double g) {
  const double limit = 1073741824.0;
  double r = g + 0.5;
  if (r > limit) return (int)limit;
  if (r < -limit) return -(int)limit;
  return (int)r;
}

namespace {

// Runs work(begin, end) over [0, n) in `threads` contiguous pieces, one per thread.
template <typename Work>
void ForRanges(int n, int threads, Work work) {
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; t++) {
    workers.emplace_back(work, (int)((long long)n * t / threads),
                         (int)((long long)n * (t + 1) / threads));
  }
  work(0, (int)((long long)n / threads));
  for (std::thread& thread : workers) thread.join();
}

// The voxel nearest to a world position: every grid coordinate rounded.
void NearestVoxel(const R3Grid& grid, const R3Point& world, int voxel[3]) {
  R3Point g = grid.GridPosition(world.X(), world.Y(), world.Z());
  voxel[0] = RoundGridCoordinate(g.X());
  voxel[1] = RoundGridCoordinate(g.Y());
  voxel[2] = RoundGridCoordinate(g.Z());
}

// Rounded grid positions of every vertex, indexed by vertex id: a face's corners are those of
// its vertices. Empty when the ids do not number the vertices.
std::vector<int> VertexCorners(const R3Grid& grid, R3Mesh* mesh, int threads) {
  const int n = mesh->NVertices();
  std::vector<int> corners(3 * (size_t)n);
  std::atomic<bool> numbered{true};
  auto work = [&](int first, int last) {
    for (int v = first; v < last; v++) {
      R3MeshVertex* vertex = mesh->Vertex(v);
      const int id = mesh->VertexID(vertex);
      if ((id < 0) || (id >= n)) {
        numbered = false;
        return;
      }
      NearestVoxel(grid, mesh->VertexPosition(vertex), &corners[3 * (size_t)id]);
    }
  };
  ForRanges(n, threads, work);
  if (!numbered) corners.clear();
  return corners;
}

}  // namespace

void RasterizeMesh(R3Grid* grid, R3Mesh* mesh, int threads) {
  const int nz = grid->ZResolution(), nfaces = mesh->NFaces();
  // Small meshes are not worth a thread start.
  if (nfaces < 4096) threads = 1;
  threads = std::max(1, std::min(threads, nz));
  std::vector<int> corners = VertexCorners(*grid, mesh, threads);
  auto face_corners = [&](int f, int c[3][3]) {
    R3MeshFace* face = mesh->Face(f);
    for (int k = 0; k < 3; k++) {
      R3MeshVertex* vertex = mesh->VertexOnFace(face, k);
      if (corners.empty()) {
        NearestVoxel(*grid, mesh->VertexPosition(vertex), c[k]);
      } else {
        std::memcpy(c[k], &corners[3 * (size_t)mesh->VertexID(vertex)], sizeof(c[k]));
      }
    }
  };
  if (corners.empty() || (threads == 1)) {
    for (int f = 0; f < nfaces; f++) {
      int c[3][3];
      face_corners(f, c);
      grid->RasterizeGridTriangle(c[0], c[1], c[2], 1.0);
    }
    return;
  }
  // More slabs than threads, taken in turn, balance surfaces that crowd some slabs. Each
  // slab's faces are listed first, in face order.
  const int nslabs = std::min(nz, 4 * threads), height = (nz + nslabs - 1) / nslabs;
  std::vector<int> first_slab(nfaces), last_slab(nfaces);
  ForRanges(nfaces, threads, [&](int begin, int end) {
    for (int f = begin; f < end; f++) {
      int c[3][3];
      face_corners(f, c);
      const int lo = std::min({c[0][2], c[1][2], c[2][2]}),
                hi = std::max({c[0][2], c[1][2], c[2][2]});
      first_slab[f] = (lo < 0) ? 0 : std::min(nslabs, lo / height);
      last_slab[f] = (hi >= nz) ? nslabs - 1 : ((hi < 0) ? -1 : hi / height);
    }
  });
  std::vector<int> start(nslabs + 1, 0);
  for (int f = 0; f < nfaces; f++) {
    for (int slab = first_slab[f]; slab <= last_slab[f]; slab++) start[slab + 1]++;
  }
  for (int slab = 0; slab < nslabs; slab++) start[slab + 1] += start[slab];
  std::vector<int> faces(start[nslabs]), fill(start.begin(), start.end() - 1);
  for (int f = 0; f < nfaces; f++) {
    for (int slab = first_slab[f]; slab <= last_slab[f]; slab++) faces[fill[slab]++] = f;
  }
  std::atomic<int> next{0};
  ForRanges(threads, threads, [&](int, int) {
    for (int slab = next++; slab < nslabs; slab = next++) {
      for (int i = start[slab]; i < start[slab + 1]; i++) {
        int c[3][3];
        face_corners(faces[i], c);
        grid->RasterizeGridTriangle(c[0], c[1], c[2], 1.0, slab * height, (slab + 1) * height - 1);
      }
    }
  });
}

namespace {

// The statistics the progress block prints, in one pass with the operations of
// R3Grid::Cardinality, Range, L1Norm and L2NormSquared.
struct GridStatistics {
  int cardinality = 0;
  double minimum = 3.4028234663852886e38, maximum = -3.4028234663852886e38;
  double l1 = 0, l2 = 0;
  explicit GridStatistics(const R3Grid& grid) {
    const double* values = grid.GridValues();
    for (int i = 0; i < grid.NEntries(); i++) {
      const double v = values[i];
      if (v != 0) cardinality++;
      if (v < minimum) minimum = v;
      if (v > maximum) maximum = v;
      l1 += v;
      l2 += v * v;
    }
  }
};

}  // namespace

R3Grid* CreateGrid(R3Mesh* mesh, const RNArray<Point*>* points, double radius, double spacing,
                   int max_resolution) {
  RNTime timer;
  timer.Start();

  R3Box points_box = R3null_box;
  for (int i = 0; i < points->NEntries(); i++) points_box.Union((*points)[i]->position);

  double e = 4 * spacing + radius;
  R3Point grid_min = points_box.Min() - R3Vector(e, e, e);
  R3Point grid_max = points_box.Max() + R3Vector(e, e, e);
  R3Box grid_box(grid_min, grid_max);

  int xres = AxisResolution(grid_max.X() - grid_min.X(), spacing, max_resolution);
  int yres = AxisResolution(grid_max.Y() - grid_min.Y(), spacing, max_resolution);
  int zres = AxisResolution(grid_max.Z() - grid_min.Z(), spacing, max_resolution);

  // Coordinates so large that the radius vanishes beside them leave no voxel.
  if ((xres < 1) || (yres < 1) || (zres < 1)) {
    fprintf(stderr, "Unable to place a grid of spacing %g around the points\n", spacing);
    exit(255);
  }
  // A grid that cannot be allocated comes back empty.
  R3Grid* grid = new (std::nothrow) R3Grid(xres, yres, zres, RunThreads());
  if (!grid || (grid->NEntries() == 0) || !grid->GridValues()) {
    fprintf(stderr, "Unable to allocate grid\n");
    exit(255);
  }
  grid->SetWorldToGridTransformation(grid_box);

  RasterizeMesh(grid, mesh, RunThreads());

  if (!grid->SquaredDistanceTransform(RunThreads())) {
    fprintf(stderr, "Unable to allocate grid\n");
    exit(255);
  }

  if (print_verbose) {
    const double elapsed = timer.Elapsed();
    GridStatistics statistics(*grid);
    printf("Created grid ...\n");
    printf("  Time = %.2f seconds\n", elapsed);
    printf("  Points BBox = ( %g %g %g ) ( %g %g %g )\n", points_box.XMin(), points_box.YMin(),
           points_box.ZMin(), points_box.XMax(), points_box.YMax(), points_box.ZMax());
    printf("  Descriptors BBox = ( %g %g %g ) ( %g %g %g )\n", grid_min.X(), grid_min.Y(),
           grid_min.Z(), grid_max.X(), grid_max.Y(), grid_max.Z());
    printf("  BBox Extension = %g\n", e);
    printf("  World radius = %g\n", radius);
    printf("  World spacing = %g ( %g )\n", spacing, grid->GridToWorldScaleFactor());
    printf("  Grid resolution = %d %d% d\n", xres, yres, zres);
    printf("  Cardinality = %d\n", statistics.cardinality);
    printf("  Minimum = %g\n", statistics.minimum);
    printf("  Maximum = %g\n", statistics.maximum);
    printf("  L1Norm = %g\n", statistics.l1);
    printf("  L2Norm = %g\n", sqrt(statistics.l2));
    fflush(stdout);
  }

  return grid;
}
