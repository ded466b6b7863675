/*
 * Byte copying, comparing and swapping sit beside advice to Linux on huge pages. RNPreferHugePages
 * passes a block on to RNAdviseHugePages only when RNHugePagesPay has found huge pages faster, a
 * timing made on the first call and kept for the process. The byte routines treat a count of zero
 * or less as nothing to do.
 */
#include "foundation/RNMem.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/RNError.h"

void RNZero(void* buffer, int n) {
  if (n > 0) memset(buffer, 0, (size_t)n);
}

void RNCopy(const void* source, void* destination, int n) {
  // memmove lets the two ranges overlap.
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
  // These are memcpy calls, so a, b and buffer must not overlap one another.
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
  // Rounding the start up and the end down keeps the advice off neighbouring memory: 4 MiB at
  // address 3 MiB gives 4 to 6 MiB, one whole huge page.
  uintptr_t start = ((uintptr_t)p + huge - 1) & ~(huge - 1);
  uintptr_t end = ((uintptr_t)p + n) & ~(huge - 1);
  if (end > start) madvise((void*)start, end - start, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

namespace {
// Seconds to touch a few fresh huge-page-aligned megabytes, asked for as huge pages or as
// small ones; negative when the memory cannot be mapped.
double FreshPageSeconds(bool huge) {
#if defined(MADV_HUGEPAGE) && defined(MADV_NOHUGEPAGE)
  const size_t page = size_t(2) << 20, bytes = 4 * page;
  // The extra page leaves room to align the start and still have four whole huge pages after it.
  void* raw =
      mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return -1;
  char* start = reinterpret_cast<char*>(((uintptr_t)raw + page - 1) & ~(uintptr_t)(page - 1));
  madvise(start, bytes, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
  const auto begin = std::chrono::steady_clock::now();
  // volatile keeps the compiler from dropping writes that nothing reads; one per 4096 bytes is
  // enough to fault in small pages.
  volatile char* touch = start;
  for (size_t i = 0; i < bytes; i += 4096) touch[i] = 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  munmap(raw, bytes + page);
  return seconds;
#else
  (void)huge;
  return -1;
#endif
}
}  // namespace

bool RNHugePagesPay() {
  static const bool pay = [] {
    // The quicker of two tries of each kind, taken in turn, so that one interruption
    // does not decide.
    double small = FreshPageSeconds(false), huge = FreshPageSeconds(true);
    small = std::min(small, FreshPageSeconds(false));
    huge = std::min(huge, FreshPageSeconds(true));
    // A failed try returns -1, which std::min keeps, so one failure of either kind makes the
    // answer false.
    return small >= 0 && huge >= 0 && huge < small;
  }();
  return pay;
}

void RNPreferHugePages(void* p, size_t n) {
  if (RNHugePagesPay()) RNAdviseHugePages(p, n);
}

long RNMaxMemoryUsage() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1;
  return usage.ru_maxrss;
}

int RNInitMem() { return 1; }

void RNStopMem() {}
