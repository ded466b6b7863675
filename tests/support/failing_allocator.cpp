/*
 * Takes the program's malloc, calloc, realloc and free calls through the linker's --wrap option,
 * refuses the allocations that NextFails picks, and keeps the number of live blocks as the rest
 * pass to the real functions.
 */
#include "failing_allocator.h"

#include <cerrno>
#include <cstdlib>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* p, size_t size);
void* __wrap_malloc(size_t size);
void* __wrap_calloc(size_t count, size_t size);
void* __wrap_realloc(void* p, size_t size);
void __real_free(void* p);
void __wrap_free(void* p);
}

FailingAllocator allocator;

namespace {

void* Counted(void* block) {
  if (block) allocator.live++;
  return block;
}

void* Refused() {
  errno = ENOMEM;
  return nullptr;
}

}  // namespace

void* __wrap_malloc(size_t size) {
  return allocator.NextFails() ? Refused() : Counted(__real_malloc(size));
}

void* __wrap_calloc(size_t count, size_t size) {
  return allocator.NextFails() ? Refused() : Counted(__real_calloc(count, size));
}

void* __wrap_realloc(void* p, size_t size) {
  // Refusing before the real call leaves p valid and still counted, as a failed realloc must.
  if (allocator.NextFails()) return Refused();
  void* block = __real_realloc(p, size);
  // Growing a block keeps the count; only a realloc of null makes a new one.
  return p ? block : Counted(block);
}

void __wrap_free(void* p) {
  if (p) allocator.live--;
  __real_free(p);
}
