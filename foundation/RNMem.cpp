/*
 * Byte helpers over the C library that take a count of zero or less as nothing to do, with a
 * huge-page hint and a peak-memory query beside them; no state is kept between calls.
 */
#include "foundation/RNMem.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/RNError.h"

void RNZero(void* buffer, int n) {
  // A negative n cast to size_t would become an enormous length.
  if (n > 0) memset(buffer, 0, (size_t)n);
}

void RNCopy(const void* source, void* destination, int n) {
  if (n > 0) memmove(destination, source, (size_t)n);
}

int RNCompare(const void* a, const void* b, int n) {
  if (n <= 0) return 0;
  int c = memcmp(a, b, (size_t)n);
  return (c < 0) ? -1 : ((c > 0) ? 1 : 0);
}

int RNSwap(void* a, void* b, void* buffer, int n) {
  if (n <= 0) return 1;
  unsigned char local[1024];
  void* heap = nullptr;
  if (!buffer) {
    if (n <= (int)sizeof(local)) {
      buffer = local;
    } else {
      heap = malloc((size_t)n);
      if (!heap) {
        RNFail("Unable to allocate swap buffer");
        return 0;
      }
      buffer = heap;
    }
  }
  // memcpy needs a, b and buffer not to overlap.
  memcpy(buffer, a, (size_t)n);
  memcpy(a, b, (size_t)n);
  memcpy(b, buffer, (size_t)n);
  free(heap);
  return 1;
}

void RNAdviseHugePages(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
  const uintptr_t huge = (uintptr_t)2 << 20;
  if (!p || n < 2 * huge) return;
  // Rounds inwards to whole 2 MiB pages: 4 MiB starting at address 3 MiB leaves the range from 4
  // MiB to 6 MiB.
  uintptr_t start = ((uintptr_t)p + huge - 1) & ~(huge - 1);
  uintptr_t end = ((uintptr_t)p + n) & ~(huge - 1);
  if (end > start) madvise((void*)start, end - start, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

long RNMaxMemoryUsage() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss;
}

int RNInitMem() { return 1; }

void RNStopMem() {}
