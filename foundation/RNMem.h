// Byte-level memory utilities.
#ifndef SIGMESH_FOUNDATION_RNMEM_H
#define SIGMESH_FOUNDATION_RNMEM_H

#include <cstddef>
#include <new>

// Sets n bytes to 0.
void RNZero(void* buffer, int n);
// Copies n bytes; the source comes first.
void RNCopy(const void* source, void* destination, int n);
// -1, 0 or 1 by the first differing byte, compared as unsigned.
int RNCompare(const void* a, const void* b, int n);
// Exchanges n bytes through buffer, or through a buffer of its own when buffer is null.
// Returns 0 (nothing exchanged) when that buffer cannot be obtained.
int RNSwap(void* a, void* b, void* buffer, int n);
// Asks the system to back the whole huge pages (2 MiB) inside the n bytes at p with huge
// pages when they are first touched, which spares most of the page faults of filling a large
// block that has just been allocated. Only a hint, given for blocks of 4 MiB and more: where
// the system has no such pages nothing changes.
void RNAdviseHugePages(void* p, size_t n);
// Whether huge pages arrive faster than small ones on this system now: a virtual machine's
// host does not always have them free, and then each costs many times the small pages it
// replaces. Decided once per process by touching a few megabytes of each kind.
bool RNHugePagesPay();
// RNAdviseHugePages where RNHugePagesPay: the advice for blocks that are filled right away.
void RNPreferHugePages(void* p, size_t n);
// Maximum resident set size as getrusage reports it, or -1.
long RNMaxMemoryUsage();

// An owned array of n values (storage for one at least) that reports nothing itself: data is
// null when memory runs out.
template <typename T>
struct RNBuffer {
  T* data;
  explicit RNBuffer(size_t n) : data(new (std::nothrow) T[n ? n : 1]) {}
  ~RNBuffer() { delete[] data; }
  RNBuffer(const RNBuffer&) = delete;
  RNBuffer& operator=(const RNBuffer&) = delete;
  T& operator[](size_t i) { return data[i]; }
};

int RNInitMem();
void RNStopMem();

#endif
