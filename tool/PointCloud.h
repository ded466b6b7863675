// Point clouds: scans that have points and no faces. A cloud is held as a mesh with vertices
// and no faces, so that the run, its checks and the grid take it where they take a mesh; the
// points seed the distance grid where triangles would.
#ifndef SIGMESH_TOOL_POINTCLOUD_H
#define SIGMESH_TOOL_POINTCLOUD_H

#include <cstddef>
#include <string>

#include "geometry/R3Shapes.h"

class R3Mesh;

// Whether the mesh is a point cloud: vertices and no faces.
bool IsPointCloud(const R3Mesh& mesh);

// Whether the file name is that of a text cloud (.xyz or .pts, in any letter case). Points
// files given with -points are binary records whatever their name; a file named here is
// always read as text, and refused when it is not.
bool IsTextCloudName(const char* filename);

// Reads a text cloud: one point per line, "x y z" or "x y z nx ny nz" (the same number of
// values on every line), blank lines and lines starting with '#' skipped, and an optional
// first line that holds only the number of points. The points become vertices of the empty
// mesh, with their normals when the file gives them. Returns 1, or 0 with the message in
// *error (naming `name` and, where one is at fault, the line) and the mesh left empty.
int ReadTextCloud(const char* data, size_t size, const char* name, R3Mesh* mesh,
                  std::string* error);

// ReadTextCloud on the contents of a regular file.
int ReadTextCloudFile(const char* filename, R3Mesh* mesh, std::string* error);

// Reads what a run describes into the empty mesh: a text cloud by its name, otherwise a mesh
// file by its extension (R3Mesh::ReadFile), which is a point cloud when an OFF, PLY or OBJ
// file declares vertices and no faces and every declared vertex was read. Returns 1 for a
// mesh or a cloud; 0 with the message in *error ("Mesh has no faces: <name>" for a mesh
// file without a triangle), or with *error empty when the reader has reported its reason.
int ReadRunInput(const char* filename, R3Mesh* mesh, std::string* error);

// The mean of the cloud's points, summed in vertex order.
R3Point CloudCentroid(const R3Mesh& mesh);

// The mean distance of the cloud's points from CloudCentroid.
double CloudAverageRadius(const R3Mesh& mesh);

// Refuses, with the message in *error, a cloud a run cannot describe: a point that is not
// finite (the first named) or all points in one place.
int CheckCloud(const R3Mesh& mesh, const char* name, std::string* error);

#endif
