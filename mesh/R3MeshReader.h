// What the mesh file formats share: the test that a path is an ordinary file, file name
// extensions in any letter case, files opened and closed on every path, whole files in
// memory split into lines or files read a piece at a time, the C library's number
// conversions without its locale handling and with exact faster paths, little-endian
// fields, and the fan triangulation of polygons. Internal to the mesh folder and to the
// readers of mesh-like files built on it (the point cloud text reader).
#ifndef SIGMESH_MESH_R3MESHREADER_H
#define SIGMESH_MESH_R3MESHREADER_H

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/RNFile.h"
#include "foundation/RNScalar.h"
#include "mesh/R3Mesh.h"

namespace mesh_reader {

// Whether the first n characters of text are those of lower (lower-case) in any letter
// case, so that "mesh.STL" and "mesh.Ply" name the formats "mesh.stl" and "mesh.ply" do.
// ASCII only: the locale must not decide which format a file name means.
inline bool StartsWithAnyCase(const char* text, const char* lower, size_t n) {
  for (size_t i = 0; i < n; i++) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
    if (c == '\0') return true;
  }
  return true;
}

// An open file that is closed when the handle goes, on every return path.
typedef RNFileHandle FileHandle;

// How a format reports a file that cannot be opened, "Unable to open file <name>": through
// RNFail, or as a line on standard error.
enum OpenReport { OPEN_REPORT_RNFAIL, OPEN_REPORT_STDERR };

// Opens a file to read after RNIsRegularFile; null after the report when it cannot.
FILE* OpenToRead(const char* filename, const char* mode, OpenReport report);

// Opens a file to write; null after the report (through RNFail) when it cannot.
FILE* OpenToWrite(const char* filename, const char* mode);

// Closes a file that a writer wrote: a failed write (ok is 0) or close makes the whole
// write fail, reported as "Unable to write file <name>". Returns result, or 0.
int FinishWrite(FILE* fp, int ok, const char* filename, int result);

// A whole file in memory, NUL-terminated. Parsing from memory keeps lines of any length
// whole and lets the readers bound their reservations by the file size.
class FileText {
 public:
  FileText() = default;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText() { free(data_); }

  // Reads fp to its end and closes it. Returns 0 after reporting (the file named) when
  // the read fails or the memory for the contents cannot be had.
  int Read(FILE* fp, const char* filename);

  // OpenToRead, then Read.
  int Read(const char* filename, const char* mode, OpenReport report);

  char* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
};

// Successive lines of a text, each NUL-terminated in place without its line end.
class LineCursor {
 public:
  explicit LineCursor(const FileText& text) : p_(text.Data()), end_(text.Data() + text.Size()) {}

  // The next line and its end, or null after the last line.
  char* Next(char** line_end) {
    if (p_ >= end_) return nullptr;
    char* line = p_;
    char* newline = static_cast<char*>(memchr(p_, '\n', static_cast<size_t>(end_ - p_)));
    if (newline) {
      *newline = '\0';
      p_ = newline + 1;
      *line_end = newline;
    } else {
      p_ = end_;
      *line_end = end_;
    }
    return line;
  }

 private:
  char* p_;
  char* end_;
};

// Successive lines of a file read a piece at a time, each NUL-terminated in place without
// its line end, so that a large file never needs its whole text in memory. A line is
// whole however long it is, and stays valid until the next call.
class LineReader {
 public:
  // Takes fp, open at its start, and closes it when done.
  LineReader(FILE* fp, const char* filename);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // The next line and its end, or null after the last line or a failure.
  char* Next(char** line_end) {
    char* newline = nullptr;
    if (p_ < filled_)
      newline = static_cast<char*>(memchr(p_, '\n', static_cast<size_t>(filled_ - p_)));
    if (!newline) return NextAcrossPieces(line_end);
    char* line = p_;
    *newline = '\0';
    p_ = newline + 1;
    *line_end = newline;
    return line;
  }
  // Whether reading stopped at a failure (reported, the file named) rather than the end.
  bool Failed() const { return failed_; }
  // The size of the file when it was opened (0 when unknown), to bound reservations by.
  size_t FileSize() const { return file_size_; }

 private:
  char* NextAcrossPieces(char** line_end);

