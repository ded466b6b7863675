// Replaces the global operator new and delete of the program whose one source includes
// this header with versions over TestAllocate, which that source defines: a test can then
// count or refuse allocations. The memory comes from malloc and goes back to free.
#ifndef SIGMESH_TESTS_SUPPORT_REPLACED_NEW_H
#define SIGMESH_TESTS_SUPPORT_REPLACED_NEW_H

#include <cstddef>
#include <cstdlib>
#include <new>

// The memory for an allocation of size bytes (never 0), or null when it is to fail.
void* TestAllocate(size_t size);

// The replacements pair malloc with free underneath; the compiler sees only the names.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(size_t size) {
  void* p = TestAllocate(size ? size : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return TestAllocate(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return TestAllocate(size ? size : 1);
}
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

#endif
