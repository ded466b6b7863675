// Files of the 2D grid: GRD (with the mapping), RAW and PFM (values only) and images through
// R2Image. Each reader checks the header's sizes against the int range and the bytes left in
// the file before it allocates, and replaces the grid only when the whole file has been read.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "planar/R2Grid.h"
#include "planar/R2Image.h"
#include "planar/R2ImageIO.h"

namespace {

// Turns grids into files and back, with the file name's extension picking the format. Read and
// Write dispatch to one method per format; the readers parse a header, load all samples into a
// fresh array and hand that array to Install, which replaces the samples, and only then set or
// reset the world mapping. GRD keeps samples as doubles, RAW and PFM narrow them to floats, and
// images keep only grey levels. Failure is 0 throughout; success is the sample count, or 1 for
// images.
enum GridFormat { GRID_NONE, GRID_RAW, GRID_PFM, GRID_GRD, GRID_IMAGE };

// Looks from the last dot on and compares only four characters, case included: "a.pfm" and
// "a.pfmx" both give GRID_PFM, while "a.PFM" falls through to GRID_IMAGE, as does any other
// extension.
GridFormat FormatOf(const char* filename) {
  const char* extension = strrchr(filename, '.');
  if (!extension) return GRID_NONE;
  if (!strncmp(extension, ".raw", 4)) return GRID_RAW;
  if (!strncmp(extension, ".pfm", 4)) return GRID_PFM;
  if (!strncmp(extension, ".grd", 4)) return GRID_GRD;
  return GRID_IMAGE;
}

// Values that files store as the unknown value, up to their precision, become exactly it.
void RestoreUnknown(double* values, size_t n) {
  // A NaN fails both comparisons and so stays NaN.
  for (size_t k = 0; k < n; k++) {
    double d = values[k] - R2_GRID_UNKNOWN_VALUE;
    if (d >= -RN_EPSILON && d <= RN_EPSILON) values[k] = R2_GRID_UNKNOWN_VALUE;
  }
}

// A double as binary32: values beyond the float range become infinities, as IEEE
// conversion gives, without the undefined C++ conversion.
float ToFloat(double v) {
  // A NaN passes both tests and reaches the cast, which keeps it NaN.
  if (v > FLT_MAX) return HUGE_VALF;
  if (v < -FLT_MAX) return -HUGE_VALF;
  return (float)v;
}

// Reads n binary32 values, byte-swapped when swap is set, as doubles; 0 when the file holds
// fewer (checked before the arrays are allocated).
std::unique_ptr<double[]> ReadFloatValues(R2File* file, size_t n, bool swap, bool report_reads) {
  // The result stays empty on a short file, a short read or a failed allocation alike, so callers
  // have one test and one message for all of them.
  std::unique_ptr<double[]> values;
  if (file->IsShorterThan((long long)n, sizeof(float))) return values;
  std::unique_ptr<float[]> floats(new (std::nothrow) float[n]);
  if (!floats) return values;
  size_t got = file->Read(floats.get(), sizeof(float), n);
  // Goes to standard output, and also when the read came up short, as the count is compared only
  // afterwards.
  if (report_reads && got > 0) printf("%zu %zu\n", got, n);
  if (got != n) return values;
  if (swap) R2SwapBytes32(floats.get(), n);
  values.reset(new (std::nothrow) double[n]);
  if (!values) return values;
  for (size_t k = 0; k < n; k++) values[k] = floats[k];
  return values;
}

// Writes the values row by row as binary32.
int WriteFloatRows(R2File* file, const double* values, int xres, int yres) {
  // One row of floats is the only extra memory, whatever the height; rows go out from j = 0 up,
  // the order in which the readers store them.
  std::unique_ptr<float[]> row(new (std::nothrow) float[xres]);
  if (!row) return 0;
  for (int j = 0; j < yres; j++) {
    for (int i = 0; i < xres; i++) row[i] = ToFloat(values[(size_t)j * xres + i]);
    if (!file->Write(row.get(), sizeof(float), xres)) return 0;
  }
  return 1;
}

}  // namespace

// The writers call this before they open the file, because mode "wb" truncates: an empty grid must
// not wipe out a file that already exists.
bool R2Grid::IsWritable(const char* filename) const {
  if (size > 0) return true;
  RNFail("Unable to write grid without samples to %s", filename);
  return false;
}

