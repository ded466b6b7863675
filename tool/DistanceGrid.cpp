#include "tool/DistanceGrid.h"

#include <cmath>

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
  R3Grid* grid = new (std::nothrow) R3Grid(xres, yres, zres);
  if (!grid || (grid->NEntries() == 0) || !grid->GridValues()) {
    fprintf(stderr, "Unable to allocate grid\n");
    exit(255);
  }
  grid->SetWorldToGridTransformation(grid_box);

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

  if (!grid->SquaredDistanceTransform(RunThreads())) {
    fprintf(stderr, "Unable to allocate grid\n");
    exit(255);
  }

  if (print_verbose) {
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

  return grid;
}
