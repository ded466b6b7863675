#include "tool/ShdFile.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "grid/R3Grid.h"
#include "spherical/SphericalTransform.h"
#include "tool/Descriptors.h"
#include "tool/Memory.h"
#include "tool/OutputFile.h"
#include "tool/Settings.h"

namespace {

// Each thread holds a spherical grid, its coefficients and a few descriptors at a time;
// large bandwidths get as many threads as the memory left to the process holds, at
// least one (the command line was refused if not even one fits).
int MaxThreadsForMemory(const DescriptorParameters& parameters) {
  double fit = MemoryBudget() / DescriptorThreadBytes(parameters);
  return (int)std::max(1.0, std::min((double)kMaxThreads, fit));
}

// The outcome of one point's computation, kept until it is written in point order.
struct PointResult {
  std::vector<float> values;
  std::string log;
  const char* error = nullptr;
  int count = 0;
  bool done = false;
};

// The open SHD file. Every write is checked; a record that cannot be written whole is cut
// off again, so the file ends with the last complete record.
class ShdWriter {
 public:
  explicit ShdWriter(FILE* fp) : fp_(fp) {}

  int Write(const void* data, size_t size) { return fwrite(data, 1, size, fp_) == size; }
  int Flush() { return fflush(fp_) == 0; }
  // The header or one more record is complete.
  void MarkComplete(long size, int records) {
    complete_ += size;
    records_ += records;
    MarkOutputComplete(complete_, records_);
  }

  // Drops a partly written record and ends the run.
  [[noreturn]] void Fail(const char* format) {
    fprintf(stderr, format, shd_name);
    fflush(fp_);
    if (ftruncate(fileno(fp_), complete_) != 0) {
      // The file keeps the partial record; the message already says what failed.
    }
    ExitRun(255);
  }

 private:
  FILE* fp_;
  long complete_ = 0;
  int records_ = 0;
};

int WriteHeader(ShdWriter& file, const RNArray<Point*>* points, int nshells, int bandwidth,
                double radius, double sigma) {
  unsigned int magic = SHD_MAGIC;
  if (!file.Write(&magic, 4)) return 0;
  int npoints = points->NEntries();
  unsigned char reserved[32] = {0};
  int ok = file.Write(&npoints, 4) && file.Write(&descriptor_type, 4) && file.Write(&radius, 8) &&
           file.Write(&world_radius_scale, 8) && file.Write(&nshells, 4) &&
           file.Write(&bandwidth, 4) && file.Write(&sigma, 8) && file.Write(reserved, 32);
  for (int i = 0; ok && (i < npoints); i++) {
    const Point* point = (*points)[i];
    float record[6] = {(float)point->position.X(), (float)point->position.Y(),
                       (float)point->position.Z(), (float)point->normal.X(),
                       (float)point->normal.Y(),   (float)point->normal.Z()};
    ok = file.Write(record, sizeof(record));
  }
  if (!ok || !file.Flush()) return 0;
  file.MarkComplete(76 + 24L * npoints, 0);
  return 1;
}

// One updating line on a terminal: points done, rate and time left. Off with the
// per-point blocks, which would break it up.
class ProgressLine {
 public:
  explicit ProgressLine(int total)
      : total_(total), enabled_(isatty(STDERR_FILENO) && !print_debug) {
    timer_.Start();
  }

  void Update(int done) {
    if (!enabled_) return;
    double elapsed = timer_.Elapsed();
    if ((done < total_) && (elapsed - last_ < 0.25)) return;
    last_ = elapsed;
    double rate = (elapsed > 0) ? done / elapsed : 0.0;
    double left = (rate > 0) ? (total_ - done) / rate : 0.0;
    fprintf(stderr, "\r%d/%d points, %.0f per second, %.0f seconds left\033[K", done, total_, rate,
            left);
    fflush(stderr);
  }

  void Finish() {
    if (!enabled_) return;
    fprintf(stderr, "\r\033[K");
    fflush(stderr);
  }

