#ifndef SIGMESH_TOOL_DISTANCEGRID_H
#define SIGMESH_TOOL_DISTANCEGRID_H

#include "foundation/RNBasics.h"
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

// The squared-distance field of the mesh surface, in voxels, on a grid with cubic
// voxels of at least `spacing` that covers every point's ball of `radius` with four
// voxels to spare. Ends the run (status 255) when the grid cannot be placed with these
// lengths around the points or cannot be allocated.
R3Grid* CreateGrid(R3Mesh* mesh, const RNArray<Point*>* points, double radius, double spacing,
                   int max_resolution);

// Adds 1 to the voxels of every face of the mesh, in face order, each vertex rounded to its
// nearest voxel. On several threads each takes slabs of z in turn and draws only their
// voxels, so every voxel receives its values in the order of one thread: the same grid.
void RasterizeMesh(R3Grid* grid, R3Mesh* mesh, int threads);

#endif
