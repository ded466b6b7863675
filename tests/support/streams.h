// Streams of given bytes for the readers' tests.
#ifndef SIGMESH_SUPPORT_STREAMS_H
#define SIGMESH_SUPPORT_STREAMS_H

#include <unistd.h>

#include <cstdio>
#include <vector>

// A stream that cannot seek: the read end of a pipe that holds the bytes (which must fit
// the pipe's buffer). Null on failure.
inline FILE* PipeWith(const std::vector<unsigned char>& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  ssize_t written = write(fds[1], bytes.data(), bytes.size());
  close(fds[1]);
  if (written != (ssize_t)bytes.size()) {
    close(fds[0]);
    return nullptr;
  }
  return fdopen(fds[0], "rb");
}

// A stream that can seek: a temporary file that holds the bytes, at its start.
inline FILE* FileWith(const std::vector<unsigned char>& bytes) {
  FILE* fp = tmpfile();
  if (!fp) return nullptr;
  if (fwrite(bytes.data(), 1, bytes.size(), fp) != bytes.size()) {
    fclose(fp);
    return nullptr;
  }
  rewind(fp);
  return fp;
}

#endif
