#include "tool/DistanceGrid.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "foundation/RNThreads.h"
#include "geometry/R4Matrix.h"
#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "tool/Messages.h"
#include "tool/PointScheduler.h"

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

// The library's empty box starts from the largest float, which a centre beyond the float
// range would not replace.
R3Box PointsBox(const RNArray<Point*>& points) {
  if (points.NEntries() == 0) return R3null_box;
  R3Box box(points[0]->position, points[0]->position);
  for (int i = 1; i < points.NEntries(); i++) box.Union(points[i]->position);
  return box;
}

R3Box MeshVertexBox(const R3Mesh& mesh) {
  if (mesh.NVertices() == 0) return R3null_box;
  const R3Point& first = mesh.VertexPosition(mesh.Vertex(0));
  R3Box box(first, first);
  for (int i = 1; i < mesh.NVertices(); i++) box.Union(mesh.VertexPosition(mesh.Vertex(i)));
  return box;
}

R3Box RunPointsBox(const R3Mesh& mesh, const RNArray<Point*>& points, double radius,
                   const DescriptorOptions& options) {
  if (!options.mesh_grid) return PointsBox(points);
  const R3Box box = MeshVertexBox(mesh);
  if (box.IsEmpty()) return box;
  const R3Vector r(radius, radius, radius);
  return R3Box(box.Min() - r, box.Max() + r);
}

int CountPointsOutside(const RNArray<Point*>& points, const R3Box& box, int* first) {
  int count = 0;
  for (int i = 0; i < points.NEntries(); i++) {
    const R3Point& p = points[i]->position;
    bool inside = true;
    for (int dim = 0; dim < 3; dim++) {
      inside = inside && (p[dim] >= box.Min()[dim]) && (p[dim] <= box.Max()[dim]);
    }
    if (!inside && (count++ == 0) && first) *first = i;
  }
  return count;
}

// A capped grid's voxels follow the points' axis-aligned box, which changes when the mesh
// turns, so the warning says that the rotation-invariant types lose that property.
std::string CoarseGridWarning(const GridInfo& info, const DescriptorOptions& options) {
  if (!(info.needed_resolution > options.max_resolution)) return "";
  return Format(
      "Grid spacing %g is coarser than the shell width %g because of -max_resolution %d, so "
      "types 0 and 1 depend on the mesh's pose (a resolution of %.0f keeps the shell width)\n",
      info.voxel_size, info.spacing, options.max_resolution, info.needed_resolution);
}

// The library's box mapping, step for step and so bit for bit, but without its cap of the
// scale at the largest float, which a world smaller than 1e-37 exceeds.
static void PlaceGrid(R3Grid& grid, const R3Box& box) {
  const int res[3] = {grid.XResolution(), grid.YResolution(), grid.ZResolution()};
  const R3Vector grid_center(0.5 * (res[0] - 1), 0.5 * (res[1] - 1), 0.5 * (res[2] - 1));
  const double extent[3] = {box.XMax() - box.XMin(), box.YMax() - box.YMin(),
                            box.ZMax() - box.ZMin()};
  double scale = INFINITY;
  for (int dim = 0; dim < 3; dim++) {
    double s = (res[dim] - 1) / extent[dim];
    if (s < scale) scale = s;
  }
  R3Affine affine(R4identity_matrix, 0);
  affine.Translate(grid_center);
  affine.Scale(scale);
  affine.Translate(-(box.Centroid().Vector()));
  grid.SetWorldToGridTransformation(affine);
}

static std::string CannotPlace(double spacing, const std::string& reason) {
  return Format("Unable to place a grid of spacing %g around the points%s\n", spacing,
                reason.c_str());
}

