#include "planar/R2ImageIO.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/RNBasics.h"
#include "foundation/RNFile.h"

// A reader opens only a regular file: a pipe would block the open and a device never end.
R2File::R2File(const char* filename, const char* mode)
    : fp((mode[0] != 'r' || RNIsRegularFile(filename)) ? fopen(filename, mode) : nullptr) {}

R2File::~R2File() {
  if (fp) fclose(fp);
}

// Needs an open file. The size comes from fstat, so the stream does not move, and ftell allows for
// bytes the stream has buffered ahead.
long long R2File::RemainingBytes() const {
  struct stat info;
  if (fstat(fileno(fp), &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  long position = ftell(fp);
  if (position < 0) return -1;
  // A seek beyond the end leaves nothing to read.
  return position >= info.st_size ? 0 : (long long)info.st_size - position;
}

bool R2File::IsShorterThan(long long count, long long item_size) const {
  long long remaining = RemainingBytes();
  // Dividing avoids the overflow that count * item_size could reach. With 10 bytes left and items
  // of 4, 10 / 4 = 2, so a count of 3 is short and 2 is not.
  return remaining >= 0 && remaining / item_size < count;
}

int R2File::Close() {
  if (!fp) return 0;
  // The error flag must be read before fclose, which ends the life of the stream.
  bool failed = ferror(fp) != 0;
  if (fclose(fp) != 0) failed = true;
  // Keeps the destructor from closing the stream a second time; another Close() then returns 0.
  fp = nullptr;
  return failed ? 0 : 1;
}

long long R2CheckedCount(long long width, long long height, long long channels, long long limit) {
  if (width <= 0 || height <= 0 || channels <= 0) return -1;
  // Each factor is at most INT_MAX here, so width * height cannot overflow 64 bits.
  long long count = width * height;
  // Tests the product before forming it. With limit 10 and 3 channels, 10 / 3 = 3: a count of 3
  // passes and gives 9, a count of 4 would give 12 and is refused.
  if (count > limit / channels) return -1;
  return count * channels;
}

int R2SaturatedCount(long long count) { return count > INT_MAX ? INT_MAX : (int)count; }

void R2SwapBytes32(void* data, size_t count) {
  unsigned char* bytes = static_cast<unsigned char*>(data);
  for (size_t k = 0; k < count; k++, bytes += 4) {
    unsigned char b0 = bytes[0], b1 = bytes[1];
    bytes[0] = bytes[3];
    bytes[1] = bytes[2];
    bytes[2] = b1;
    bytes[3] = b0;
  }
}

namespace {

// The values index kNames in ReadPfmField, so both must keep the same order.
enum PfmField { PFM_WIDTH, PFM_HEIGHT, PFM_SCALE };

// One header field: leading blanks are skipped, then the field runs to a blank or a line
// break, which is consumed. Returns 1 with the field in text; otherwise the fault has been
// reported.
int ReadPfmField(FILE* fp, const char* filename, PfmField kind, char text[129]) {
  static const char* const kNames[] = {"width", "height", "endian"};
  const char* name = kNames[kind];
  int length = 0;
  bool started = false, ended = false;
  // The limit of 256 characters includes the leading blanks, so a long run of blanks cannot hold
  // the reader.
  for (int examined = 0; examined < 256 && !ended; examined++) {
    int c = getc(fp);
    if ((c == ' ' || c == '\t') && !started) continue;
    if (c == ' ' || c == '\t' || c == '\n' || c == EOF) {
      ended = true;
      break;
    }
    bool accepted = isdigit(c) || (kind == PFM_SCALE && (c == '-' || c == '.'));
    if (!accepted) {
      fprintf(stderr, "Bad %s character %c in %s\n", name, c, filename);
      return 0;
    }
    started = true;
    // The last of the 129 places is kept for the terminating zero.
    if (length == 128) {
      fprintf(stderr, "Error reading %s in %s\n", name, filename);
      return 0;
    }
    text[length++] = (char)c;
  }
  text[length] = '\0';
  // A line break or the end of the file before the first character gives an empty field.
  if (length == 0 || !ended) {
    fprintf(stderr, "Error reading %s in %s\n", name, filename);
    return 0;
  }
  return 1;
}

// A width or height field as a positive int; 0 and values beyond the int range are faults of
// the field.
int ParsePfmDimension(const char* text, const char* filename, PfmField kind, int* value) {
  // strtoll sets errno on overflow but never clears it, and a field of up to 128 digits can
  // overflow.
  errno = 0;
  long long v = strtoll(text, nullptr, 10);
  if (errno != 0 || v <= 0 || v > INT_MAX) {
    fprintf(stderr, "Error reading %s in %s\n", kind == PFM_WIDTH ? "width" : "height", filename);
    return 0;
  }
  *value = (int)v;
  return 1;
}

}  // namespace

int R2ReadPfmHeader(R2File* file, const char* filename, int* width, int* height, bool* big_endian) {
  if (!file->IsOpen()) {
    fprintf(stderr, "Unable to open image: %s\n", filename);
    return 0;
  }
  FILE* fp = file->Stream();
  char magic[3];
  if (fread(magic, 1, 3, fp) != 3 || memcmp(magic, "Pf\n", 3) != 0) {
    fprintf(stderr, "Bad magic keyword in %s\n", filename);
    return 0;
  }
  char text[129];
  if (!ReadPfmField(fp, filename, PFM_WIDTH, text)) return 0;
  if (!ParsePfmDimension(text, filename, PFM_WIDTH, width)) return 0;
  if (!ReadPfmField(fp, filename, PFM_HEIGHT, text)) return 0;
  if (!ParsePfmDimension(text, filename, PFM_HEIGHT, height)) return 0;
  if (!ReadPfmField(fp, filename, PFM_SCALE, text)) return 0;
  // The sign of the scale gives the byte order; "-0" counts as negative.
  *big_endian = strchr(text, '-') == nullptr;
  return 1;
}

int R2ReadGrdHeader(R2File* file, const char* filename, int resolution[2], double matrix[9]) {
  if (!file->IsOpen()) {
    RNFail("Unable to open file %s", filename);
    return 0;
  }
  if (file->Read(resolution, sizeof(int), 2) != 2) {
    RNFail("Unable to read resolution from grid file");
    return 0;
  }
  // Multiplied in 64 bits: 65536 * 65536 would not fit an int. The signs are tested separately
  // because two negative sizes have a positive product.
  long long size = (long long)resolution[0] * resolution[1];
  if (resolution[0] <= 0 || resolution[1] <= 0 || size > INT_MAX) {
    RNFail("Invalid grid size (%lld) in file", size);
    return 0;
  }
  if (file->Read(matrix, sizeof(double), 9) != 9) {
    RNFail("Unable to read transformation matrix from file");
    return 0;
  }
  return 1;
}

std::unique_ptr<double[]> R2ReadGrdValues(R2File* file, size_t n) {
  std::unique_ptr<double[]> values;
  if (!file->IsShorterThan((long long)n, sizeof(double)))
    values.reset(new (std::nothrow) double[n]);
  // A short read drops the whole array, so a caller never gets partly filled values.
  if (values && file->Read(values.get(), sizeof(double), n) != n) values.reset();
  return values;
}

int R2ReadRawHeader(R2File* file, const char* filename, const char* short_header, int header[4]) {
  if (!file->IsOpen()) {
    fprintf(stderr, "Unable to open raw image file %s\n", filename);
    return 0;
  }
  if (file->Read(header, sizeof(int), 4) != 4) {
    fprintf(stderr, short_header, filename);
    fputc('\n', stderr);
    return 0;
  }
  if (header[0] != R2_RAW_MAGIC) {
    fprintf(stderr, "Invalid header in raw image file %s\n", filename);
    return 0;
  }
  return 1;
}
