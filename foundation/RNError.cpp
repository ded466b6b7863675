#include "foundation/RNError.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

// The stream defaults to stderr without a dynamic initializer, so reports made while other
// modules build their static objects already reach it.
FILE* error_file = nullptr;
bool error_file_set = false;
int error_level = 0;

void Report(const char* prefix, const char* fmt, va_list args) {
  FILE* file = RNErrorFile();
  if (!file) return;
  // The report's own output may change errno; a caller that adds a report of its own
  // about the same failure must still see the cause.
  int cause = errno;
  perror(prefix);
  if (fmt) {
    vfprintf(file, fmt, args);
    fputc('\n', file);
  }
  errno = cause;
}

}  // namespace

FILE* RNErrorFile() { return error_file_set ? error_file : stderr; }

int RNErrorLevel() { return error_level; }

void RNSetErrorFile(FILE* file) {
  error_file = file;
  error_file_set = true;
}

void RNSetErrorLevel(int level) { error_level = level; }

void RNWarning(const char* fmt, ...) {
  if (error_level > 0) return;
  va_list args;
  va_start(args, fmt);
  Report("TALM WARNING", fmt, args);
  va_end(args);
}

void RNFail(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report("TALM ERROR", fmt, args);
  va_end(args);
}

void RNAbort(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  Report("TALM FATAL ERROR.  ABORTING:", fmt, args);
  va_end(args);
  FILE* file = RNErrorFile();
  if (file) fflush(file);
  fflush(stdout);
  fflush(stderr);
  abort();
}

int RNInitError() { return 1; }

void RNStopError() {}
