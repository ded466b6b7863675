// Feeds arbitrary bytes to the image reader of one format (IMAGE_EXTENSION); an image that
// reads is written again, in the same format where it has a writer and as RAW otherwise.

#include <cstdint>
#include <cstring>
#include <string>

#include "planar/R2Image.h"
#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile(IMAGE_EXTENSION);
  static const bool writable = strcmp(IMAGE_EXTENSION, ".pfm") && strcmp(IMAGE_EXTENSION, ".grd");
  static const std::string copy = ScratchFile(writable ? "_copy" IMAGE_EXTENSION : "_copy.raw");
  if (!WriteScratchFile(path, data, size)) return 0;
  R2Image image;
  if (image.Read(path.c_str())) image.Write(copy.c_str());
  return 0;
}
