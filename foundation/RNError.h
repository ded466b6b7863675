// Error reporting: warnings, failures and fatal errors.
#ifndef SIGMESH_FOUNDATION_RNERROR_H
#define SIGMESH_FOUNDATION_RNERROR_H

#include <cstdio>

// Reports a warning: the line "TALM WARNING: <errno text>" on standard error, then the
// formatted message and a newline on the error stream. Silent when the error level is
// above 0 or there is no error stream.
void RNWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reports a failure ("TALM ERROR"); the caller then returns its own failure result.
// Ignores the error level.
void RNFail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Reports a fatal error ("TALM FATAL ERROR.  ABORTING:"), flushes the streams and ends the
// process with abort(). Ignores the error level; prints nothing without an error stream.
[[noreturn]] void RNAbort(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Sets the stream the messages go to; null silences all three reports.
void RNSetErrorFile(FILE* file);

// A level above 0 silences warnings.
void RNSetErrorLevel(int level);

FILE* RNErrorFile();
int RNErrorLevel();

int RNInitError();
void RNStopError();

#endif
