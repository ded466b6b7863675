/*
 * Writes descriptors to an SHD file while keeping count of how much of it is whole.
 * WriteDescriptors puts a ProgressSink in front of a ShdWriter and hands it to ComputeDescriptors
 * as the place for the results. The writer's methods share complete_, which grows only after a
 * successful flush and is the length Fail cuts the file back to.
 */
#include "tool/ShdFile.h"

#include <unistd.h>

#include <cfloat>
#include <cmath>

#include "grid/R3Grid.h"
#include "tool/Messages.h"
#include "tool/OutputFile.h"
#include "tool/ProgressLine.h"

int CheckHeaderPoints(const RNArray<Point*>* points) {
  for (int i = 0; i < points->NEntries(); i++) {
    const Point* point = (*points)[i];
    for (int dim = 0; dim < 3; dim++) {
      // Written as <= so that a NaN, which fails the comparison, is refused too.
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

// Call only once the bytes are flushed: Fail truncates to complete_, so counting early would keep
// a torn record.
void ShdWriter::MarkComplete(long size, int records) {
  complete_ += size;
  records_ += records;
  MarkOutputComplete(complete_, records_);
}

int ShdWriter::Fail(const char* format, std::string* error) {
  *error = Format(format, path_.c_str());
  // Buffered bytes must go out before the cut; flushed afterwards, they would land behind it.
  fflush(fp_);
  if (ftruncate(fileno(fp_), complete_) != 0) {
    // The file keeps the partial record; the message already says what failed.
  }
  return 0;
}

int ShdWriter::Begin(const RunInfo& info, std::string* error) {
  const DescriptorOptions& options = *info.options;
  // Set before the early return, because Write needs it without a header too.
  debug_ = options.debug;
  if (!options.write_header) return 1;
  const RNArray<Point*>& points = *info.points;
  unsigned int magic = SHD_MAGIC;
  int ok = WriteBytes(&magic, 4);
  int npoints = points.NEntries();
  int type = options.descriptor_type;
  unsigned char reserved[32] = {0};
  ok = ok && WriteBytes(&npoints, 4) && WriteBytes(&type, 4) && WriteBytes(&info.radius, 8) &&
       WriteBytes(&options.radius_scale, 8) && WriteBytes(&options.nshells, 4) &&
       WriteBytes(&options.bandwidth, 4) && WriteBytes(&options.sigma, 8) &&
       WriteBytes(reserved, 32);
  for (int i = 0; ok && (i < npoints); i++) {
    const Point* point = points[i];
    float record[6] = {(float)point->position.X(), (float)point->position.Y(),
                       (float)point->position.Z(), (float)point->normal.X(),
                       (float)point->normal.Y(),   (float)point->normal.Z()};
    ok = WriteBytes(record, sizeof(record));
  }
  if (!ok || (fflush(fp_) != 0)) {
    *error = Format("Unable to write %s\n", path_.c_str());
    return 0;
  }
  // 76 fixed bytes and 6 floats per point: 2 points make 76 + 48 = 124. The record count stays 0,
  // as the header is no descriptor.
  MarkComplete(76 + 24L * npoints, 0);
  return 1;
}

int ShdWriter::Write(int, const float* values, int count, std::string* error) {
  RNTime timer;
  timer.Start();
  if (!WriteBytes(&count, 4))
    return Fail("Unable to write number of values to SHD file %s\n", error);
  // Flushing each record brings out a full disk here, while the record can still be cut off; 16
  // values make 4 + 64 = 68 bytes.
  if (!WriteBytes(values, 4 * (size_t)count) || (fflush(fp_) != 0)) {
    return Fail("Unable to write values to SHD file %s\n", error);
  }
  MarkComplete(4 + 4L * count, 1);
  if (debug_) {
    printf("Wrote spherical harmonic descriptor ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  # Bytes = %d\n", 4 * count + 4);
    fflush(stdout);
  }
  return 1;
}

int ShdWriter::End(std::string* error) { return CommitOutput(error); }

int WriteDescriptors(R3Grid* grid, const RNArray<Point*>* points, double radius,
                     const DescriptorOptions& options, const char* path) {
  RNTime timer;
  timer.Start();

  FILE* fp = OutputStream(path);
  if (!fp) return 0;
  ShdWriter file(fp, path);
  // The progress line would break up the per-point blocks.
  ProgressSink sink(file, !options.debug);
  std::string error;
  if (ComputeDescriptors(*grid, *points, options, radius, sink, &error) != RUN_SUCCEEDED) {
    // Clears the line first, or the message would be printed onto it.
    sink.Finish();
    fputs(error.c_str(), stderr);
    return 0;
  }

  const int npoints = points->NEntries();
  if (options.verbose) {
    printf("Created spherical harmonic descriptors ...\n");
    printf("  Time = %.2f seconds\n", timer.Elapsed());
    printf("  # Points = %d\n", npoints);
    printf("  # Shells = %d\n", options.nshells);
    printf("  Bandwidth = %d\n", options.bandwidth);
    // The radius passed in, not options.radius, which may be 0 when the radius was derived.
    printf("  World radius = %g\n", radius);
    printf("  World radius scale = %g\n", options.radius_scale);
    printf("  Sigma = %g\n", options.sigma);
    printf("  Normalization = %d\n", (int)options.normalization);
    printf("  Descriptor type = %d\n", (int)options.descriptor_type);
    printf("  Header = %d\n", options.write_header ? 1 : 0);
    fflush(stdout);
  }
  // 0 also means failure, so a caller needs at least one point to tell the two apart.
  return npoints;
}
