// File handling shared by the image and 2D grid readers and writers: a file closed on every
// return path, sizes checked before anything is allocated, and the headers of the PFM and
// GRD formats, which both classes read.
#ifndef SIGMESH_PLANAR_R2IMAGEIO_H
#define SIGMESH_PLANAR_R2IMAGEIO_H

#include <cstddef>
#include <cstdio>
#include <memory>

// A file opened for one operation; the destructor closes it if Close() was not called. A
// file to read that is not a regular file is reported ("Not a regular file: %s") and not
// opened.
class R2File {
 public:
  R2File(const char* filename, const char* mode);
  R2File(const R2File&) = delete;
  R2File& operator=(const R2File&) = delete;
  ~R2File();

  bool IsOpen() const { return fp != nullptr; }
  FILE* Stream() const { return fp; }

  // Bytes from the current position to the end of a regular file; -1 when the stream's size
  // is unknown (a pipe or a device).
  long long RemainingBytes() const;
  // True when count items of item_size bytes cannot all be in the rest of the file. Streams of
  // unknown size are never judged short here; their reads report it.
  bool IsShorterThan(long long count, long long item_size) const;
  // Reads up to count items; returns the number read.
  size_t Read(void* data, size_t item_size, size_t count) {
    return count ? fread(data, item_size, count, fp) : 0;
  }
  // Writes count items; returns 1 when all were written.
  int Write(const void* data, size_t item_size, size_t count) {
    return count == 0 || fwrite(data, item_size, count, fp) == count;
  }
  // Closes the file; returns 0 when an earlier write or the close itself failed.
  int Close();

 private:
  FILE* fp;
};

// width * height * channels when all three are positive and the product fits in limit;
// otherwise -1. Computed in 64 bits, so no factor can wrap.
long long R2CheckedCount(long long width, long long height, long long channels, long long limit);

// A count as an int result: counts beyond the int range are reported as INT_MAX.
int R2SaturatedCount(long long count);

// Reverses the byte order of count 4-byte values in place.
void R2SwapBytes32(void* data, size_t count);

// The headers of the formats that images and grids share. Each takes the file as opened for
// reading and reports a file that did not open as well as a bad header, with the formats'
// own messages.

// A PFM header ("Pf\n", width, height, scale), reported on standard error with the file name.
// Returns 1 with the dimensions (positive, not yet checked against any limit) and the byte
// order the scale's sign gives: a negative scale (or -0) means little-endian.
int R2ReadPfmHeader(R2File* file, const char* filename, int* width, int* height, bool* big_endian);

// The resolution and the nine matrix values of a GRD file, reported through RNFail. Returns 1
// with a resolution whose product is positive and within the int range, and matrix by rows.
int R2ReadGrdHeader(R2File* file, const char* filename, int resolution[2], double matrix[9]);

// The four int32 of a RAW header (magic number, width, height, channels) with the magic number
// checked, reported on standard error; short_header is the reader's message for a header
// that cannot be read, a format taking the file name. Returns 1 with the header.
int R2ReadRawHeader(R2File* file, const char* filename, const char* short_header, int header[4]);

// The n doubles that follow a GRD header; null when the file is shorter, memory runs out or
// the read falls short (the caller reports it). The size is checked before the allocation.
std::unique_ptr<double[]> R2ReadGrdValues(R2File* file, size_t n);

// The magic number of RAW files.
const int R2_RAW_MAGIC = 54321;

#endif
