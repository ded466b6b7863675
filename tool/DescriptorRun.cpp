#include "tool/DescriptorRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "spherical/SphericalTransform.h"
#include "tool/Messages.h"
#include "tool/PointCloud.h"
#include "tool/PointScheduler.h"

int ReadRunMesh(R3Mesh* mesh, const char* name, std::string* message) {
  message->clear();
  const int failures = RNFailureCount();
  if (mesh->ReadFile(name)) return 1;
  // Readers report what they cannot open or read and memory they cannot get, but pass
  // over a file they read whole without a triangle (an empty file, say).
  struct stat info;
  const bool reported = (RNFailureCount() != failures) || mesh->AllocationFailed() ||
                        !strrchr(name, '.') || (stat(name, &info) != 0) || !S_ISREG(info.st_mode) ||
                        (access(name, R_OK) != 0);
  if (!reported && (mesh->NFaces() == 0)) *message = Format("Mesh has no faces: %s\n", name);
  return 0;
}

int CheckRunMesh(const R3Mesh& mesh, const char* name, std::string* message) {
  // A cloud's point that is not finite is named before the range would refuse it.
  const bool cloud = IsPointCloud(mesh);
  if (cloud && !CheckCloud(mesh, name, message)) return 0;
  // Its largest coordinate and, unless it is flat, its extent must be world lengths.
  double magnitude = 0, extent = 0;
  const R3Box box = MeshVertexBox(mesh);
  if (!box.IsEmpty()) {
    for (int dim = 0; dim < 3; dim++) {
      magnitude = std::max({magnitude, std::fabs(box.Min()[dim]), std::fabs(box.Max()[dim])});
      extent = std::max(extent, box.Max()[dim] - box.Min()[dim]);
    }
  }
  if (!((magnitude <= kMaxWorldLength) && ((extent == 0) || (extent >= kMinWorldLength)))) {
    *message = Format(
        "Mesh coordinates out of range: %s spans %g with coordinates up to %g (use extents "
        "from %g and coordinates up to %g)\n",
        name, extent, magnitude, kMinWorldLength, kMaxWorldLength);
    return 0;
  }
  // A cloud has no area: its means are those of its points.
  if (cloud) return 1;
  // Both area-weighted means divide by the total area.
  const double area = mesh.PassingArea();
  if (mesh.NFaces() == 0) {
    *message = Format("Mesh has no faces: %s\n", name);
    return 0;
  }
  if (!(area > 0.0) || !std::isfinite(area)) {
    *message = Format("Mesh has no surface area: %s\n", name);
    return 0;
  }
  return 1;
}

// A given radius of 2 with a scale of 1.5 yields 3. With a radius of 0 the scale goes into
// WorldRadius instead, so it is applied once in either case.
int RunRadius(const R3Mesh& mesh, const DescriptorOptions& options, const char* name,
              double* radius, std::string* message) {
  *radius = (options.radius > 0) ? options.radius * options.radius_scale
                                 : WorldRadius(&mesh, options.radius_scale);
  // Two finite positive factors can still have a product of 0 or infinity, so the result is
  // tested, not only the options.
  if (!(*radius > 0.0) || !std::isfinite(*radius)) {
    *message = Format("Mesh has no extent: %s\n", name);
    return 0;
  }
  return 1;
}

// Points of the run must lie in the box the grid was built for: elsewhere their balls
// would leave the grid, whose samples there read as the surface.
int CheckPointsInGrid(const RNArray<Point*>& points, const R3Box& box, bool mesh_grid,
                      std::string* error) {
  int first = 0;
  const int count = CountPointsOutside(points, box, &first);
  // The index in first is read only past this return, when at least one point lies outside.
  if (count == 0) return 1;
  const R3Point& p = points[first]->position;
  if (mesh_grid) {
    *error = Format(
        "%d of %d points lie farther than the radius from the mesh's bounding box, outside the "
        "grid of -mesh_grid; the first is point %d (%g %g %g)\n",
        count, points.NEntries(), first, p.X(), p.Y(), p.Z());
  } else {
    *error = Format("Point %d (%g %g %g) lies outside the box the grid was built for\n", first,
                    p.X(), p.Y(), p.Z());
  }
  return 0;
}

