// Grid files built byte by byte from the formats' descriptions, independently of the
// library's writers.
#ifndef SIGMESH_TESTS_GRID_GRIDFILEFIXTURES_H
#define SIGMESH_TESTS_GRID_GRIDFILEFIXTURES_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace fixtures {

using ::ReadBytes;
using ::TempPath;
using ::WriteBytes;

// Little-endian fields, the byte order of the supported platform.
inline std::string Int32(int32_t value) { return LE32((uint32_t)value); }
inline std::string Float32(float value) { return LE32(Bits(value)); }

inline std::string Floats(const std::vector<float>& values) {
  std::string s;
  for (float v : values) s += Float32(v);
  return s;
}

// A sequential record: its length before and after the payload.
inline std::string Record(const std::string& payload) {
  return Int32((int32_t)payload.size()) + payload + Int32((int32_t)payload.size());
}

template <typename T>
void Set3(T (&field)[3], T x, T y, T z) {
  field[0] = x;
  field[1] = y;
  field[2] = z;
}

// A CCP4 map: the 1024-byte header with the words the readers look at, then the symmetry
// bytes and the values in file order (columns fastest).
struct CCP4Map {
  int32_t counts[3] = {1, 1, 1};
  int32_t mode = 2;
  int32_t start[3] = {0, 0, 0};
  int32_t sampling[3] = {0, 0, 0};  // MX, MY, MZ
  float cell[6] = {0, 0, 0, 90, 90, 90};
  int32_t axes[3] = {1, 2, 3};
  int32_t nsymbt = 0;
  float origin[3] = {0, 0, 0};
  std::vector<float> values;

  std::string Bytes() const {
    std::string h(1024, '\0');
    auto put = [&](int word, const std::string& field) { h.replace(4 * word, 4, field); };
    for (int a = 0; a < 3; a++) {
      put(0 + a, Int32(counts[a]));
      put(4 + a, Int32(start[a]));
      put(7 + a, Int32(sampling[a]));
      put(16 + a, Int32(axes[a]));
      put(49 + a, Float32(origin[a]));
    }
    for (int c = 0; c < 6; c++) put(10 + c, Float32(cell[c]));
    put(3, Int32(mode));
    put(23, Int32(nsymbt));
    h.replace(208, 4, "MAP ");
    return h + std::string(nsymbt > 0 ? nsymbt : 0, 'S') + Floats(values);
  }
};

// A PHI map of 65^3 values (x fastest) with its scale, centre and igrid.
inline std::string PhiMap(const std::vector<float>& values, float scale, const float center[3],
                          int32_t igrid = 65) {
  return Record(std::string(20, 'u')) + Record(std::string(10, 'n') + std::string(60, 't')) +
         Record(Floats(values)) + Record(std::string(16, 'r')) +
         Record(Float32(scale) + Floats({center[0], center[1], center[2]}) + Int32(igrid));
}

// An Insight grid of (nx + 1) (ny + 1) (nz + 1) values (x fastest).
struct InsightGrid {
  int32_t ivary = 0, nbyte = 4, intdat = 0;
  float extent[3] = {1, 1, 1};
  float angles[3] = {90, 90, 90};
  float start[3] = {0, 0, 0}, end[3] = {1, 1, 1};
  int32_t intervals[3] = {1, 1, 1};
  std::vector<float> values;

  std::string Header() const {
    std::string h = Int32(ivary) + Int32(nbyte) + Int32(intdat) +
                    Floats({extent[0], extent[1], extent[2], angles[0], angles[1], angles[2]});
    for (int a = 0; a < 3; a++) h += Floats({start[a], end[a]});
    for (int a = 0; a < 3; a++) h += Int32(intervals[a]);
    return Record(std::string(60, 'T')) + Record(h);
  }
  std::string Bytes() const {
    std::string s = Header();
    size_t row = (size_t)intervals[0] + 1;
    for (size_t first = 0; first < values.size(); first += row) {
      std::vector<float> r(values.begin() + first, values.begin() + first + row);
      s += Record(Floats(r));
    }
    return s;
  }
};

}  // namespace fixtures

#endif
