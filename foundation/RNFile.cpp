#include "foundation/RNFile.h"

#include <sys/stat.h>

#include "foundation/RNError.h"

int RNIsRegularFile(const char* filename) {
  // stat, not an open and fstat: opening a pipe waits for a writer that may never come.
  struct stat info;
  if (stat(filename, &info) != 0 || S_ISREG(info.st_mode)) return 1;
  RNFail("Not a regular file: %s", filename);
  return 0;
}
