// The SHD descriptor file: an optional header with the run's parameters and points, then
// one record per point (a count and that many floats), in point order.
#ifndef SIGMESH_TOOL_SHDFILE_H
#define SIGMESH_TOOL_SHDFILE_H

#include <cstdio>
#include <string>

#include "foundation/RNBasics.h"
#include "tool/DescriptorOptions.h"
#include "tool/DescriptorRun.h"
#include "tool/Points.h"

class R3Grid;

// Magic number at the start of an SHD file written with a header.
constexpr unsigned int SHD_MAGIC = 0xFAC6804Fu;

// Refuses, with a message, points whose positions the header's single-precision
// records cannot hold. Returns 1 when all fit.
int CheckHeaderPoints(const RNArray<Point*>* points);

// The run's output (OutputFile.h) as an SHD file: the header in Begin when the options ask
// for it, one record per point. Every write is checked; a record that cannot be written
// whole is cut off again, so that the file ends with the last complete record, and the
// output learns what is complete. With the options' debug, a progress block follows each
// record. End puts the file in place. Failures name `path`.
class ShdWriter : public DescriptorSink {
 public:
  ShdWriter(FILE* fp, const char* path) : fp_(fp), path_(path) {}

  int Begin(const RunInfo& info, std::string* error) override;
  int Write(int index, const float* values, int count, std::string* error) override;
  int End(std::string* error) override;

 private:
  int WriteBytes(const void* data, size_t size) { return fwrite(data, 1, size, fp_) == size; }
  // The header or one more record is complete.
  void MarkComplete(long size, int records);
  // Cuts a partly written record off again and puts the message for `format` in *error.
  int Fail(const char* format, std::string* error);

  FILE* fp_;
  std::string path_;
  int debug_ = 0;
  long complete_ = 0;
  int records_ = 0;
};

// Computes the descriptor of every point on the distance grid and writes the SHD file at
// path, the run's output (OutputFile.h), opened here if it is not open yet and put in place
// at the end; with options.verbose the run's summary follows. Points are computed on
// options.threads threads and written in order, so the file and the progress output do not
// depend on the thread count; on a terminal a progress line shows the points done. Returns
// the number of points, 0 after printing the message of a failure.
int WriteDescriptors(R3Grid* grid, const RNArray<Point*>* points, double radius,
                     const DescriptorOptions& options, const char* path);

#endif