int CheckRunPoints(const R3Mesh& mesh, const RNArray<Point*>& points, double radius,
                   const DescriptorOptions& options, const char* points_name, std::string* warning,
                   std::string* error) {
  // Cleared at once so that every return leaves either this call's warning or none; *error is
  // written only on refusal.
  warning->clear();
  const R3Box box = MeshVertexBox(mesh);
  const int npoints = points.NEntries();
  if (box.IsEmpty() || (npoints == 0)) return 1;
  // Coordinates a million mesh sizes away are no points of this mesh: most likely the file
  // holds something else, or another byte order.
  if (points_name) {
    // A mesh with a diagonal of 2 gets a margin of 2,000,000 on each side.
    const double far = 1e6 * R3Distance(box.Min(), box.Max());
    const R3Vector margin(far, far, far);
    const int absurd =
        CountPointsOutside(points, R3Box(box.Min() - margin, box.Max() + margin), nullptr);
    // Refusal takes more than half of the points: with 10 points, 5 far ones pass and 6 do not. A
    // few stray points therefore do not condemn a file.
    if (2 * absurd > npoints) {
      *error = Format(
          "Points file %s is no points file of this mesh: %d of its %d points lie beyond 1e6 "
          "times the mesh's size (points files are binary, six little-endian floats per "
          "point)\n",
          points_name, absurd, npoints);
      return 0;
    }
  }
  // With -mesh_grid such points are refused when the run computes them.
  if (options.mesh_grid) return 1;
  // A ball around a point outside the widened box cannot reach the mesh's box. The converse does
  // not hold: near a corner of the widened box a ball may miss the mesh and go uncounted.
  const R3Vector r(radius, radius, radius);
  int first = 0;
  const int outside = CountPointsOutside(points, R3Box(box.Min() - r, box.Max() + r), &first);
  if (outside > 0) {
    const R3Point& p = points[first]->position;
    *warning = Format(
        "%d of %d points lie farther than the radius %g from the mesh's bounding box: their "
        "balls hold none of the surface (the first is point %d, %g %g %g)\n",
        outside, npoints, radius, first, p.X(), p.Y(), p.Z());
  }
  return 1;
}

namespace {

// Builds the transform's shared tables and plans on this thread, before the workers hold
// their buffers: the Fourier library ends the process when its planner runs out of memory.
int PrepareTransform(int bandwidth) {
  const size_t n = 2 * (size_t)bandwidth;
  // The samples are zeroed so the trial transform reads defined values; its coefficients are
  // thrown away, as only the tables it leaves behind matter.
  std::unique_ptr<double[]> samples(new (std::nothrow) double[n * n]());
  std::unique_ptr<double[]> coefficients(new (std::nothrow) double[n * bandwidth]);
  if (!samples || !coefficients) return 0;
  return R2ForwardSphericalHarmonicTransform(samples.get(), coefficients.get(), (int)n) != 0;
}

// The points on a grid whose samples are ready, into the sink.
int ComputeOnSamples(const DescriptorGrid& samples, const RNArray<Point*>& points,
                     const DescriptorOptions& options, double radius, const GridInfo* grid,
                     DescriptorSink& sink, std::string* error) {
  error->clear();
  const DescriptorParameters parameters = DescriptorParametersFor(options, radius);
  RunInfo info;
  info.options = &options;
  info.points = &points;
  info.radius = radius;
  info.nvalues = DescriptorLength(parameters);
  info.grid = grid;
  // The sink can refuse here before any transform tables are built. Once Begin has succeeded, a
  // later failure returns without calling End.
  if (!sink.Begin(info, error)) return RUN_FAILED;
  if (!PrepareTransform(options.bandwidth)) {
    *error = "Unable to allocate spherical harmonic transform\n";
    return RUN_FAILED;
  }
  const int npoints = points.NEntries();
  const int threads = DescriptorThreads(options.threads, npoints, parameters);
  // A point's progress blocks come before its values reach the sink, which may print its own.
  auto deliver = [&](int index, PointResult& result) {
    // Printed before the error is looked at, so a point that fails still shows the progress it
    // made.
    if (!result.log.empty()) {
      fputs(result.log.c_str(), stdout);
      fflush(stdout);
    }
    if (result.error) {
      *error = result.error;
      return 0;
    }
    if (result.count <= 0) return 0;
    // An exception from the sink is stopped here and becomes a 0 with a message, so it does not
    // unwind through ComputeInOrder.
    try {
      return sink.Write(index, result.values.data(), result.count, error);
    } catch (...) {
      *error = CurrentExceptionMessage();
      return 0;
    }
  };
  // A count short of npoints means that a delivery ended the run, with the reason already in
  // *error. With no points nothing falls short and End is still called.
  if (ComputeInOrder(samples, points, parameters, threads, deliver) < npoints) return RUN_FAILED;
  if (!sink.End(error)) return RUN_FAILED;
  return RUN_SUCCEEDED;
}

}  // namespace

