// Feeds arbitrary bytes to the polygon reader; a polygon that reads is measured, clipped and
// printed, the operations a reader's caller goes on with.

#include <cstdint>
#include <cstdio>
#include <string>

#include "planar/R2Box.h"
#include "planar/R2Polygon.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile("_polygon.txt");
  static FILE* sink = fopen("/dev/null", "w");
  if (!WriteScratchFile(path, data, size)) return 0;
  R2Polygon polygon;
  if (polygon.ReadTheraFile(path.c_str()) <= 0) return 0;
  polygon.Area();
  polygon.Centroid();
  R2Polygon clipped(polygon);
  clipped.Clip(R2Box(-1, -1, 1, 1));
  if (sink) clipped.Print(sink);
  return 0;
}
