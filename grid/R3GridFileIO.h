// Pieces shared by the grid file readers and writers: a file handle that closes itself,
// binary fields in the machine's byte order, whole text lines, and value storage that grows
// only with what a stream has delivered.
#ifndef SIGMESH_GRID_R3GRIDFILEIO_H
#define SIGMESH_GRID_R3GRIDFILEIO_H

#include <sys/stat.h>

#include <cerrno>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/RNBasics.h"
#include "foundation/RNFile.h"
#include "geometry/R3Shapes.h"

namespace gridio {

// Closed on every return path of a reader.
typedef RNFileHandle File;

// Bytes from the stream's position to the end of a regular file; -1 for other streams.
inline long long RemainingBytes(FILE* fp) {
  struct stat info;
  if (fstat(fileno(fp), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  long position = ftell(fp);
  if (position < 0 || position > info.st_size) return -1;
  return (long long)info.st_size - position;
}

// Bytes left in the stream, counted by reading them when it is not a regular file.
inline long long CountRemainingBytes(FILE* fp) {
  long long remaining = RemainingBytes(fp);
  if (remaining >= 0) return remaining;
  char buffer[4096];
  long long count = 0;
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), fp)) > 0) count += (long long)n;
  return count;
}

// Opens a regular file to read in binary; null after the report (open_failure takes the
// file name).
inline FILE* OpenToRead(const char* filename, const char* open_failure) {
  if (!RNIsRegularFile(filename)) return nullptr;
  FILE* fp = fopen(filename, "rb");
  if (!fp)
    RNFail(open_failure, filename);
  else
    errno = 0;  // what the reader reports next is no system failure
  return fp;
}

template <typename T>
inline bool ReadValue(FILE* fp, T* value) {
  return fread(value, sizeof(T), 1, fp) == 1;
}

template <typename T>
inline bool WriteValue(FILE* fp, T value) {
  return fwrite(&value, sizeof(T), 1, fp) == 1;
}

// Binary32 value of a double; magnitudes beyond the binary32 range become infinities (the
// plain conversion of those is undefined), NaN stays NaN.
inline float ToFloat(double value) {
  if (value > FLT_MAX) return __builtin_inff();
  if (value < -FLT_MAX) return -__builtin_inff();
  return (float)value;
}

// One whole line of any length, without its line end; false at the end of the stream.
class Line {
 public:
  Line() = default;
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  ~Line() { free(data_); }
  bool Read(FILE* fp) {
    ssize_t n = getline(&data_, &capacity_, fp);
    if (n < 0) return false;
    while (n > 0 && (data_[n - 1] == '\n' || data_[n - 1] == '\r')) data_[--n] = '\0';
    return true;
  }
  const char* Text() const { return data_; }

 private:
  char* data_ = nullptr;
  size_t capacity_ = 0;
};

// Values gathered from a stream. The storage grows geometrically with what has arrived, or
// is reserved once up to what the rest of a regular file can hold, so that no count in a
// header reserves more memory than the file justifies.
template <typename T>
class Values {
 public:
  Values() = default;
  Values(const Values&) = delete;
  Values& operator=(const Values&) = delete;
  ~Values() { delete[] data_; }

  const T* Data() const { return data_; }
  size_t Size() const { return size_; }

  // Reserves room for `expected` more values, but no more than the rest of a regular file
  // holds as binary values of T (none for other streams). False when memory runs out.
  bool ReserveFromFile(FILE* fp, size_t expected) {
    long long remaining = RemainingBytes(fp);
    if (remaining < 0) return true;
    size_t fit = (size_t)remaining / sizeof(T);
    return Reserve(size_ + (expected < fit ? expected : fit));
  }

  // Appends up to count binary values; returns how many the stream delivered (fewer also
  // when memory ran out).
  size_t ReadBinary(FILE* fp, size_t count) {
    // A regular file cannot deliver more than its remaining bytes: storage is not grown for
    // values that cannot come.
    long long remaining = RemainingBytes(fp);
    if (remaining >= 0 && (size_t)remaining / sizeof(T) < count)
      count = (size_t)remaining / sizeof(T);
    size_t target = size_ + count, start = size_;
    while (size_ < target) {
      if (size_ == capacity_) {
        size_t grown = capacity_ < (1u << 16) ? (1u << 16) : 2 * capacity_;
        if (!Reserve(grown < target ? grown : target)) break;
      }
      size_t want = (capacity_ < target ? capacity_ : target) - size_;
      size_t n = fread(data_ + size_, sizeof(T), want, fp);
      size_ += n;
      if (n < want) break;
    }
    return size_ - start;
  }

  bool Append(T value) {
    if (size_ == capacity_ && !Reserve(capacity_ < 4096 ? 4096 : 2 * capacity_)) return false;
    data_[size_++] = value;
    return true;
  }

 private:
  bool Reserve(size_t capacity) {
    if (capacity <= capacity_) return true;
    if (capacity > SIZE_MAX / sizeof(T)) return false;
    T* grown = new (std::nothrow) T[capacity];
    if (!grown) return false;
    if (size_ > 0) memcpy(grown, data_, size_ * sizeof(T));
    delete[] data_;
    data_ = grown;
    capacity_ = capacity;
    return true;
  }

  T* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Checks the three sample counts of a header: each at least 1, and their product, computed
// in 64 bits, within the 32-bit sample count. Reports the size and returns 0 otherwise.
inline int CheckResolution(long long xres, long long yres, long long zres) {
  __int128 product = (__int128)xres * yres * zres;
  if (xres >= 1 && yres >= 1 && zres >= 1 && product <= INT_MAX) return 1;
  if (product <= 0 && product >= LLONG_MIN)
    RNFail("Invalid grid size (%lld) in file", (long long)product);
  else
    RNFail("Invalid grid size (%lld x %lld x %lld) in file", xres, yres, zres);
  return 0;
}

// The grid-to-world matrix of samples `spacing` apart along the world axes, sample (0, 0, 0)
// at origin.
inline R4Matrix AxisAlignedMatrix(const double origin[3], const double spacing[3]) {
  return R4Matrix(spacing[0], 0, 0, origin[0], 0, spacing[1], 0, origin[1], 0, 0, spacing[2],
                  origin[2], 0, 0, 0, 1);
}

// An empty grid is not written: no reader accepts a file without samples.
inline int CheckWritable(int size, const char* filename) {
  if (size > 0) return 1;
  RNFail("Unable to write file %s (the grid has no samples)", filename);
  return 0;
}

// Opens a file for one of the writers; null, after the report (open_failure takes the file
// name), when the grid has no samples or the file cannot be created.
inline FILE* CreateFile(int size, const char* filename, const char* mode,
                        const char* open_failure) {
  if (!CheckWritable(size, filename)) return nullptr;
  FILE* fp = fopen(filename, mode);
  if (!fp) RNFail(open_failure, filename);
  return fp;
}

// Closes a written file; buffered bytes meet a full disk only then. Returns whether the
// writing (ok) and the closing succeeded, after reporting a failed close.
inline int CloseWritten(FILE* fp, int ok, const char* filename) {
  bool closed = fclose(fp) == 0;
  if (ok && !closed) RNFail("Unable to write file %s", filename);
  return ok && closed;
}

}  // namespace gridio

#endif