namespace {

// The voxel nearest to a world position: every grid coordinate rounded. The grid's
// world-to-grid matrix is applied here, inline, as R3Grid::GridPosition applies it.
void NearestVoxel(const R4Matrix& world_to_grid, const R3Point& world, int voxel[3]) {
  const R3Point g = world_to_grid * world;
  voxel[0] = RoundGridCoordinate(g.X());
  voxel[1] = RoundGridCoordinate(g.Y());
  voxel[2] = RoundGridCoordinate(g.Z());
}

// A point cloud's points, in vertex order: each is a triangle whose corners fall into one
// voxel, and marks that voxel as such a face of a mesh would.
void RasterizeCloud(R3Grid* grid, const R3Mesh* mesh) {
  const R4Matrix& world_to_grid = grid->WorldToGridTransformation().Matrix();
  for (int v = 0; v < mesh->NVertices(); v++) {
    int c[3];
    NearestVoxel(world_to_grid, mesh->VertexPosition(mesh->Vertex(v)), c);
    grid->RasterizeGridTriangle(c, c, c, 1.0);
  }
}

// Slabs of a threaded rasterization: their first index fits in the low bits of a byte.
constexpr int kSlabBits = 6, kMaxSlabs = 1 << kSlabBits;

}  // namespace

void RasterizeMesh(R3Grid* grid, const R3Mesh* mesh, int threads) {
  const int nz = grid->ZResolution(), nfaces = mesh->NFaces();
  // Small meshes are not worth a thread start.
  if (nfaces < 4096) threads = 1;
  threads = std::max(1, std::min({threads, nz, kMaxSlabs}));
  if (nfaces == 0) {
    RasterizeCloud(grid, mesh);
    return;
  }
  // Corners are rounded where they are used: the vertex is read for its position either way,
  // and an array of rounded vertices would cost 12 bytes a vertex on a large mesh.
  const R4Matrix& world_to_grid = grid->WorldToGridTransformation().Matrix();
  auto face_corners = [&](int f, int c[3][3]) {
    R3MeshFace* face = mesh->Face(f);
    for (int k = 0; k < 3; k++) {
      NearestVoxel(world_to_grid, mesh->VertexPosition(mesh->VertexOnFace(face, k)), c[k]);
    }
  };
  // More slabs than threads, taken in turn, balance surfaces that crowd some slabs.
  const int nslabs = std::min({nz, 4 * threads, kMaxSlabs}), height = (nz + nslabs - 1) / nslabs;
  // The slabs a face reaches, first and one past the last, from its corners' z indices.
  auto slab_range = [&](const int c[3][3], int* first, int* last) {
    const int lo = std::min({c[0][2], c[1][2], c[2][2]});
    const int hi = std::max({c[0][2], c[1][2], c[2][2]});
    *first = (lo < 0) ? 0 : std::min(nslabs, lo / height);
    *last = (hi >= nz) ? nslabs : ((hi < 0) ? 0 : hi / height + 1);
  };
  // One byte a face, where a list of each slab's faces would cost four or more: the first
  // slab in the low bits and how many it reaches in the top two (3: three or more, found
  // again from the corners by a slab that far off). Without memory for it the faces are drawn
  // on this thread alone.
  std::unique_ptr<uint8_t[]> ranges;
  if (threads > 1) ranges.reset(new (std::nothrow) uint8_t[nfaces]);
  if (!ranges) {
    for (int f = 0; f < nfaces; f++) {
      int c[3][3];
      face_corners(f, c);
      grid->RasterizeGridTriangle(c[0], c[1], c[2], 1.0);
    }
    return;
  }
  RNSplitAcross(nfaces, threads, [&](size_t first, size_t count, int) {
    for (size_t f = first; f < first + count; f++) {
      int c[3][3], lo, hi;
      face_corners((int)f, c);
      slab_range(c, &lo, &hi);
      const int reach = std::min(hi - lo, 3);
      ranges[f] = (uint8_t)((reach > 0) ? (reach << kSlabBits) | lo : 0);
    }
  });
  // Each slab draws its faces in face order.
  std::atomic<int> next{0};
  RNSplitAcross(threads, threads, [&](size_t, size_t, int) {
    for (int slab = next++; slab < nslabs; slab = next++) {
      for (int f = 0; f < nfaces; f++) {
        const int reach = ranges[f] >> kSlabBits, lo = ranges[f] & (kMaxSlabs - 1);
        if ((reach == 0) || (slab < lo) || ((slab - lo >= reach) && (reach < 3))) continue;
        int c[3][3];
        face_corners(f, c);
        if (slab - lo >= reach) {
          int first, last;
          slab_range(c, &first, &last);
          if (slab >= last) continue;
        }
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

R3Grid* ComputeDistanceGrid(const R3Mesh* mesh, const R3Box& points_box, double radius,
                            double spacing, const DescriptorOptions& options, GridInfo* info,
                            std::string* error) {
  RNTime timer;
  timer.Start();
  const int max_resolution = options.max_resolution;
  const int threads = ThreadCount(options.threads);

  // Lengths far inside the double range keep every mapping invertible; the grid
  // positions of samples must resolve a voxel to 2^-12 or better.
  if (!(spacing >= kMinWorldLength) || !(radius <= kMaxWorldLength)) {
    char reason[128];
    snprintf(reason, sizeof(reason), ": world lengths must lie between %g and %g", kMinWorldLength,
             kMaxWorldLength);
    *error = CannotPlace(spacing, reason);
    return nullptr;
  }
  double e = 4 * spacing + radius;
  R3Point grid_min = points_box.Min() - R3Vector(e, e, e);
  R3Point grid_max = points_box.Max() + R3Vector(e, e, e);
  R3Box grid_box(grid_min, grid_max);
  double magnitude = 0;
  for (int dim = 0; dim < 3; dim++) {
    magnitude = std::max({magnitude, std::fabs(grid_min[dim]), std::fabs(grid_max[dim])});
  }
  if (!(magnitude / spacing <= kMaxGridMagnitude)) {
    char reason[128];
    snprintf(reason, sizeof(reason), ": coordinates up to %g leave it no precision", magnitude);
    *error = CannotPlace(spacing, reason);
    return nullptr;
  }

  int xres = AxisResolution(grid_max.X() - grid_min.X(), spacing, max_resolution);
  int yres = AxisResolution(grid_max.Y() - grid_min.Y(), spacing, max_resolution);
  int zres = AxisResolution(grid_max.Z() - grid_min.Z(), spacing, max_resolution);

  // Coordinates so large that the radius vanishes beside them leave no voxel.
  if ((xres < 1) || (yres < 1) || (zres < 1)) {
    *error = CannotPlace(spacing, "");
    return nullptr;
  }
  // A grid that cannot be allocated comes back empty.
  R3Grid* grid = new (std::nothrow) R3Grid(xres, yres, zres, threads);
  if (!grid || (grid->NEntries() == 0) || !grid->GridValues()) {
    delete grid;
    *error = "Unable to allocate grid\n";
    return nullptr;
  }
  PlaceGrid(*grid, grid_box);

  RasterizeMesh(grid, mesh, threads);

  // The transform's scratch comes from the C++ library too, which throws when it runs out.
  int transformed = 0;
  try {
    transformed = grid->SquaredDistanceTransform(threads);
  } catch (const std::bad_alloc&) {
  }
  if (!transformed) {
    delete grid;
    *error = "Unable to allocate grid\n";
    return nullptr;
  }

  if (options.verbose) {
    const double elapsed = timer.Elapsed();
    const GridStatistics statistics(*grid);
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

  if (info) {
    info->points_box = points_box;
    info->grid_box = grid_box;
    info->extension = e;
    info->spacing = spacing;
    info->voxel_size = grid->GridToWorldScaleFactor();
    info->resolution[0] = xres;
    info->resolution[1] = yres;
    info->resolution[2] = zres;
    info->needed_resolution = 0;
    for (int dim = 0; dim < 3; dim++) {
      info->needed_resolution =
          std::max(info->needed_resolution, std::floor((grid_max[dim] - grid_min[dim]) / spacing));
    }
  }
  return grid;
}

R3Grid* CreateGrid(R3Mesh* mesh, const RNArray<Point*>* points, double radius, double spacing,
                   const DescriptorOptions& options) {
  std::string error;
  GridInfo info;
  R3Grid* grid = ComputeDistanceGrid(mesh, RunPointsBox(*mesh, *points, radius, options), radius,
                                     spacing, options, &info, &error);
  if (!grid) fputs(error.c_str(), stderr);
  if (grid) fputs(CoarseGridWarning(info, options).c_str(), stderr);
  return grid;
}
