/*
 * Replaces the program's operator new and delete with versions over malloc and free, and adds up
 * the sizes requested while a switch is on. The forms of new end in one helper, so a request is
 * added once, before malloc can fail.
 */
#include "counted_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<size_t> requested_bytes{0};

void* CountedNew(size_t size) {
  if (counting) requested_bytes += size;
  // malloc(0) may return null, which would look like a failed allocation; a request of 0 bytes
  // takes 1 and adds 0.
  return malloc(size ? size : 1);
}
}  // namespace

void StartCountingNew() {
  requested_bytes = 0;
  counting = true;
}

size_t StopCountingNew() {
  counting = false;
  return requested_bytes.load();
}

// The replacements pair malloc with free underneath; the compiler sees only the names.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  void* p = CountedNew(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return CountedNew(size); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
