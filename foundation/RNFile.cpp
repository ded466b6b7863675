#include "foundation/RNFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "foundation/RNError.h"

int RNIsRegularFile(const char* filename) {
  // stat, not an open and fstat: opening a pipe waits for a writer that may never come.
  // A missing file is left to the open, which sets errno to say why. Otherwise no system
  // call has failed: a stale errno must not pass for the cause of what the reader finds.
  struct stat info;
  if (stat(filename, &info) != 0) return 1;
  errno = 0;
  if (S_ISREG(info.st_mode)) return 1;
  RNFail("Not a regular file: %s", filename);
  return 0;
}
