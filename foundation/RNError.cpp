#include "foundation/RNError.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The stream defaults to stderr without a dynamic initializer, so reports made while other
// modules build their static objects already reach it.
FILE* error_file = nullptr;
bool error_file_set = false;
int error_level = 0;

// The reports of a thread that asked for them as text.
thread_local std::string* captured_reports = nullptr;

std::atomic<int> failure_count{0};

void Report(const char* prefix, const char* fmt, va_list args) {
  // The report's own output may change errno; a caller that adds a report of its own
  // about the same failure must still see the cause.
  int cause = errno;
  if (captured_reports) {
    if (fmt) {
      char text[1024];
      vsnprintf(text, sizeof(text), fmt, args);
      size_t n = strlen(text);
      while (n > 0 && text[n - 1] == '\n') n--;
      captured_reports->append(text, n);
    }
    if (cause) captured_reports->append(std::string(" (") + strerror(cause) + ")");
    captured_reports->push_back('\n');
    errno = cause;
    return;
  }
  FILE* file = RNErrorFile();
  if (!file) return;
  // The system's text only when a system call failed: errno 0 would print "Success".
  if (cause)
    fprintf(stderr, "%s: %s\n", prefix, strerror(cause));
  else
    fprintf(stderr, "%s\n", prefix);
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
  failure_count++;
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

int RNFailureCount() { return failure_count; }

void RNCaptureReports(std::string* text) { captured_reports = text; }

int RNInitError() { return 1; }

void RNStopError() {}
