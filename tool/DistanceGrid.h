#ifndef SIGMESH_TOOL_DISTANCEGRID_H
#define SIGMESH_TOOL_DISTANCEGRID_H

#include <string>

#include "foundation/RNBasics.h"
#include "tool/DescriptorOptions.h"
#include "tool/Points.h"

class R3Mesh;
class R3Grid;

// World lengths a run computes with (mesh extents, radius, spacing) stay within these
// bounds, so that face areas (fourth powers of lengths) and the grid mappings (cubes of
// their reciprocals) are normal doubles.
constexpr double kMinWorldLength = 0x1p-200;
constexpr double kMaxWorldLength = 0x1p200;

// The most the grid's coordinates may exceed its spacing: the grid positions of the
// samples then still resolve a voxel to 2^-12.
constexpr double kMaxGridMagnitude = 0x1p40;

// Where a distance grid was placed: what the grid stage's progress block prints.
struct GridInfo {
  R3Box points_box = R3null_box;  // the box of the points whose balls the grid covers
  R3Box grid_box = R3null_box;    // points_box widened by `extension` on every side
  double extension = 0.0;         // four spacings plus the radius
  double spacing = 0.0;           // the voxel size asked for
  double voxel_size = 0.0;        // the grid's voxel size: at least spacing, more where capped
  int resolution[3] = {0, 0, 0};
  double needed_resolution = 0.0;  // samples along the longest axis for voxels of spacing
};

// The box of the points' positions; R3null_box without points.
R3Box PointsBox(const RNArray<Point*>& points);

// The box of the mesh's vertex positions, from the positions themselves (the mesh's own box
// starts from the float range, which coordinates may exceed); R3null_box without vertices.
R3Box MeshVertexBox(const R3Mesh& mesh);

// The box of the centres a run's grid serves: with options.mesh_grid the mesh's box widened
// by radius, the same whatever the points, otherwise the box of the points.
R3Box RunPointsBox(const R3Mesh& mesh, const RNArray<Point*>& points, double radius,
                   const DescriptorOptions& options);

// The number of points outside box (faces included), and the index of the first in *first.
int CountPointsOutside(const RNArray<Point*>& points, const R3Box& box, int* first);

// When options.max_resolution made the grid's voxels coarser than one shell's width, the
// warning that says so (a line of its own), else empty.
std::string CoarseGridWarning(const GridInfo& info, const DescriptorOptions& options);

// The squared-distance field of the mesh surface, in voxels, on a grid with cubic voxels of
// at least `spacing` (at most options.max_resolution samples along any axis) that covers
// the ball of `radius` around every point of points_box with four voxels to spare; built
// on options.threads threads. With options.verbose the stage's progress block is printed.
// Fills *info (when given) and returns the new grid; returns null with the message in
// *error when the grid cannot be placed with these lengths or cannot be allocated.
R3Grid* ComputeDistanceGrid(const R3Mesh* mesh, const R3Box& points_box, double radius,
                            double spacing, const DescriptorOptions& options, GridInfo* info,
                            std::string* error);

// The program's grid stage: ComputeDistanceGrid for the centres of RunPointsBox; a coarse
// grid's warning is printed, and a failure's message, null then returned.
R3Grid* CreateGrid(R3Mesh* mesh, const RNArray<Point*>* points, double radius, double spacing,
                   const DescriptorOptions& options);

// Adds 1 to the voxels of every face of the mesh, in face order, each vertex rounded to its
// nearest voxel; a point cloud (a mesh without faces) marks the voxel of every point. On several
// threads each takes slabs of z in turn and draws only their voxels, so every voxel receives its
// values in the order of one thread: the same grid.
void RasterizeMesh(R3Grid* grid, const R3Mesh* mesh, int threads);

#endif
