// Query points made from a mesh: samples drawn uniformly by area from its surface, or
// its vertices, each with a normal; and the records of a points file.
#ifndef SIGMESH_TOOL_SURFACEPOINTS_H
#define SIGMESH_TOOL_SURFACEPOINTS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "tool/Points.h"

class R3Mesh;
class R3MeshFace;

// Draws points one at a time, independently and uniformly by area from the faces of a
// mesh, each with the unit normal of its face. The same seed gives the same points on
// every platform (the generator and the conversions are fully specified). The mesh must
// outlive the sampler and keep its faces.
class SurfaceSampler {
 public:
  SurfaceSampler(const R3Mesh& mesh, uint64_t seed);

  // Total area of the faces; points can be drawn only when it is positive and finite.
  double Area() const { return cumulative_.empty() ? 0.0 : cumulative_.back().sum; }
  int CanSample() const;

  // The next point. Only when CanSample().
  Point Next() {
    if (batch_next_ == batch_.size()) DrawBatch();
    return batch_[batch_next_++];
  }

 private:
  // Draws the next points ahead, in stages that each read one level of the mesh for all of
  // them (faces, then their corners), so that the memory reads of different points overlap;
  // the draws are those of the points one at a time.
  void DrawBatch();

  // A uniform double in [0, 1) from the top 53 bits of one draw.
  double Uniform() { return (double)(random_() >> 11) * 0x1.0p-53; }

  // The first face whose running sum exceeds the target (its index), as a binary search over
  // all faces would find it, searched only among the faces of the target's bucket b.
  int FaceAt(double target, size_t b) const;
  // The bucket of a sum: its share of the total area scaled to the bucket count, clamped to
  // the last bucket; it never decreases as the sum grows.
  size_t BucketOf(double sum) const {
    return std::min((size_t)(sum * bucket_scale_), bucket_first_.size() - 2);
  }

  const R3Mesh& mesh_;
  // The running sums of the face areas, in face order, each beside its face: the search
  // that finds the sum finds the face in the same cache line.
  struct FaceSum {
    double sum;
    const R3MeshFace* face;
  };
  std::vector<FaceSum> cumulative_;
  int last_face_ = -1;  // the last face of positive area
  // bucket_first_[b]: the first face whose running sum falls in bucket b or later, so that
  // the face of a target of bucket b lies in [bucket_first_[b], bucket_first_[b + 1]].
  std::vector<int> bucket_first_;
  double bucket_scale_ = 0;
  std::mt19937_64 random_;
  std::vector<Point> batch_;  // points drawn ahead, handed out from batch_next_ on
  size_t batch_next_ = 0;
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
