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

// Refuses, with a message, a points file that is neither a regular file nor a pipe (a
// device may never end) or whose points cannot all be held in memory. Sets *records to
// the number of whole records of a regular file, -1 for a pipe. Returns 1 when it can
// be read.
int CheckPointsFile(const char* filename, long long* records);

// Reads a headerless file of records of six binary32 values (position, then normal);
// an incomplete last record is ignored with a warning. Returns the new array, or null
// after printing the reason (a file that CheckPointsFile refuses, a read error, no
// points, a point that is not finite, memory that runs out).
RNArray<Point*>* ReadPoints(const char* filename);

// Deletes the points of the array and the array.
void DeletePoints(RNArray<Point*>* points);

// The one point of a run without a points file: at `center` when given, otherwise at
// the mesh's area-weighted centroid (a point cloud's mean point); its normal is zero. Null if it
// cannot be created.
RNArray<Point*>* DefaultPoints(const R3Mesh* mesh, const R3Point* center);

// Area-weighted centroid of the mesh's faces and their total area, summed in face order.
R3Point MeshCentroid(const R3Mesh* mesh, double* total_area);

// 2.5 times the area-weighted mean distance of the face centroids from the mesh
// centroid (for a point cloud, of its points from their mean), times scale.
double WorldRadius(const R3Mesh* mesh, double scale);

#endif
