// Feeds arbitrary bytes to the image reader of one format (IMAGE_EXTENSION); an image that
// reads is written again, in the same format where it has a writer and as RAW otherwise.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "planar/R2Image.h"

static std::string ScratchFile(const char* extension) {
  return "/tmp/sigmesh_fuzz_" + std::to_string(getpid()) + extension;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = ScratchFile(IMAGE_EXTENSION);
  static const bool writable = strcmp(IMAGE_EXTENSION, ".pfm") && strcmp(IMAGE_EXTENSION, ".grd");
  static const std::string copy = ScratchFile(writable ? "_copy" IMAGE_EXTENSION : "_copy.raw");
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return 0;
  fwrite(data, 1, size, fp);
  fclose(fp);
  R2Image image;
  if (image.Read(path.c_str())) image.Write(copy.c_str());
  return 0;
}