  FileHandle fp_;
  const char* filename_;
  char* buffer_ = nullptr;
  size_t capacity_ = 0;  // bytes of buffer_, one more kept for a final NUL
  char* p_ = nullptr;    // the next line
  char* filled_ = nullptr;
  size_t file_size_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

// White space as isspace decides it in the C locale, without a library call.
inline bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

inline char* SkipSpace(char* p) {
  while (IsSpace(*p)) p++;
  return p;
}

inline char* SkipWord(char* p) {
  while (*p && !IsSpace(*p)) p++;
  return p;
}

// Decimal integer conversion as strtol does it (leading white space, a sign, digits;
// out-of-range values clamp to LONG_MIN or LONG_MAX), without the library's locale and
// base handling, which dominate reading face lines. end receives the first character
// not used, or s itself when there are no digits.
inline long ParseLong(const char* s, const char** end) {
  const char* p = s;
  while (IsSpace(*p)) p++;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') {
    *end = s;
    return 0;
  }
  // Eighteen digits cannot overflow; only longer numbers need the test.
  unsigned long value = 0;
  unsigned digit;
  for (int k = 0; k < 18 && (digit = static_cast<unsigned char>(*p) - '0') <= 9; k++, p++)
    value = value * 10 + digit;
  unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
  bool overflow = false;
  for (; (digit = static_cast<unsigned char>(*p) - '0') <= 9; p++) {
    if (value > (limit - digit) / 10)
      overflow = true;
    else
      value = value * 10 + digit;
  }
  *end = p;
  if (overflow) return negative ? LONG_MIN : LONG_MAX;
  return negative ? static_cast<long>(0 - value) : static_cast<long>(value);
}

inline long ParseLong(const char* s) {
  const char* end;
  return ParseLong(s, &end);
}

// The next token of a line whose tokens are separated by blanks and tabs, converted as
// strtol converts that token alone (one that does not start with a number gives 0);
// advances p past it. False, with nothing read, when no token is left.
inline bool NextTokenLong(char** p, long* value) {
  char* s = *p;
  while (*s == ' ' || *s == '\t') s++;
  if (*s == '\0') {
    *p = s;
    return false;
  }
  // The usual token, up to eighteen digits alone, which cannot overflow.
  unsigned digit = static_cast<unsigned char>(*s) - '0';
  if (digit <= 9) {
    unsigned long digits = digit;
    char* t = s + 1;
    for (int k = 1; k < 18 && (digit = static_cast<unsigned char>(*t) - '0') <= 9; k++, t++)
      digits = digits * 10 + digit;
    if (*t == ' ' || *t == '\t' || *t == '\0') {
      *value = static_cast<long>(digits);
      *p = t;
      return true;
    }
  }
  // strtol skips white space first; inside a token that can only be these.
  char* t = s;
  while (*t == '\v' || *t == '\f' || *t == '\r' || *t == '\n') t++;
  *value = 0;
  if (*t && *t != ' ' && *t != '\t') {
    const char* after;
    *value = ParseLong(t, &after);
    if (after > t) t = const_cast<char*>(after);
  }
  while (*t && *t != ' ' && *t != '\t') t++;
  *p = t;
  return true;
}

// The plain decimal numbers of at most 15 significant digits whose power of ten is at most
// 22 either way (Clinger's fast path): the digits and the power are both exact doubles, so
// the one multiplication or division rounds as the exact value would. False, with nothing
// read, for every other text.
inline bool ParseShortDecimal(const char* s, const char** end, double* value) {
  static const double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const char* p = s;
  bool negative = *p == '-';
  if (negative) p++;
  uint64_t digits = 0;
  int significant = 0, scale = 0;
  bool any = false;
  unsigned d;
  for (; (d = static_cast<unsigned char>(*p) - '0') <= 9; p++) {
    any = true;
    if (digits || d) {
      digits = digits * 10 + d;
      if (++significant > 15) return false;
    }
  }
  if (*p == '.') {
    for (p++; (d = static_cast<unsigned char>(*p) - '0') <= 9; p++) {
      any = true;
      // A fraction this long is no short decimal (and scale must not wrap).
      if (--scale < -400) return false;
      if (digits || d) {
        digits = digits * 10 + d;
        if (++significant > 15) return false;
      }
    }
  }
  if (!any) return false;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    bool negative_exponent = *q == '-';
    if (*q == '-' || *q == '+') q++;
    if ((d = static_cast<unsigned char>(*q) - '0') <= 9) {
      int exponent = 0;
      for (; (d = static_cast<unsigned char>(*q) - '0') <= 9; q++) {
        if (exponent > 1000) return false;
        exponent = exponent * 10 + static_cast<int>(d);
      }
      scale += negative_exponent ? -exponent : exponent;
      p = q;
    }
  }
  double x;
  if (digits == 0)
    x = 0;
  else if (scale >= 0 && scale <= 22)
    x = static_cast<double>(digits) * kPowers[scale];
  else if (scale < 0 && scale >= -22)
    x = static_cast<double>(digits) / kPowers[-scale];
  else
    return false;
  *value = negative ? -x : x;
  *end = p;
  return true;
}

