// What every file reader and writer shares: a file handle that closes itself on every return
// path, and the test that a path names an ordinary file before it is opened.
#ifndef SIGMESH_FOUNDATION_RNFILE_H
#define SIGMESH_FOUNDATION_RNFILE_H

#include <cstdio>
#include <memory>

struct RNFileCloser {
  void operator()(FILE* fp) const { fclose(fp); }
};
// An open file that is closed when the handle goes.
typedef std::unique_ptr<FILE, RNFileCloser> RNFileHandle;

// Returns 1 when filename names a regular file (errno then 0, so that a later report shows
// no stale cause), or nothing at all (the reader's open then reports it). Anything else (a
// directory, a device such as /dev/zero that never ends, a pipe that would block the open) is
// reported as "Not a regular file: %s" and gives 0.
int RNIsRegularFile(const char* filename);

#endif
