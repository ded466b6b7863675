// Replaces the global operator new and delete of a test program so that a test can see how
// much memory a call asked for, including requests that fail. Include it from exactly one
// source of a program: replacement allocation functions cannot be inline.
#ifndef SIGMESH_TESTS_SUPPORT_COUNTEDNEW_H
#define SIGMESH_TESTS_SUPPORT_COUNTEDNEW_H

#include <atomic>
#include <cstdlib>
#include <new>

namespace counted_new {
// Every operator new of the program adds its request to requested_bytes while counting is on.
std::atomic<bool> counting{false};
std::atomic<size_t> requested_bytes{0};

void* Allocate(size_t size) {
  if (counting) requested_bytes += size;
  return malloc(size ? size : 1);
}
}  // namespace counted_new

// The replacements pair malloc with free underneath; the compiler sees only the names.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  void* p = counted_new::Allocate(size);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return counted_new::Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return counted_new::Allocate(size);
}
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

#endif
