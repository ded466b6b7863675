/*
 * Keeps an ordered, growable array of untyped pointers in one block that is either the array's own
 * heap memory or storage lent by a caller, as the given flag records. Operations that add or copy
 * entries secure room through Resize first and raise nentries only after it succeeds, so a failed
 * allocation leaves the existing entries intact. Capacities set here are powers of two. The
 * pointed-to objects are never freed here, only the block of pointers.
 */
#include "foundation/RNArray.h"

#include <cstdlib>
#include <cstring>

#include "foundation/RNError.h"
#include "foundation/RNMem.h"

namespace {

// From this size on, storage comes from calloc.
constexpr size_t kLargeArrayBytes = size_t(4) << 20;

// Smallest power of two not below n (1 for n <= 1); n is at most MaxCapacity().
int GrownCapacity(int n) {
  // Doubles from 1: a request for 5 gives 8, and 8 stays 8.
  int capacity = 1;
  while (capacity < n) capacity *= 2;
  return capacity;
}

}  // namespace

RNVArray::RNVArray(const RNVArray& other) : entries(nullptr), nallocated(0), given(0), nentries(0) {
  if (other.nentries > 0 && Resize(other.nentries)) {
    memcpy(entries, other.entries, (size_t)other.nentries * sizeof(void*));
    nentries = other.nentries;
  }
}

RNVArray::~RNVArray() {
  if (!given) free(entries);
}

RNVArray& RNVArray::operator=(const RNVArray& other) {
  if (this == &other) return *this;
  if (!Resize(other.nentries)) return *this;
  if (other.nentries > 0) memcpy(entries, other.entries, (size_t)other.nentries * sizeof(void*));
  nentries = other.nentries;
  return *this;
}

int RNVArray::Resize(int n) {
  if (Reserve(n)) return 1;
  // Beyond the maximum the plain count is reported, because doubling up to it could overflow an
  // int.
  RNFail("Unable to allocate array of %d entries", n > MaxCapacity() ? n : GrownCapacity(n));
  return 0;
}

// Replaces the block with a larger one whose slots past the entries are null. The fields change
// only after the allocation succeeds; n must not be below nentries, or the copy would overrun the
// new block.
int RNVArray::Grow(int n) {
  if (n > MaxCapacity()) return 0;
  int capacity = GrownCapacity(n);
  size_t bytes = (size_t)capacity * sizeof(void*);
  void** grown;
  if (bytes >= kLargeArrayBytes) {
    // A large block from calloc comes as fresh pages that are zero already: the slots
    // beyond the entries need no writing, and take no memory until they are used.
    grown = (void**)calloc((size_t)capacity, sizeof(void*));
    if (!grown) return 0;
    RNPreferHugePages(grown, bytes);
    if (nentries > 0) memcpy(grown, entries, (size_t)nentries * sizeof(void*));
    if (!given) free(entries);
  } else {
    // Given storage stays where it is, for its giver.
    grown = (void**)realloc(given ? nullptr : entries, bytes);
    if (!grown) return 0;
    if (given && nentries > 0) memcpy(grown, entries, (size_t)nentries * sizeof(void*));
    for (int i = nentries; i < capacity; i++) grown[i] = nullptr;
  }
  given = 0;
  entries = grown;
  nallocated = capacity;
  return 1;
}

// Requires k from 0 to nentries. Entries move up from the end so none is overwritten before it is
// copied. The returned slot address holds only until the block is next replaced.
void** RNVArray::InternalInsert(void* data, int k) {
  if (nentries >= MaxCapacity() || !Resize(nentries + 1)) return nullptr;
  for (int i = nentries; i > k; i--) entries[i] = entries[i - 1];
  nentries++;
  entries[k] = data;
  return &entries[k];
}

// Closes the gap and keeps the order; k must be a valid index. The old last pointer stays in the
// slot past the new count.
void RNVArray::InternalRemove(int k) {
  for (int i = k; i < nentries - 1; i++) entries[i] = entries[i + 1];
  nentries--;
}

void** RNVArray::FindEntry(const void* data) const {
  for (int i = 0; i < nentries; i++)
    if (entries[i] == data) return &entries[i];
  return nullptr;
}

