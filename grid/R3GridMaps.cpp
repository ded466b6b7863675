// Binary density and potential maps: CCP4/MRC maps (read and write), PHI potential maps and
// Insight grids (read). All are in the machine's byte order. As with the other formats, a
// reader fills a new grid and swaps it in only when the whole file has been read.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "grid/R3Grid.h"
#include "grid/R3GridFileIO.h"

using gridio::File;
using gridio::ReadValue;

namespace {

// Word offsets (4 bytes each) of the 1024-byte CCP4/MRC header.
enum CCP4Word {
  CCP4_NC = 0,  // columns, rows, sections
  CCP4_MODE = 3,
  CCP4_NCSTART = 4,  // first column, row and section index
  CCP4_MX = 7,       // sampling of the cell along x, y, z
  CCP4_CELL = 10,    // cell lengths a, b, c, then angles alpha, beta, gamma
  CCP4_MAPC = 16,    // grid axis (1 x, 2 y, 3 z) of columns, rows, sections
  CCP4_AMIN = 19,    // minimum, maximum, mean value
  CCP4_ISPG = 22,
  CCP4_NSYMBT = 23,  // bytes of symmetry records after the header
  CCP4_NVERSION = 27,
  CCP4_ORIGIN = 49,  // world position of the origin, x, y, z
  CCP4_MAP = 52,     // "MAP "
  CCP4_MACHST = 53,  // byte order stamp
  CCP4_RMS = 54,
  CCP4_NLABL = 55,
  CCP4_LABELS = 56,  // ten labels of 80 characters
};
const int kCCP4HeaderBytes = 1024;

struct CCP4Header {
  unsigned char bytes[kCCP4HeaderBytes];
  int32_t Int(int word) const {
    int32_t v;
    memcpy(&v, bytes + 4 * word, 4);
    return v;
  }
  float Float(int word) const {
    float v;
    memcpy(&v, bytes + 4 * word, 4);
    return v;
  }
  void SetInt(int word, int32_t v) { memcpy(bytes + 4 * word, &v, 4); }
  void SetFloat(int word, float v) { memcpy(bytes + 4 * word, &v, 4); }
};

// One framing length of a sequential record: false, after the report, when it cannot be read
// or is not the expected one.
bool ReadFraming(FILE* fp, long long expected, const char* record, const char* format,
                 const char* filename) {
  int32_t length;
  if (!ReadValue(fp, &length)) {
    RNFail("Unable to read %s_record_size from %s file: %s", record, format, filename);
    return false;
  }
  if (length != expected) {
    RNFail("Wrong %s record size (%d) in %s file: %s\n", record, length, format, filename);
    return false;
  }
  return true;
}

// A field of a sequential record: false, after the message, when it cannot be read.
template <typename T>
bool ReadField(FILE* fp, T* values, int count, const char* message) {
  if (fread(values, sizeof(T), count, fp) == (size_t)count) return true;
  RNFail("%s", message);
  return false;
}

bool ReadBytes(FILE* fp, size_t count, const char* message, const char* filename) {
  char buffer[64];
  if (fread(buffer, 1, count, fp) == count) return true;
  RNFail(message, filename);
  return false;
}

bool Finite(const float* values, int count) {
  for (int i = 0; i < count; i++)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace

int R3Grid::ReadCCP4File(const char* filename) {
  File fp(gridio::OpenToRead(filename, "Unable to open CCP4 file %s\n"));
  if (!fp) return 0;
  CCP4Header header;
  if (fread(header.bytes, 1, kCCP4HeaderBytes, fp.get()) != (size_t)kCCP4HeaderBytes) {
    fprintf(stderr, "Unable to read header from CCP4 file: %s\n", filename);
    return 0;
  }
  int counts[3] = {header.Int(CCP4_NC), header.Int(CCP4_NC + 1), header.Int(CCP4_NC + 2)};
  if (counts[0] < 1 || counts[1] < 1 || counts[2] < 1) {
    fprintf(stderr, "Invalid dimensions (%d %d %d) in CCP4 file: %s\n", counts[0], counts[1],
            counts[2], filename);
    return 0;
  }
  int mode = header.Int(CCP4_MODE);
  if (mode != 2) {
    fprintf(stderr, "Invalid mode (%d rather than 2) in CCP4 file: %s\n", mode, filename);
    return 0;
  }
  int nsymbt = header.Int(CCP4_NSYMBT);
  if (nsymbt < 0) {
    fprintf(stderr, "Invalid number of symmetry bytes (%d) in CCP4 file: %s\n", nsymbt, filename);
    return 0;
  }
  // axis[f] is the grid axis of file axis f (columns, rows, sections), MAPC - 1 and so on.
  int order[3] = {header.Int(CCP4_MAPC), header.Int(CCP4_MAPC + 1), header.Int(CCP4_MAPC + 2)};
  int axis[3];
  bool seen[3] = {false, false, false};
  bool permutation = true;
  for (int f = 0; f < 3; f++) {
    if (order[f] < 1 || order[f] > 3 || seen[order[f] - 1]) {
      permutation = false;
      break;
    }
    axis[f] = order[f] - 1;
    seen[axis[f]] = true;
  }
  if (!permutation) {
    fprintf(stderr, "Invalid axis order (%d %d %d) in CCP4 file: %s\n", order[0], order[1],
            order[2], filename);
    return 0;
  }
  int res[3], start[3];
  for (int f = 0; f < 3; f++) {
    res[axis[f]] = counts[f];
    start[axis[f]] = header.Int(CCP4_NCSTART + f);
  }
  if (!gridio::CheckResolution(res[0], res[1], res[2])) return 0;
  int n = res[0] * res[1] * res[2];

  gridio::Values<float> file_values;
  if (fseek(fp.get(), nsymbt, SEEK_CUR) != 0 || !file_values.ReserveFromFile(fp.get(), n) ||
      file_values.ReadBinary(fp.get(), n) < (size_t)n) {
    fprintf(stderr, "Unable to read map from CCP4 file: %s\n", filename);
    return 0;
  }
  R3Grid grid(res[0], res[1], res[2]);
  if (grid.size != n) return 0;
  int grid_stride[3] = {1, grid.row_size, grid.sheet_size};
  size_t sc = grid_stride[axis[0]], sr = grid_stride[axis[1]], ss = grid_stride[axis[2]];
  const float* v = file_values.Data();
  for (int s = 0; s < counts[2]; s++)
    for (int r = 0; r < counts[1]; r++)
      for (int c = 0; c < counts[0]; c++) grid.values[s * ss + r * sr + c * sc] = *v++;

  // The cell spans MX, MY, MZ voxels along x, y, z. Without a valid cell the grid keeps its
  // mapping. The ORIGIN words, where a map sets them, give the world position of the first
  // sample; older maps place it by the start indices.
  grid.CopyWorldMapping(*this);
  double spacing[3], origin[3];
  bool cell = true, has_origin = false;
  for (int a = 0; a < 3; a++) {
    double length = header.Float(CCP4_CELL + a);
    int sampling = header.Int(CCP4_MX + a);
    if (!(length > 0) || !std::isfinite(length) || sampling < 1) cell = false;
    spacing[a] = length / sampling;
    double o = header.Float(CCP4_ORIGIN + a);
    if (o != 0 && std::isfinite(o)) has_origin = true;
  }
  if (cell) {
    for (int a = 0; a < 3; a++)
      origin[a] = has_origin ? header.Float(CCP4_ORIGIN + a) : start[a] * spacing[a];
    grid.SetGridToWorldTransformation(gridio::AxisAlignedMatrix(origin, spacing));
  }
  Swap(grid);
  return 1;
}

int R3Grid::WriteCCP4File(const char* filename) const {
  if (!gridio::CheckWritable(size, filename)) return 0;
  const R4Matrix& m = grid_to_world.Matrix();
  if (m[0][1] != 0 || m[0][2] != 0 || m[1][0] != 0 || m[1][2] != 0 || m[2][0] != 0 ||
      m[2][1] != 0 || !(m[0][0] > 0) || !(m[1][1] > 0) || !(m[2][2] > 0)) {
    RNWarning("The grid axes are not the world axes: %s keeps only the voxel sizes", filename);
  }
  CCP4Header header;
  memset(header.bytes, 0, sizeof(header.bytes));
  R3Point origin = WorldPosition(0, 0, 0);
  double sum = 0, sum2 = 0;
  float lo = 0, hi = 0;
  for (int i = 0; i < size; i++) {
    float v = gridio::ToFloat(values[i]);
    if (i == 0 || v < lo) lo = v;
    if (i == 0 || v > hi) hi = v;
    sum += v;
    sum2 += (double)v * v;
  }
  double mean = sum / size;
  double variance = sum2 / size - mean * mean;
  for (int a = 0; a < 3; a++) {
    header.SetInt(CCP4_NC + a, resolution[a]);
    header.SetInt(CCP4_MX + a, resolution[a]);
    header.SetInt(CCP4_MAPC + a, a + 1);
    header.SetFloat(CCP4_CELL + a, gridio::ToFloat(WorldSpacing(a) * resolution[a]));
    header.SetFloat(CCP4_CELL + 3 + a, 90);
    header.SetFloat(CCP4_ORIGIN + a, gridio::ToFloat(origin[a]));
  }
  header.SetInt(CCP4_MODE, 2);
  header.SetFloat(CCP4_AMIN, lo);
  header.SetFloat(CCP4_AMIN + 1, hi);
  header.SetFloat(CCP4_AMIN + 2, gridio::ToFloat(mean));
  header.SetFloat(CCP4_RMS, gridio::ToFloat(variance > 0 ? std::sqrt(variance) : 0));
  header.SetInt(CCP4_ISPG, 1);
  header.SetInt(CCP4_NVERSION, 20141);
  memcpy(header.bytes + 4 * CCP4_MAP, "MAP ", 4);
  // Little-endian stamp.
  const unsigned char stamp[4] = {0x44, 0x44, 0, 0};
  memcpy(header.bytes + 4 * CCP4_MACHST, stamp, 4);
  header.SetInt(CCP4_NLABL, 1);
  const char label[] = "sigmesh grid";
  memcpy(header.bytes + 4 * CCP4_LABELS, label, sizeof(label) - 1);

  FILE* fp = gridio::CreateFile(size, filename, "wb", "Unable to open CCP4 file %s");
  if (!fp) return 0;
  bool ok = fwrite(header.bytes, 1, kCCP4HeaderBytes, fp) == (size_t)kCCP4HeaderBytes;
  float block[4096];
  for (int first = 0; ok && first < size; first += 4096) {
    int count = (size - first < 4096) ? size - first : 4096;
    for (int i = 0; i < count; i++) block[i] = gridio::ToFloat(values[first + i]);
    ok = fwrite(block, sizeof(float), count, fp) == (size_t)count;
  }
  if (!ok) RNFail("Unable to write file %s", filename);
  return gridio::CloseWritten(fp, ok, filename) ? size : 0;
}

int R3Grid::ReadDelphiFile(const char* filename) {
  File file(gridio::OpenToRead(filename, "Unable to open delphi file %s\n"));
  FILE* fp = file.get();
  if (!fp) return 0;
  const int kSamples = 65 * 65 * 65;
  if (!ReadFraming(fp, 20, "uplbl", "delphi", filename) ||
      !ReadBytes(fp, 20, "Unable to read uplbl from delphi file: %s\n", filename) ||
      !ReadFraming(fp, 20, "uplbl", "delphi", filename) ||
      !ReadFraming(fp, 70, "nextlbl", "delphi", filename) ||
      !ReadBytes(fp, 10, "Unable to read nextlbl from delphi file: %s\n", filename) ||
      !ReadBytes(fp, 60, "Unable to read toplbl from delphi file: %s\n", filename) ||
      !ReadFraming(fp, 70, "nextlbl", "delphi", filename) ||
      !ReadFraming(fp, 4LL * kSamples, "values", "delphi", filename))
    return 0;
  gridio::Values<float> file_values;
  size_t count = file_values.ReadBinary(fp, kSamples);
  if (count < (size_t)kSamples) {
    RNFail("Unable to read grid value %d of %d from file", (int)count, kSamples);
    return 0;
  }
  float scale, center[3];
  int igrid;
  if (!ReadFraming(fp, 4LL * kSamples, "values", "delphi", filename) ||
      !ReadFraming(fp, 16, "trailer", "delphi", filename) ||
      !ReadBytes(fp, 16, "Unable to read trailer from delphi file: %s\n", filename) ||
      !ReadFraming(fp, 16, "trailer", "delphi", filename) ||
      !ReadFraming(fp, 20, "scale", "delphi", filename) ||
      !ReadField(fp, &scale, 1, "Unable to read scale from delphi file") ||
      !ReadField(fp, center, 3, "Unable to read center from delphi file") ||
      !ReadField(fp, &igrid, 1, "Unable to read igrid from delphi file"))
    return 0;
  if (igrid != 65) {
    RNFail("Phi grid file has invalid igrid: %d\n", igrid);
    return 0;
  }
  // The scale sets the voxel width 1 / scale: zero or not finite, the map has no place.
  if (!(scale != 0) || !std::isfinite(scale)) {
    RNFail("Invalid scale (%g) in delphi file: %s\n", scale, filename);
    return 0;
  }
  if (!Finite(center, 3)) {
    RNFail("Invalid center (%g %g %g) in delphi file: %s\n", center[0], center[1], center[2],
           filename);
    return 0;
  }
  if (!ReadFraming(fp, 20, "scale", "delphi", filename)) return 0;
  long long extra = gridio::CountRemainingBytes(fp);
  if (extra > 0) {
    fprintf(stderr, "%lld bytes of extra data at end of delphi file %s\n", extra, filename);
    return 0;
  }
  R3Grid grid(65, 65, 65);
  if (grid.size != kSamples) return 0;
  const float* v = file_values.Data();
  for (int i = 0; i < kSamples; i++) grid.values[i] = v[i];
  // Single precision, as the map's own numbers are.
  float f = -32.0f / scale, g = 32.0f / scale;
  R3Box box(center[0] + f, center[1] + f, center[2] + f, center[0] + g, center[1] + g,
            center[2] + g);
  grid.CopyWorldMapping(*this);
  grid.SetWorldToGridTransformation(box);
  Swap(grid);
  return size;
}

int R3Grid::ReadInsightFile(const char* filename) {
  File file(gridio::OpenToRead(filename, "Unable to open insight file %s\n"));
  FILE* fp = file.get();
  if (!fp) return 0;
  int ivary, nbyte, intdat, intervals[3];
  float extent[3], angles[3], start[3], end[3];
  if (!ReadFraming(fp, 60, "toplbl", "insight", filename) ||
      !ReadBytes(fp, 60, "Unable to read toplabel from insight file: %s\n", filename) ||
      !ReadFraming(fp, 60, "toplbl", "insight", filename) ||
      !ReadFraming(fp, 72, "ivary", "insight", filename) ||
      !ReadField(fp, &ivary, 1, "Unable to read ivary from insight file") ||
      !ReadField(fp, &nbyte, 1, "Unable to read nbyte from insight file") ||
      !ReadField(fp, &intdat, 1, "Unable to read intdat from insight file") ||
      !ReadField(fp, extent, 3, "Unable to read extent from insight file") ||
      !ReadField(fp, angles, 3, "Unable to read cell angle from insight file"))
    return 0;
  for (int a = 0; a < 3; a++) {
    if (!ReadField(fp, &start[a], 1, "Unable to read start coordinate from insight file") ||
        !ReadField(fp, &end[a], 1, "Unable to read end coordinate from insight file"))
      return 0;
  }
  if (!ReadField(fp, intervals, 3, "Unable to read number of intervals from insight file") ||
      !ReadFraming(fp, 72, "ivary", "insight", filename))
    return 0;
  if (ivary != 0 || nbyte != 4 || intdat != 0 || angles[0] != 90 || angles[1] != 90 ||
      angles[2] != 90) {
    RNFail("Problem with header info in insight file: %d %d %d (should be 0 4 0 90 90 90)\n", ivary,
           nbyte, intdat);
    return 0;
  }
  long long res[3] = {intervals[0] + 1LL, intervals[1] + 1LL, intervals[2] + 1LL};
  if (!gridio::CheckResolution(res[0], res[1], res[2])) return 0;
  int nx = (int)res[0], n = (int)(res[0] * res[1] * res[2]);
  gridio::Values<float> file_values;
  if (!file_values.ReserveFromFile(fp, n)) {
    RNFail("Unable to allocate %d grid values", n);
    return 0;
  }
  for (long long row = 0; row < res[1] * res[2]; row++) {
    if (!ReadFraming(fp, 4LL * nx, "row", "insight", filename)) return 0;
    size_t count = file_values.ReadBinary(fp, nx);
    if (count < (size_t)nx) {
      RNFail("Unable to read grid value %d of %d from file", (int)file_values.Size(), n);
      return 0;
    }
    if (!ReadFraming(fp, 4LL * nx, "row", "insight", filename)) return 0;
  }
  long long extra = gridio::CountRemainingBytes(fp);
  if (extra > 0) {
    RNFail("%lld bytes of extra data at end of insight file %s\n", extra, filename);
    return 0;
  }
  R3Grid grid(nx, (int)res[1], (int)res[2]);
  if (grid.size != n) return 0;
  const float* v = file_values.Data();
  for (int i = 0; i < n; i++) grid.values[i] = v[i];
  // Sample i along an axis sits at (start + i (end - start) / intervals) extent. An axis of
  // one sample takes the spacing of the others, so that its voxels are not flat.
  double origin[3], spacing[3], other = 0;
  for (int a = 0; a < 3; a++) {
    origin[a] = (double)start[a] * extent[a];
    spacing[a] = intervals[a] ? ((double)end[a] - start[a]) * extent[a] / intervals[a] : 0;
    if (std::fabs(spacing[a]) > std::fabs(other)) other = spacing[a];
  }
  for (int a = 0; a < 3; a++)
    if (intervals[a] == 0) spacing[a] = (other != 0) ? std::fabs(other) : 1;
  grid.CopyWorldMapping(*this);
  if (!grid.SetGridToWorldTransformation(gridio::AxisAlignedMatrix(origin, spacing)))
    RNWarning("Degenerate cell in insight file %s: the grid keeps its world mapping", filename);
  Swap(grid);
  return size;
}
