// Feeds arbitrary bytes to the points file reader.

#include <cstdint>
#include <string>

#include "tool/Points.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile(".pts");
  if (!WriteScratchFile(path, data, size)) return 0;
  DeletePoints(ReadPoints(path.c_str()));
  return 0;
}