 private:
  int total_;
  int enabled_;
  RNTime timer_;
  double last_ = -1.0;
};

// Writes one computed point: its progress blocks, its record and its own progress block.
void WritePoint(ShdWriter& file, PointResult& result) {
  if (!result.log.empty()) {
    fputs(result.log.c_str(), stdout);
    fflush(stdout);
  }
  if (result.error) {
    fputs(result.error, stderr);
    ExitRun(255);
  }
  int n = result.count;
  if (n <= 0) ExitRun(255);
  RNTime timer;
  timer.Start();
  if (!file.Write(&n, 4)) file.Fail("Unable to write number of values to SHD file %s\n");
  if (!file.Write(result.values.data(), 4 * (size_t)n) || !file.Flush()) {
    file.Fail("Unable to write values to SHD file %s\n");
  }
  file.MarkComplete(4 + 4L * n, 1);
  if (print_debug) {
    printf("Wrote spherical harmonic descriptor ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  # Bytes = %d\n", 4 * n + 4);
    fflush(stdout);
  }
}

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

// Computes the points on worker threads and hands them to `write` in point order. At most
// a few points per thread wait to be written, so memory does not grow with the point count.
// Runs on as many of the threads as can be started and can allocate their buffers; returns
// the number of points written, which is short of all of them only when no thread could.
template <typename Write>
int ComputeInOrder(const DescriptorGrid& grid, const RNArray<Point*>* points,
                   const DescriptorParameters& parameters, int threads, Write write) {
  const int npoints = points->NEntries();
  const int window = 4 * threads;
  std::vector<PointResult> slots(window);
  std::mutex mutex;
  std::condition_variable changed;
  int next_to_write = 0;
  int working = 0;  // started threads that have not given up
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
        changed.wait(lock, [&] { return i < next_to_write + window; });
      }
      PointResult& slot = slots[i % window];
      ComputePoint(*computer, *(*points)[i], length, slot);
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
    write(written, slot);
    {
      std::lock_guard<std::mutex> lock(mutex);
      slot = PointResult();
      next_to_write = written + 1;
    }
    changed.notify_all();
  }
  for (std::thread& t : workers) t.join();
  return written;
}

// Builds the transform's shared tables and plans on this thread, before the workers hold
// their buffers: the Fourier library ends the process when its planner runs out of memory.
int PrepareTransform(int bandwidth) {
  const size_t n = 2 * (size_t)bandwidth;
  std::unique_ptr<double[]> samples(new (std::nothrow) double[n * n]());
  std::unique_ptr<double[]> coefficients(new (std::nothrow) double[n * bandwidth]);
  if (!samples || !coefficients) return 0;
  return R2ForwardSphericalHarmonicTransform(samples.get(), coefficients.get(), (int)n) != 0;
}

}  // namespace

int CheckHeaderPoints(const RNArray<Point*>* points) {
  for (int i = 0; i < points->NEntries(); i++) {
    const Point* point = (*points)[i];
    for (int dim = 0; dim < 3; dim++) {
      if (std::fabs(point->position[dim]) <= FLT_MAX) continue;
      fprintf(stderr,
              "Point %d cannot be recorded in the SHD header: its coordinates exceed the "
              "single-precision range\n",
              i);
      return 0;
    }
  }
  return 1;
}

int WriteDescriptors(R3Grid* grid, const RNArray<Point*>* points, int with_header, int shell_count,
                     int band_limit, double radius, double sigma, const char* path) {
  RNTime timer;
  timer.Start();

  FILE* fp = OutputStream(path);
  if (!fp) return 0;
  ShdWriter file(fp);
  if (with_header && !WriteHeader(file, points, shell_count, band_limit, radius, sigma)) {
    fprintf(stderr, "Unable to write %s\n", path);
    return 0;
  }

  DescriptorParameters parameters;
  parameters.nshells = shell_count;
  parameters.bandwidth = band_limit;
  parameters.radius = radius;
  parameters.sigma = sigma;
  parameters.descriptor_type = static_cast<DescriptorType>(descriptor_type);
  parameters.normalization_type = static_cast<NormalizationType>(normalization_type);
  parameters.print_debug = print_debug;

  if (!PrepareTransform(band_limit)) {
    fprintf(stderr, "Unable to allocate spherical harmonic transform\n");
    ExitRun(255);
  }

  const int npoints = points->NEntries();
  // By default one core is left to the thread that writes the records: a worker that
  // has to share its core with it stalls the points behind it.
  int threads = RunThreads();
  if ((nthreads == 0) && (threads > 2)) threads--;
  threads = std::max(1, std::min({threads, npoints, MaxThreadsForMemory(parameters)}));
  DescriptorGrid descriptor_grid(*grid);
  ProgressLine progress(npoints);
  auto write = [&](int i, PointResult& result) {
    WritePoint(file, result);
    progress.Update(i + 1);
  };
  // Points that no worker thread could take are computed here.
  const int done =
      (threads == 1) ? 0 : ComputeInOrder(descriptor_grid, points, parameters, threads, write);
  if (done < npoints) {
    DescriptorComputer computer(descriptor_grid, parameters);
    const int length = DescriptorLength(parameters);
    for (int i = done; i < npoints; i++) {
      PointResult result;
      ComputePoint(computer, *(*points)[i], length, result);
      write(i, result);
    }
  }
  progress.Finish();

  if (!CommitOutput()) ExitRun(255);

  if (print_verbose) {
    printf("Created spherical harmonic descriptors ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  # Points = %d\n", npoints);
    printf("  # Shells = %d\n", shell_count);
    printf("  Bandwidth = %d\n", band_limit);
    printf("  World radius = %g\n", radius);
    printf("  World radius scale = %g\n", world_radius_scale);
    printf("  Sigma = %g\n", sigma);
    printf("  Normalization = %d\n", normalization_type);
    printf("  Descriptor type = %d\n", descriptor_type);
    printf("  Header = %d\n", with_header ? 1 : 0);
    fflush(stdout);
  }
  return npoints;
}