void RNVArray::Truncate(int n) {
  if (n < 0) n = 0;
  if (n < nentries) nentries = n;
}

void RNVArray::Empty(int deallocate) {
  nentries = 0;
  if (deallocate) {
    if (!given) free(entries);
    entries = nullptr;
    nallocated = 0;
    given = 0;
  }
}

// Takes storage only while the array has no block, and only in power-of-two sizes: 8 & 7 is 0, but
// 6 & 5 is 4. The caller keeps ownership and must keep it alive while the array uses it.
int RNVArray::UseStorage(void** storage, int n) {
  if (entries || !storage || n <= 0 || n > MaxCapacity() || (n & (n - 1))) return 0;
  entries = storage;
  nallocated = n;
  given = 1;
  return 1;
}

// Moves the entries to the array's own memory so the lender can reclaim its block. If malloc
// fails, the array still uses the lent storage.
int RNVArray::LeaveStorage() {
  if (!given) return 1;
  void** own = nullptr;
  if (nentries > 0) {
    int capacity = GrownCapacity(nentries);
    own = (void**)malloc((size_t)capacity * sizeof(void*));
    if (!own) return 0;
    memcpy(own, entries, (size_t)nentries * sizeof(void*));
    for (int i = nentries; i < capacity; i++) own[i] = nullptr;
    nallocated = capacity;
  } else {
    nallocated = 0;
  }
  entries = own;
  given = 0;
  return 1;
}

int RNVArray::Append(const RNVArray& other) {
  if (other.nentries == 0) return 1;
  // 64-bit sum: two large arrays must not wrap to a small request.
  long long total = (long long)nentries + other.nentries;
  if (total > MaxCapacity()) {
    RNFail("Unable to allocate array of %lld entries", total);
    return 0;
  }
  // Appending an array to itself: remember its count before it grows.
  int count = other.nentries;
  if (!Resize((int)total)) return 0;
  // Reads other.entries after the resize, so a self-append copies from the new block.
  memmove(entries + nentries, other.entries, (size_t)count * sizeof(void*));
  nentries += count;
  return 1;
}

// The comparator receives addresses of slots, not the entries themselves as in BubbleSort. Equal
// entries may end in any order.
void RNVArray::Sort(int (*compare)(const void*, const void*)) {
  if (nentries > 1) qsort(entries, (size_t)nentries, sizeof(void*), compare);
}

void RNVArray::BubbleSort(int (*compare)(void*, void*, void*), void* data) {
  for (int i = 0; i < nentries; i++)
    for (int j = i + 1; j < nentries; j++)
      if ((*compare)(entries[j], entries[i], data) < 0) Swap(i, j);
}

void RNVArray::Reverse() { Reverse(0, 0); }

void RNVArray::Reverse(int start, int length) {
  if (start < 0) start = 0;
  if (start >= nentries) return;
  // A length of zero or less, or one too long, means through the last entry. With 5 entries, start
  // 1 and length 3 give end 3.
  int end = (length <= 0 || length > nentries - start) ? nentries - 1 : start + length - 1;
  while (start < end) Swap(start++, end--);
}

void RNVArray::Shift(int delta) { Shift(0, 0, delta); }

// Copies entries delta places along without changing the count. Those pushed past either end are
// lost, and vacated slots keep their old values: A B C D shifted by 1 becomes A A B C.
void RNVArray::Shift(int start, int length, int delta) {
  if (delta == 0) return;
  if (start < 0) start = 0;
  int first, last;
  if (delta < 0) {
    // An earlier start would write below index 0.
    if (start < -delta) start = -delta;
    first = start;
    last = nentries - 1;
  } else {
    first = start;
    last = nentries - delta - 1;
  }
  if (first > last) return;
  if (length > 0 && length < last - first + 1) last = first + length - 1;
  // The copy direction follows the shift, so each entry is read before it is overwritten.
  if (delta < 0) {
    for (int i = first; i <= last; i++) entries[i + delta] = entries[i];
  } else {
    for (int i = last; i >= first; i--) entries[i + delta] = entries[i];
  }
}
