// The points of a run over threads: how many threads a run may use, and the computation
// of every point on them with the results handed on in point order.
#ifndef SIGMESH_TOOL_POINTSCHEDULER_H
#define SIGMESH_TOOL_POINTSCHEDULER_H

#include <functional>
#include <string>
#include <vector>

#include "foundation/RNBasics.h"
#include "tool/Descriptors.h"
#include "tool/Points.h"

// Threads for a requested count: the count itself, or for 0 every core the process may
// use, at most kMaxThreads.
int ThreadCount(int requested);

// Threads that compute the descriptors of npoints points: ThreadCount, less one core left
// to the caller's thread when the cores are taken by default (a worker that shares its
// core with the thread that hands the results on stalls the points behind it), at most one
// per point and as many as the memory left to the process holds; at least one.
int DescriptorThreads(int requested, int npoints, const DescriptorParameters& parameters);

// The outcome of one point's computation, kept until it is handed on in point order.
struct PointResult {
  std::vector<float> values;    // the point's values, count of them valid
  std::string log;              // its progress blocks, with print_debug
  const char* error = nullptr;  // why it could not be computed (count is then -1)
  int count = 0;
  bool done = false;
};

// Receives point `index`'s result on the calling thread; returns 0 to stop the run.
typedef std::function<int(int index, PointResult& result)> PointDelivery;

// Computes every point's descriptor on `threads` threads and hands the results to
// `deliver` in point order, on the calling thread. At most a few points per thread wait to
// be handed on, so memory does not grow with the point count. Threads that the system
// cannot start or that cannot allocate their buffers leave their points to the others,
// and to the calling thread when none runs. Returns the number of points handed on, which
// is short of all of them only when `deliver` stopped the run; every thread has ended.
// `window`, when positive, sets how many points may wait instead of ReorderWindow: a
// narrow one makes the threads wait on the delivery at almost every point, which tests use.
int ComputeInOrder(const DescriptorGrid& grid, const RNArray<Point*>& points,
                   const DescriptorParameters& parameters, int threads,
                   const PointDelivery& deliver, int window = 0);

#endif