int R2Grid::Read(const char* filename) {
  switch (FormatOf(filename)) {
    case GRID_NONE:
      fprintf(stderr, "Input file has no extension (e.g., .pfm).\n");
      return 0;
    case GRID_RAW:
      return ReadRAW(filename);
    case GRID_PFM:
      return ReadPFM(filename);
    case GRID_GRD:
      return ReadGRD(filename);
    case GRID_IMAGE:
      break;
  }
  return ReadImage(filename);
}

int R2Grid::Write(const char* filename) const {
  switch (FormatOf(filename)) {
    case GRID_NONE:
      fprintf(stderr, "Output file has no extension (e.g., .pfm).\n");
      return 0;
    case GRID_RAW:
      return WriteRAW(filename);
    case GRID_PFM:
      return WritePFM(filename);
    case GRID_GRD:
      return WriteGRD(filename);
    case GRID_IMAGE:
      break;
  }
  return WriteImage(filename);
}

int R2Grid::ReadGRD(const char* filename) {
  R2File file(filename, "rb");
  int res[2];
  double m[9];
  if (!R2ReadGrdHeader(&file, filename, res, m)) return 0;
  size_t n = (size_t)res[0] * res[1];
  std::unique_ptr<double[]> data = R2ReadGrdValues(&file, n);
  if (!data) {
    fprintf(stderr, "Unable to read pixels of %s\n", filename);
    return 0;
  }
  // Done before Install, so the grid never holds an almost-unknown value that IsKnown could take
  // for a sample.
  RestoreUnknown(data.get(), n);
  // release() gives the array away, so the unique_ptr no longer frees it; up to here every early
  // return does.
  Install(res[0], res[1], data.release());
  SetWorldToGridTransformation(R2Affine(R3Matrix(m), 0));
  return size;
}

int R2Grid::WriteGRD(const char* filename) const {
  if (!IsWritable(filename)) return 0;
  R2File file(filename, "wb");
  if (!file.IsOpen()) {
    RNFail("Unable to open file %s", filename);
    return 0;
  }
  if (!file.Write(resolution, sizeof(int), 2)) {
    RNFail("Unable to write resolution to file");
    return 0;
  }
  const R3Matrix& matrix = world_to_grid.Matrix();
  double m[9];
  // Row by row: k = 5 is row 1, column 2. The file is thus two ints, nine doubles, then the
  // samples.
  for (int k = 0; k < 9; k++) m[k] = matrix[k / 3][k % 3];
  if (!file.Write(m, sizeof(double), 9)) {
    RNFail("Unable to write transformation matrix to file");
    return 0;
  }
  // Close is part of the test because buffered output may fail only when it is flushed; it is
  // tried only after the write succeeded.
  if (!file.Write(values, sizeof(double), size) || !file.Close()) {
    RNFail("Unable to write grid values to file %s\n", filename);
    return 0;
  }
  return size;
}

int R2Grid::ReadRAW(const char* filename) {
  // Every failure gives 0 here: a negative result would read as success to callers that
  // test for nonzero.
  R2File file(filename, "rb");
  int header[4];
  if (!R2ReadRawHeader(&file, filename, "Unable to header to raw image file %s", header)) return 0;
  if (header[3] != 1) {
    fprintf(stderr, "Invalid number of channels (%d)in raw image file %s\n", header[3], filename);
    return 0;
  }
  // The sample count is kept in an int: 50000 x 50000 is 2.5e9, above the limit of 2147483647, and
  // is refused here.
  if (R2CheckedCount(header[1], header[2], 1, INT_MAX) < 0) {
    RNFail("Invalid grid size %d x %d in raw image file %s", header[1], header[2], filename);
    return 0;
  }
  size_t n = (size_t)header[1] * header[2];
  // No swap: RAW floats are taken in the machine's own byte order, as WriteRAW leaves them.
  std::unique_ptr<double[]> data = ReadFloatValues(&file, n, false, false);
  if (!data) {
    fprintf(stderr, "Unable to read pixels from %s\n", filename);
    return 0;
  }
  RestoreUnknown(data.get(), n);
  Install(header[1], header[2], data.release());
  // The file carries no mapping, and the one of the previous samples need not fit the new
  // resolution.
  ResetTransformations();
  return size;
}

