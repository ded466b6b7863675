#include "tool/DistanceGrid.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>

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
  R3Grid* grid = new (std::nothrow) R3Grid(xres, yres, zres);
  if (!grid || (grid->NEntries() == 0) || !grid->GridValues()) {
    delete grid;
    *error = "Unable to allocate grid\n";
    return nullptr;
  }
  PlaceGrid(*grid, grid_box);

  for (int i = 0; i < mesh->NFaces(); i++) {
    R3MeshFace* face = mesh->Face(i);
    int corners[3][3];
    for (int k = 0; k < 3; k++) {
      const R3Point& world = mesh->VertexPosition(mesh->VertexOnFace(face, k));
      R3Point g = grid->GridPosition(world.X(), world.Y(), world.Z());
      corners[k][0] = RoundGridCoordinate(g.X());
      corners[k][1] = RoundGridCoordinate(g.Y());
      corners[k][2] = RoundGridCoordinate(g.Z());
    }
    grid->RasterizeGridTriangle(corners[0], corners[1], corners[2], 1.0);
  }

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
    RNInterval range = grid->Range();
    printf("Created grid ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  Points BBox = ( %g %g %g ) ( %g %g %g )\n", points_box.XMin(), points_box.YMin(),
           points_box.ZMin(), points_box.XMax(), points_box.YMax(), points_box.ZMax());
    printf("  Descriptors BBox = ( %g %g %g ) ( %g %g %g )\n", grid_min.X(), grid_min.Y(),
           grid_min.Z(), grid_max.X(), grid_max.Y(), grid_max.Z());
    printf("  BBox Extension = %g\n", e);
    printf("  World radius = %g\n", radius);
    printf("  World spacing = %g ( %g )\n", spacing, grid->GridToWorldScaleFactor());
    printf("  Grid resolution = %d %d% d\n", xres, yres, zres);
    printf("  Cardinality = %d\n", grid->Cardinality());
    printf("  Minimum = %g\n", range.Min());
    printf("  Maximum = %g\n", range.Max());
    printf("  L1Norm = %g\n", grid->L1Norm());
    printf("  L2Norm = %g\n", sqrt(grid->L2NormSquared()));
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
  }
  return grid;
}

R3Grid* CreateGrid(R3Mesh* mesh, const RNArray<Point*>* points, double radius, double spacing,
                   const DescriptorOptions& options) {
  std::string error;
  R3Grid* grid =
      ComputeDistanceGrid(mesh, PointsBox(*points), radius, spacing, options, nullptr, &error);
  if (!grid) fputs(error.c_str(), stderr);
  return grid;
}