int ComputeDescriptors(R3Grid& grid, const RNArray<Point*>& points,
                       const DescriptorOptions& options, double radius, DescriptorSink& sink,
                       std::string* error) {
  try {
    // Lives for this call only, so its destructor runs on every way out, exceptions included. The
    // options and the points' positions are not checked on this path, and the sink sees a null
    // grid.
    DescriptorGrid samples(grid);
    return ComputeOnSamples(samples, points, options, radius, nullptr, sink, error);
  } catch (...) {
    *error = CurrentExceptionMessage();
    return RUN_FAILED;
  }
}

DescriptorRun::DescriptorRun(const DescriptorOptions& options) : options_(options) {}

// Defined here, where R3Grid is a complete type, because the header only declares it and
// unique_ptr needs the full type to delete it. Members die in reverse order, so samples_ goes
// before the grid_ it was made from.
DescriptorRun::~DescriptorRun() = default;

int DescriptorRun::Prepare(const R3Mesh& mesh, const R3Box& points_box, std::string* error,
                           const char* name) {
  // Dropped first, samples before grid, so that a Prepare that fails leaves nothing of an earlier
  // one for Compute to use.
  samples_.reset();
  grid_.reset();
  error->clear();
  try {
    if (!CheckDescriptorOptions(options_, error)) return RUN_INVALID_OPTIONS;
    if (!CheckRunMesh(mesh, name, error)) return RUN_FAILED;
    if (!RunRadius(mesh, options_, name, &radius_, error)) return RUN_FAILED;
    if (points_box.IsEmpty()) {
      *error = "No points to describe\n";
      return RUN_FAILED;
    }
    // With -mesh_grid the box follows from the mesh and the radius, so an empty point list is
    // passed.
    const RNArray<Point*> none;
    const R3Box box = options_.mesh_grid ? RunPointsBox(mesh, none, radius_, options_) : points_box;
    // The option check has ensured at least 2 shells, so this never divides by 0. A radius of 2
    // with 32 shells gives a spacing of 0.0625.
    const double spacing = radius_ / (double)options_.nshells;
    grid_.reset(ComputeDistanceGrid(&mesh, box, radius_, spacing, options_, &grid_info_, error));
    if (!grid_) return RUN_FAILED;
    samples_.reset(new DescriptorGrid(*grid_));
    return RUN_SUCCEEDED;
  } catch (...) {
    // The grid may exist already when packing its samples throws; both are released so that
    // Compute refuses to run.
    samples_.reset();
    grid_.reset();
    *error = CurrentExceptionMessage();
    return RUN_FAILED;
  }
}

int DescriptorRun::Compute(const RNArray<Point*>& points, DescriptorSink& sink,
                           std::string* error) const {
  error->clear();
  if (!samples_) {
    *error = "The run has no distance grid: it was not prepared\n";
    return RUN_FAILED;
  }
  if (!CheckPointsInGrid(points, grid_info_.points_box, options_.mesh_grid, error)) {
    return RUN_FAILED;
  }
  try {
    return ComputeOnSamples(*samples_, points, options_, radius_, &grid_info_, sink, error);
  } catch (...) {
    *error = CurrentExceptionMessage();
    return RUN_FAILED;
  }
}

int ComputeDescriptors(const R3Mesh& mesh, const RNArray<Point*>& points,
                       const DescriptorOptions& options, DescriptorSink& sink, std::string* error) {
  DescriptorRun run(options);
  int status = run.Prepare(mesh, PointsBox(points), error);
  // Passed on unchanged so the caller can tell RUN_INVALID_OPTIONS from RUN_FAILED.
  if (status != RUN_SUCCEEDED) return status;
  return run.Compute(points, sink, error);
}