// A double as strtod reads it (leading white space, a sign, the longest number), bit for
// bit: std::from_chars, which rounds correctly as glibc's strtod does in the default
// rounding mode, takes the plain decimal forms, many times faster; strtod itself takes
// every other form it accepts (a plus sign, hexadecimal, infinity and NaN) and values out
// of range. end receives the first character not used, or s itself when there is no number.
inline double ParseDouble(const char* s, const char** end) {
  const char* p = s;
  while (IsSpace(*p)) p++;
  const char* digits = p + (*p == '-');
  if (((*digits >= '0' && *digits <= '9') || *digits == '.') &&
      !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) {
    double value;
    if (ParseShortDecimal(p, end, &value)) return value;
    // from_chars needs the end of the text; a number ends before the first character that
    // can be part of none.
    const char* last = digits;
    while ((*last >= '0' && *last <= '9') || *last == '.' || *last == 'e' || *last == 'E' ||
           *last == '+' || *last == '-')
      last++;
    std::from_chars_result result = std::from_chars(p, last, value);
    if (result.ec == std::errc()) {
      *end = result.ptr;
      return value;
    }
  }
  // Out of range, strtod sets errno: a value in the file, not a failed system call.
  int saved = errno;
  char* stop;
  double value = strtod(s, &stop);
  *end = stop;
  errno = saved;
  return value;
}

// A double as "%lf" reads it; advances p. Returns 0 when there is none.
inline int ScanDouble(char** p, double* value) {
  const char* end;
  *value = ParseDouble(*p, &end);
  if (end == *p) return 0;
  *p = const_cast<char*>(end);
  return 1;
}

// An int as "%d" reads it; advances p. Values outside int count as unreadable.
inline int ScanInt(char** p, int* value) {
  const char* end;
  long v = ParseLong(*p, &end);
  if (end == *p) return 0;
  if (v < INT_MIN || v > INT_MAX) return 0;
  *p = const_cast<char*>(end);
  *value = static_cast<int>(v);
  return 1;
}

inline int ScanPoint(char** p, double xyz[3]) {
  return ScanDouble(p, &xyz[0]) && ScanDouble(p, &xyz[1]) && ScanDouble(p, &xyz[2]);
}

// prefix, then "x y z" with each value the shortest decimal that reads back to it, then
// suffix; fprintf's result.
inline int PrintTriple(FILE* fp, const char* prefix, double x, double y, double z,
                       const char* suffix) {
  return fprintf(fp, "%s%s %s %s%s", prefix, RNDecimal(x).Text(), RNDecimal(y).Text(),
                 RNDecimal(z).Text(), suffix);
}

// Little-endian fields of binary formats.
inline uint32_t DecodeLittleEndian32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline float DecodeLittleEndianFloat(const unsigned char* b) {
  uint32_t bits = DecodeLittleEndian32(b);
  float value;
  memcpy(&value, &bits, sizeof(value));
  return value;
}

inline void EncodeLittleEndian32(uint32_t u, unsigned char* b) {
  for (int k = 0; k < 4; k++) b[k] = static_cast<unsigned char>(u >> (8 * k));
}

inline bool IsFinite(const double* values, int n) {
  for (int i = 0; i < n; i++) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

// Triangulates a polygon as a fan from its first corner, skipping triangles that repeat
// a vertex; every face made gets the material and segment ids. Returns the number of
// triangles passed to CreateFace, refused ones included, or -1 as soon as one failed for
// want of memory (the mesh has reported it).
int AddFan(R3Mesh* mesh, R3MeshVertex* const* corners, int n, int material = -1, int segment = 0);

}  // namespace mesh_reader

#endif
