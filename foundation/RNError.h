// Error reporting: warnings, failures and fatal errors.
#ifndef SIGMESH_FOUNDATION_RNERROR_H
#define SIGMESH_FOUNDATION_RNERROR_H

#include <cstdio>
#include <string>

// Reports a warning: the line "TALM WARNING: <errno text>" on standard error, then the
// formatted message and a newline on the error stream. The errno text is left out (the
// line is "TALM WARNING") when errno is 0: only a failed system call gives a cause, so the
// library clears errno where it goes on after system calls that succeeded. Silent when the
// error level is above 0 or there is no error stream.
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

// The number of failures reported so far by RNFail, in every thread: a caller compares it
// before and after an operation to know whether the operation has said why it failed.
int RNFailureCount();

// While text is not null, this thread's reports are appended to *text instead of being
// printed: the message without its line ends, " (<errno text>)" when errno is not 0, and a
// newline. For callers that hand the reasons on (as exceptions, say).
void RNCaptureReports(std::string* text);

int RNInitError();
void RNStopError();

#endif
