// The scratch file through which a fuzz target hands its input to a reader that takes a path.
#ifndef SIGMESH_FUZZ_SCRATCH_FILE_H
#define SIGMESH_FUZZ_SCRATCH_FILE_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

// A path in /tmp that no other running fuzz target uses, ending in suffix.
inline std::string ScratchFile(const char* suffix) {
  return "/tmp/sigmesh_fuzz_" + std::to_string(getpid()) + suffix;
}

// Replaces the file's contents with the input; false when the file cannot be opened.
inline bool WriteScratchFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return false;
  fwrite(data, 1, size, fp);
  fclose(fp);
  return true;
}

#endif
