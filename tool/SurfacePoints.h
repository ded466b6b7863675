// Query points made from a mesh: samples drawn uniformly by area from its surface, or
// its vertices, each with a normal; and the records of a points file.
#ifndef SIGMESH_TOOL_SURFACEPOINTS_H
#define SIGMESH_TOOL_SURFACEPOINTS_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "tool/Points.h"

class R3Mesh;

// Draws points one at a time, independently and uniformly by area from the faces of a
// mesh, each with the unit normal of its face. The same seed gives the same points on
// every platform (the generator and the conversions are fully specified). The mesh must
// outlive the sampler and keep its faces.
class SurfaceSampler {
 public:
  SurfaceSampler(const R3Mesh& mesh, uint64_t seed);

  // Total area of the faces; points can be drawn only when it is positive and finite.
  double Area() const { return cumulative_.empty() ? 0.0 : cumulative_.back(); }
  int CanSample() const;

  // The next point. Only when CanSample().
  Point Next();

 private:
  // A uniform double in [0, 1) from the top 53 bits of one draw.
  double Uniform() { return (double)(random_() >> 11) * 0x1.0p-53; }

  const R3Mesh& mesh_;
  std::vector<double> cumulative_;  // running sums of the face areas, in face order
  int last_face_ = -1;              // the last face of positive area
  std::mt19937_64 random_;
};

// Vertex k with its normal: the normalized sum of the unit normals of its faces (zero for a
// vertex without faces), or the normal the mesh file gave it.
Point VertexPoint(const R3Mesh& mesh, int k);

// Writes a points file of `count` records, record k made by point(k), as the process's output
// (OutputFile.h, opened here if it is not open yet): it takes the place of the previous file
// only when every record is written, so a failed write leaves no shorter file that would read
// as valid. Returns 1, or 0 after printing why.
int WritePointsFile(const char* path, int count, const std::function<Point(int)>& point);

// Appends one record of a points file: position and normal as six binary32 values in the
// machine's byte order. Returns 1, or 0 when the write fails.
int WritePointRecord(FILE* fp, const Point& point);

#endif
