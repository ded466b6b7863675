#ifndef SIGMESH_TOOL_DISTANCEGRID_H
#define SIGMESH_TOOL_DISTANCEGRID_H

#include "foundation/RNBasics.h"
#include "tool/Points.h"

class R3Mesh;
class R3Grid;

// The squared-distance field of the mesh surface, in voxels, on a grid with cubic
// voxels of at least `spacing` that covers every point's ball of `radius` with four
// voxels to spare. Ends the run (status 255) when the grid cannot be allocated.
R3Grid* CreateGrid(R3Mesh* mesh, const RNArray<Point*>* points, double radius, double spacing,
                   int max_resolution);

#endif
