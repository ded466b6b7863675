// Allocations that fail on request, for test programs linked with
// -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc -Wl,--wrap=free and the counted
// operator new of the test support, which allocates through malloc: every allocation of the
// program's static libraries then goes through the allocator below.
#ifndef SIGMESH_SUPPORT_FAILING_ALLOCATOR_H
#define SIGMESH_SUPPORT_FAILING_ALLOCATOR_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/test_files.h"

// While armed, allocations are counted from 1; allocation number fail_at fails, and with
// fail_after also every later one. Armed or not, live counts the blocks allocated and not
// yet freed, so that a test can see a failed operation leave nothing behind.
struct FailingAllocator {
  long live = 0;
  bool armed = false;
  long count = 0;
  long fail_at = 0;  // 0: none fails
  bool fail_after = false;

  void Arm(long n, bool all_after) {
    count = 0;
    fail_at = n;
    fail_after = all_after;
    armed = true;
  }
  void Disarm() { armed = false; }
  bool NextFails() {
    if (!armed) return false;
    count++;
    return fail_at > 0 && (count == fail_at || (fail_after && count > fail_at));
  }
};

extern FailingAllocator allocator;

// Sends standard error to a file for a while: the armed stretch must not allocate, which
// rules out the test framework's capture.
class StderrToFile {
 public:
  StderrToFile() : path_(TempPath("stderr")) {
    fflush(stderr);
    saved_ = dup(2);
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  // Restores standard error and returns what was written to it.
  std::string Finish() {
    fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    std::string text;
    FILE* fp = fopen(path_.c_str(), "rb");
    if (fp) {
      char chunk[4096];
      size_t n;
      while ((n = fread(chunk, 1, sizeof(chunk), fp)) > 0) text.append(chunk, n);
      fclose(fp);
    }
    remove(path_.c_str());
    return text;
  }

 private:
  std::string path_;
  int saved_;
};

#endif
