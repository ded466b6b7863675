#include "tool/PointScheduler.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "tool/Memory.h"

int ThreadCount(int requested) {
  if (requested > 0) return requested;
  cpu_set_t set;
  int cores = (sched_getaffinity(0, sizeof(set), &set) == 0)
                  ? CPU_COUNT(&set)
                  : (int)std::thread::hardware_concurrency();
  return std::max(1, std::min(cores, kMaxThreads));
}

// Each thread holds a spherical grid, its coefficients and a few descriptors at a time;
// large bandwidths get as many threads as the memory left to the process holds, at
// least one (the options were refused if not even one fits).
static int MaxThreadsForMemory(const DescriptorParameters& parameters) {
  double fit = MemoryBudget() / DescriptorThreadBytes(parameters);
  return (int)std::max(1.0, std::min((double)kMaxThreads, fit));
}

int DescriptorThreads(int requested, int npoints, const DescriptorParameters& parameters) {
  int threads = ThreadCount(requested);
  if ((requested == 0) && (threads > 2)) threads--;
  return std::max(1, std::min({threads, npoints, MaxThreadsForMemory(parameters)}));
}

namespace {

void ComputePoint(DescriptorComputer& computer, const Point& point, int length,
                  PointResult& result) {
  try {
    result.values.resize(length > 0 ? length : 0);
    result.count =
        computer.Compute(point.position, result.values.data(), &result.log, &result.error);
  } catch (const std::bad_alloc&) {
    result.error = "Unable to allocate descriptor values\n";
    result.count = -1;
  }
}

// The points on worker threads, handed on in point order. Runs on as many of the threads
// as can be started and can allocate their buffers; returns the number of points handed
// on, which is short of all of them when no thread could run or when `deliver` stopped
// the run (*stopped is then set).
int ComputeOnThreads(const DescriptorGrid& grid, const RNArray<Point*>& points,
                     const DescriptorParameters& parameters, int threads,
                     const PointDelivery& deliver, int window, bool* stopped) {
  const int npoints = points.NEntries();
  std::vector<PointResult> slots(window);
  std::mutex mutex;
  std::condition_variable changed;
  int next_to_write = 0;
  int working = 0;    // started threads that have not given up
  bool stop = false;  // the delivery refused a point: the threads take no more
  std::atomic<int> next_to_compute{0};

  const int length = DescriptorLength(parameters);
  auto worker = [&]() {
    // A thread without its buffers gives up before it takes a point: the others go on.
    std::unique_ptr<DescriptorComputer> computer;
    try {
      computer.reset(new DescriptorComputer(grid, parameters));
      if (!computer->Allocate()) computer.reset();
    } catch (const std::bad_alloc&) {
      computer.reset();
    }
    while (computer) {
      int i = next_to_compute.fetch_add(1);
      if (i >= npoints) break;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stop || (i < next_to_write + window); });
        if (stop) break;
      }
      PointResult& slot = slots[i % window];
      ComputePoint(*computer, *points[i], length, slot);
      {
        std::lock_guard<std::mutex> lock(mutex);
        slot.done = true;
      }
      changed.notify_all();
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      working--;
    }
    changed.notify_all();
  };

  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (int t = 0; t < threads; t++) {
    try {
      {
        std::lock_guard<std::mutex> lock(mutex);
        working++;
      }
      workers.emplace_back(worker);
    } catch (const std::exception&) {
      // The system has no more threads for the run: it goes on with those it has.
      std::lock_guard<std::mutex> lock(mutex);
      working--;
      break;
    }
  }
  // Points are taken in order and every point taken is finished, so once no thread works,
  // no later point has been taken either.
  int written = 0;
  for (; written < npoints; written++) {
    PointResult& slot = slots[written % window];
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return slot.done || (working == 0); });
      if (!slot.done) break;
    }
    const int delivered = deliver(written, slot);
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot = PointResult();
      next_to_write = written + 1;
      if (!delivered) stop = true;
    }
    changed.notify_all();
    if (!delivered) {
      *stopped = true;
      break;
    }
  }
  for (std::thread& t : workers) t.join();
  return written;
}

}  // namespace

int ComputeInOrder(const DescriptorGrid& grid, const RNArray<Point*>& points,
                   const DescriptorParameters& parameters, int threads,
                   const PointDelivery& deliver, int window) {
  const int npoints = points.NEntries();
  if (window <= 0) window = ReorderWindow(parameters, threads, npoints);
  bool stopped = false;
  int done = (threads <= 1)
                 ? 0
                 : ComputeOnThreads(grid, points, parameters, threads, deliver, window, &stopped);
  if (stopped) return done;
  // Points that no worker thread could take are computed here.
  if (done < npoints) {
    DescriptorComputer computer(grid, parameters);
    const int length = DescriptorLength(parameters);
    for (; done < npoints; done++) {
      PointResult result;
      ComputePoint(computer, *points[done], length, result);
      if (!deliver(done, result)) break;
    }
  }
  return done;
}
