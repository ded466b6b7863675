#ifndef SIGMESH_TOOL_POINTS_H
#define SIGMESH_TOOL_POINTS_H

#include "foundation/RNBasics.h"
#include "geometry/R3Shapes.h"

class R3Mesh;

// One query point: the centre of a descriptor, and the normal carried into the SHD header.
struct Point {
  R3Point position;
  R3Vector normal;
};

// Reads a headerless file of records of six binary32 values (position, then normal);
// an incomplete last record is ignored. Returns the new array, or null after printing
// the reason (an unreadable file, a read error, no points, a point that is not finite).
RNArray<Point*>* ReadPoints(const char* filename);

// Deletes the points of the array and the array.
void DeletePoints(RNArray<Point*>* points);

// The one point of a run without a points file: at `center` when given, otherwise at
// the mesh's area-weighted centroid; its normal is zero. Null if it cannot be created.
RNArray<Point*>* DefaultPoints(R3Mesh* mesh, const R3Point* center);

// Area-weighted centroid of the mesh's faces and their total area, summed in face order.
R3Point MeshCentroid(R3Mesh* mesh, double* total_area);

// 2.5 times the area-weighted mean distance of the face centroids from the mesh
// centroid, times scale.
double WorldRadius(R3Mesh* mesh, double scale);

#endif