int R2Grid::WriteRAW(const char* filename) const {
  if (!IsWritable(filename)) return 0;
  R2File file(filename, "wb");
  if (!file.IsOpen()) {
    fprintf(stderr, "Unable to open raw image file %s\n", filename);
    return 0;
  }
  int header[4] = {R2_RAW_MAGIC, resolution[0], resolution[1], 1};
  if (!file.Write(header, sizeof(int), 4)) {
    fprintf(stderr, "Unable to header to raw image file %s\n", filename);
    return 0;
  }
  if (!WriteFloatRows(&file, values, resolution[0], resolution[1]) || !file.Close()) {
    fprintf(stderr, "Unable to write grid values to file %s\n", filename);
    return 0;
  }
  return size;
}

int R2Grid::ReadPFM(const char* filename) {
  R2File file(filename, "rb");
  int width, height;
  bool big_endian;
  if (!R2ReadPfmHeader(&file, filename, &width, &height, &big_endian)) return 0;
  if (R2CheckedCount(width, height, 1, INT_MAX) < 0) {
    RNFail("Invalid grid size %d x %d in PFM file %s", width, height, filename);
    return 0;
  }
  size_t n = (size_t)width * height;
  // Big-endian data is what gets swapped, which presumes a little-endian machine.
  std::unique_ptr<double[]> data = ReadFloatValues(&file, n, big_endian, true);
  if (!data) {
    fprintf(stderr, "Unable to read pixels from %s\n", filename);
    return 0;
  }
  RestoreUnknown(data.get(), n);
  Install(width, height, data.release());
  ResetTransformations();
  return size;
}

int R2Grid::WritePFM(const char* filename) const {
  if (!IsWritable(filename)) return 0;
  R2File file(filename, "wb");
  if (!file.IsOpen()) {
    fprintf(stderr, "Unable to open pfm image file %s\n", filename);
    return 0;
  }
  // "Pf" means one channel, and the negative scale declares the floats that follow little-endian.
  fprintf(file.Stream(), "Pf\n%d %d\n-1.0\n", resolution[0], resolution[1]);
  if (!WriteFloatRows(&file, values, resolution[0], resolution[1]) || !file.Close()) {
    fprintf(stderr, "Unable to write grid values to file %s\n", filename);
    return 0;
  }
  return size;
}

int R2Grid::ReadImage(const char* filename) {
  R2Image image;
  if (!image.Read(filename)) return 0;
  // An image that reads is never beyond the int range of samples.
  size_t n = (size_t)image.Width() * image.Height();
  // A plain pointer is enough, since nothing returns between the null test and Install.
  double* data = new (std::nothrow) double[n];
  if (!data) {
    RNFail("Unable to allocate grid of %d x %d samples", image.Width(), image.Height());
    return 0;
  }
  for (int j = 0; j < image.Height(); j++) {
    for (int i = 0; i < image.Width(); i++)
      data[(size_t)j * image.Width() + i] = R2Image::Grey(image.PixelRGB(i, j));
  }
  Install(image.Width(), image.Height(), data);
  ResetTransformations();
  return 1;
}

int R2Grid::WriteImage(const char* filename) const {
  if (!IsWritable(filename)) return 0;
  R2Image image(resolution[0], resolution[1], 3);
  if (!image.Pixels()) return 0;
  RNInterval range = Range();
  // A grid of one value has no width to divide by, so the pixels stay as the image was
  // constructed.
  if (range.Diameter() > 0) {
    double minimum = range.Min(), width = range.Diameter();
    for (int j = 0; j < resolution[1]; j++) {
      for (int i = 0; i < resolution[0]; i++) {
        // Maps the range linearly onto 0 to 1: with minimum -2 and maximum 6, a sample of 0
        // becomes 0.25. The range itself is not stored, so reading the image back does not restore
        // the samples.
        double grey = (values[i + j * row_size] - minimum) / width;
        image.SetPixelRGB(i, j, RNRgb(grey, grey, grey));
      }
    }
  }
  return image.Write(filename) ? 1 : 0;
}
