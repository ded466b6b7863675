#include "tool/DescriptorRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

#include "grid/R3Grid.h"
#include "mesh/R3Mesh.h"
#include "spherical/SphericalTransform.h"
#include "tool/Messages.h"
#include "tool/PointScheduler.h"

int CheckRunMesh(const R3Mesh& mesh, const char* name, std::string* message) {
  // Its largest coordinate and, unless it is flat, its extent must be world lengths.
  double magnitude = 0, extent = 0;
  if (mesh.NVertices() > 0) {
    R3Point low = mesh.VertexPosition(mesh.Vertex(0)), high = low;
    for (int i = 1; i < mesh.NVertices(); i++) {
      const R3Point& p = mesh.VertexPosition(mesh.Vertex(i));
      for (int dim = 0; dim < 3; dim++) {
        low[dim] = std::min(low[dim], p[dim]);
        high[dim] = std::max(high[dim], p[dim]);
      }
    }
    for (int dim = 0; dim < 3; dim++) {
      magnitude = std::max({magnitude, std::fabs(low[dim]), std::fabs(high[dim])});
      extent = std::max(extent, high[dim] - low[dim]);
    }
  }
  if (!((magnitude <= kMaxWorldLength) && ((extent == 0) || (extent >= kMinWorldLength)))) {
    *message = Format(
        "Mesh coordinates out of range: %s spans %g with coordinates up to %g (use extents "
        "from %g and coordinates up to %g)\n",
        name, extent, magnitude, kMinWorldLength, kMaxWorldLength);
    return 0;
  }
  // Both area-weighted means divide by the total area.
  double area = 0.0;
  MeshCentroid(&mesh, &area);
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

int RunRadius(const R3Mesh& mesh, const DescriptorOptions& options, const char* name,
              double* radius, std::string* message) {
  *radius = (options.radius > 0) ? options.radius : WorldRadius(&mesh, options.radius_scale);
  if (!(*radius > 0.0) || !std::isfinite(*radius)) {
    *message = Format("Mesh has no extent: %s\n", name);
    return 0;
  }
  return 1;
}

namespace {

// Builds the transform's shared tables and plans on this thread, before the workers hold
// their buffers: the Fourier library ends the process when its planner runs out of memory.
int PrepareTransform(int bandwidth) {
  const size_t n = 2 * (size_t)bandwidth;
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
  if (!sink.Begin(info, error)) return RUN_FAILED;
  if (!PrepareTransform(options.bandwidth)) {
    *error = "Unable to allocate spherical harmonic transform\n";
    return RUN_FAILED;
  }
  const int npoints = points.NEntries();
  const int threads = DescriptorThreads(options.threads, npoints, parameters);
  // A point's progress blocks come before its values reach the sink, which may print its own.
  auto deliver = [&](int index, PointResult& result) {
    if (!result.log.empty()) {
      fputs(result.log.c_str(), stdout);
      fflush(stdout);
    }
    if (result.error) {
      *error = result.error;
      return 0;
    }
    if (result.count <= 0) return 0;
    try {
      return sink.Write(index, result.values.data(), result.count, error);
    } catch (...) {
      *error = CurrentExceptionMessage();
      return 0;
    }
  };
  if (ComputeInOrder(samples, points, parameters, threads, deliver) < npoints) return RUN_FAILED;
  if (!sink.End(error)) return RUN_FAILED;
  return RUN_SUCCEEDED;
}

// Points of the run must lie in the box the grid was built for: elsewhere their balls
// would leave the grid, whose samples there read as the surface.
int CheckPointsInBox(const RNArray<Point*>& points, const R3Box& box, std::string* error) {
  for (int i = 0; i < points.NEntries(); i++) {
    const R3Point& p = points[i]->position;
    bool inside = true;
    for (int dim = 0; dim < 3; dim++) {
      inside = inside && (p[dim] >= box.Min()[dim]) && (p[dim] <= box.Max()[dim]);
    }
    if (!inside) {
      *error = Format("Point %d (%g %g %g) lies outside the box the grid was built for\n", i, p.X(),
                      p.Y(), p.Z());
      return 0;
    }
  }
  return 1;
}

}  // namespace

int ComputeDescriptors(R3Grid& grid, const RNArray<Point*>& points,
                       const DescriptorOptions& options, double radius, DescriptorSink& sink,
                       std::string* error) {
  try {
    DescriptorGrid samples(grid);
    return ComputeOnSamples(samples, points, options, radius, nullptr, sink, error);
  } catch (...) {
    *error = CurrentExceptionMessage();
    return RUN_FAILED;
  }
}

DescriptorRun::DescriptorRun(const DescriptorOptions& options) : options_(options) {}

DescriptorRun::~DescriptorRun() = default;

int DescriptorRun::Prepare(const R3Mesh& mesh, const R3Box& points_box, std::string* error,
                           const char* name) {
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
    const double spacing = radius_ / (double)options_.nshells;
    grid_.reset(
        ComputeDistanceGrid(&mesh, points_box, radius_, spacing, options_, &grid_info_, error));
    if (!grid_) return RUN_FAILED;
    samples_.reset(new DescriptorGrid(*grid_));
    return RUN_SUCCEEDED;
  } catch (...) {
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
  if (!CheckPointsInBox(points, grid_info_.points_box, error)) return RUN_FAILED;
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
  if (status != RUN_SUCCEEDED) return status;
  return run.Compute(points, sink, error);
}
