// The descriptor run as a library: everything as arguments, each point's values handed to a
// sink in point order, a status for the result. Nothing is printed but the progress blocks
// the options ask for (-v, -debug), and nothing ends the process: the program, the Python
// module and batch workers call the same run.
#ifndef SIGMESH_TOOL_DESCRIPTORRUN_H
#define SIGMESH_TOOL_DESCRIPTORRUN_H

#include <memory>
#include <string>

#include "foundation/RNBasics.h"
#include "tool/DescriptorOptions.h"
#include "tool/Descriptors.h"
#include "tool/DistanceGrid.h"
#include "tool/Points.h"

class R3Grid;
class R3Mesh;

// The result of a run, which the program takes as its exit status.
enum RunStatus : int {
  RUN_SUCCEEDED = 0,
  RUN_INVALID_OPTIONS = 1,  // refused before any work (CheckDescriptorOptions)
  RUN_FAILED = 255,         // anything else: the message says what
};

// What a run tells its sink before the first point; it and what it points to are valid
// until the run returns.
struct RunInfo {
  const DescriptorOptions* options = nullptr;
  const RNArray<Point*>* points = nullptr;  // the points computed, in the order delivered
  double radius = 0.0;                      // world radius of every ball
  int nvalues = 0;                          // values of every point (N)
  int threads = 0;                          // threads that compute
  const GridInfo* grid = nullptr;           // the distance grid; null when the caller made it
};

// Receives a run's values. Each call returns 1 to go on, or 0 with the reason in *error
// (a line of its own; empty when it has been reported already) to end the run, which then
// returns RUN_FAILED with that message. Calls come from the thread that started the run.
class DescriptorSink {
 public:
  virtual ~DescriptorSink() = default;
  // Before the first point.
  virtual int Begin(const RunInfo&, std::string*) { return 1; }
  // The `count` values of point `index` (its position among the run's points), in point
  // order; the values are valid during the call only.
  virtual int Write(int index, const float* values, int count, std::string* error) = 0;
  // After the last point; 0 fails the run after all.
  virtual int End(std::string*) { return 1; }
};

// Reads the mesh file `name` into mesh, as ReadFile does. 0 on failure, with *message
// "Mesh has no faces: <name>\n" when the reader met a readable file without a triangle and
// said nothing, and empty when the reader has reported the reason itself.
int ReadRunMesh(R3Mesh* mesh, const char* name, std::string* message);

// Refuses, with the message in *message, a mesh a run cannot compute with: coordinates
// beyond the world lengths, no faces, no surface area; or a point cloud (PointCloud.h) with a
// point that is not finite or no extent. `name` names it in the message.
int CheckRunMesh(const R3Mesh& mesh, const char* name, std::string* message);

// The world radius of a run on the mesh into *radius: options.radius when it is given,
// else 2.5 times the area-weighted mean distance of the face centroids from the mesh's
// area-weighted centroid (R3Mesh::AverageRadius), for a point cloud 2.5 times the mean
// distance of its points from their mean; either times options.radius_scale. Returns 0 with
// the message in *message when that is no positive length.
int RunRadius(const R3Mesh& mesh, const DescriptorOptions& options, const char* name,
              double* radius, std::string* message);

// Refuses, with the message in *error, points outside box, the points box of a grid
// (GridInfo): their balls would leave the grid, whose samples there read as the surface.
int CheckPointsInGrid(const RNArray<Point*>& points, const R3Box& box, bool mesh_grid,
                      std::string* error);

// Checks a run's points against the mesh, the radius taken: refuses, with the message in
// *error, a points file (named points_name; null for points given otherwise) most of whose
// points lie beyond 1e6 times the mesh's size from its bounding box, as a file of other
// data would. Without options.mesh_grid, puts in *warning (else empty) how many points lie
// farther than the radius from the mesh's bounding box, whose balls miss the mesh.
int CheckRunPoints(const R3Mesh& mesh, const RNArray<Point*>& points, double radius,
                   const DescriptorOptions& options, const char* points_name, std::string* warning,
                   std::string* error);

// The descriptors of points on a distance grid made by ComputeDistanceGrid for balls of
// `radius` around them, delivered to sink in point order (with options.debug each point's
// progress blocks are printed before its values are delivered). The grid's samples are
// packed during the call (R3GridSamples) and restored after it: nothing else may use the
// grid meanwhile. Returns a RunStatus, the message of a failure in *error.
int ComputeDescriptors(R3Grid& grid, const RNArray<Point*>& points,
                       const DescriptorOptions& options, double radius, DescriptorSink& sink,
                       std::string* error);

// A run in two steps, for point sets computed in parts: one distance grid, built for the
// box of the whole set, and any number of parts computed on it, alone or at once from
// several threads, with the values each would have in the whole run.
class DescriptorRun {
 public:
  explicit DescriptorRun(const DescriptorOptions& options);
  ~DescriptorRun();
  DescriptorRun(const DescriptorRun&) = delete;
  DescriptorRun& operator=(const DescriptorRun&) = delete;

  // Checks the options and the mesh (named `name` in messages), takes the world radius and
  // builds the distance grid for the balls around every point of points_box, the box of
  // the whole point set (PointsBox); with options.mesh_grid the grid serves the mesh's box
  // widened by the radius instead (RunPointsBox), and points_box need only be non-empty. Returns a
  // RunStatus, the message in *error.
  int Prepare(const R3Mesh& mesh, const R3Box& points_box, std::string* error,
              const char* name = "mesh");

  // Computes points that lie in the prepared points box into sink, in point order. Returns
  // a RunStatus, the message in *error; RUN_FAILED before Prepare succeeded.
  int Compute(const RNArray<Point*>& points, DescriptorSink& sink, std::string* error) const;

  const DescriptorOptions& Options() const { return options_; }
  // After Prepare: the world radius and the grid's placement.
  double Radius() const { return radius_; }
  const GridInfo& Grid() const { return grid_info_; }

 private:
  DescriptorOptions options_;
  double radius_ = 0.0;
  GridInfo grid_info_;
  std::unique_ptr<R3Grid> grid_;
  std::unique_ptr<DescriptorGrid> samples_;  // the grid's samples, packed while it lives
};

// The whole run in one call: DescriptorRun::Prepare on the box of the points, then Compute.
int ComputeDescriptors(const R3Mesh& mesh, const RNArray<Point*>& points,
                       const DescriptorOptions& options, DescriptorSink& sink, std::string* error);

#endif
