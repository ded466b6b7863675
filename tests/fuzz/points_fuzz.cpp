// Feeds arbitrary bytes to the points file reader.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "tool/Points.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/sigmesh_fuzz_" + std::to_string(getpid()) + ".pts";
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return 0;
  fwrite(data, 1, size, fp);
  fclose(fp);
  DeletePoints(ReadPoints(path.c_str()));
  return 0;
}
