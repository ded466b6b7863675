// Binary heap of record pointers keyed by a double inside the record or from a callback.
// The heap can keep, in each record, the address of the heap slot holding it, so that
// Update finds the entry in constant time.
#ifndef SIGMESH_FOUNDATION_RNHEAP_H
#define SIGMESH_FOUNDATION_RNHEAP_H

#include <new>

#include "foundation/RNError.h"

template <class T>
class RNHeap {
 public:
  typedef double (*ValueCallback)(T entry, void* data);
  typedef T** (*EntryCallback)(T entry, void* data);

  // Key at byte offset key_offset of each record; slot address kept at byte offset
  // slot_offset (negative: none). smallest_on_top nonzero puts the smallest key on top.
  RNHeap(int key_offset, int slot_offset, int smallest_on_top = 1)
      : value_offset(key_offset), entry_offset(slot_offset), least_first(smallest_on_top) {}
  // Same, with the offsets taken from the fields of a sample record.
  RNHeap(T base, double* value_ptr, T** entry_ptr = nullptr, int smallest_on_top = 1)
      : value_offset(Offset(base, value_ptr)),
        entry_offset(entry_ptr ? Offset(base, entry_ptr) : -1),
        least_first(smallest_on_top) {}
  // Key from key_callback; slot address kept in the cell slot_callback returns.
  RNHeap(ValueCallback key_callback, EntryCallback slot_callback, void* data,
         int smallest_on_top = 1)
      : value_callback(key_callback),
        entry_callback(slot_callback),
        callback_data(data),
        least_first(smallest_on_top) {}
  ~RNHeap() { delete[] entries; }
  RNHeap(const RNHeap&) = delete;
  RNHeap& operator=(const RNHeap&) = delete;

  int NEntries() const { return nentries; }
  int NAllocated() const { return nallocated; }
  bool IsEmpty() const { return nentries == 0; }
  T Kth(int k) const { return entries[k]; }
  T operator[](int k) const { return entries[k]; }
  // Top entry, null when empty.
  T Peek() const { return nentries > 0 ? entries[0] : nullptr; }
  int LeastFirst() const { return least_first; }

  // Adds an entry. Returns 0, heap unchanged, when the heap cannot grow.
  int Push(T entry);
  // Removes and returns the top entry; null when empty.
  T Pop();
  // Restores order after the key of an entry in the heap changed; entries not in the
  // heap are ignored.
  void Update(T entry);
  // Drops entries n and beyond (their registrations are cleared); storage stays.
  void Truncate(int n);
  void Empty() { Truncate(0); }

  // Sifts entry k down; returns its final index.
  int BubbleDown(int k);
  // Sifts entry k up; returns its final index.
  int BubbleUp(int k);
  // Orders entries left..right by ascending key, re-registering what moves.
  void Sort(int n, int left, int right);

 private:
  template <class P>
  static int Offset(T base, P* field) {
    return (int)((const char*)field - (const char*)base);
  }

  double Value(T entry) const {
    if (value_offset >= 0) return *(const double*)((const char*)entry + value_offset);
    if (value_callback) return (*value_callback)(entry, callback_data);
    RNAbort("No heap value callback or offset\n");
  }

  // True when key a belongs strictly above key b.
  bool Before(double a, double b) const { return least_first ? (a < b) : (a > b); }

  void Register(T entry, T* slot) {
    if (entry_offset >= 0) *(T**)((char*)entry + entry_offset) = slot;
    if (entry_callback) {
      T** cell = (*entry_callback)(entry, callback_data);
      if (cell) *cell = slot;
    }
  }

  void Store(int k, T entry) {
    entries[k] = entry;
    Register(entry, &entries[k]);
  }

  void SwapSlots(int i, int j) {
    T t = entries[i];
    Store(i, entries[j]);
    Store(j, t);
  }

  // Slot index of entry, or -1.
  int Find(T entry) const;

  T* entries = nullptr;
  int nentries = 0;
  int nallocated = 0;
  int value_offset = -1;
  int entry_offset = -1;
  ValueCallback value_callback = nullptr;
  EntryCallback entry_callback = nullptr;
  void* callback_data = nullptr;
  int least_first = 1;
};

template <class T>
int RNHeap<T>::Push(T entry) {
  if (nentries == nallocated) {
    if (nallocated >= (1 << 30)) return 0;
    int capacity = (nallocated == 0) ? 1 : 2 * nallocated;
    T* grown = new (std::nothrow) T[capacity];
    if (!grown) {
      RNFail("Unable to allocate heap entries");
      return 0;
    }
    T* old = entries;
    entries = grown;
    nallocated = capacity;
    // Entries moved, so their slot addresses change.
    for (int i = 0; i < nentries; i++) Store(i, old[i]);
    delete[] old;
  }
  Store(nentries, entry);
  nentries++;
  BubbleUp(nentries - 1);
  return 1;
}

template <class T>
T RNHeap<T>::Pop() {
  if (nentries == 0) return nullptr;
  T top = entries[0];
  Register(top, nullptr);
  nentries--;
  // With a single entry the top is also the last; it must not be registered again.
  if (nentries > 0) {
    Store(0, entries[nentries]);
    BubbleDown(0);
  }
  return top;
}

template <class T>
int RNHeap<T>::Find(T entry) const {
  T* slot = nullptr;
  if (entry_callback) {
    T** cell = (*entry_callback)(entry, callback_data);
    if (cell) slot = *cell;
  } else {
    for (int i = 0; i < nentries; i++)
      if (entries[i] == entry) return i;
    if (entry_offset >= 0) slot = *(T* const*)((const char*)entry + entry_offset);
  }
  if (!slot) return -1;
  // A stale registration (from before a Truncate, say) must not drive the sift.
  if (slot < entries || slot >= entries + nentries) return -1;
  int k = (int)(slot - entries);
  return (entries[k] == entry) ? k : -1;
}

template <class T>
void RNHeap<T>::Update(T entry) {
  int k = Find(entry);
  if (k < 0) return;
  k = BubbleDown(k);
  BubbleUp(k);
}

template <class T>
void RNHeap<T>::Truncate(int n) {
  if (n < 0) n = 0;
  if (n >= nentries) return;
  for (int i = n; i < nentries; i++) Register(entries[i], nullptr);
  nentries = n;
}

template <class T>
int RNHeap<T>::BubbleUp(int k) {
  while (k > 0) {
    int p = (k - 1) / 2;
    if (!Before(Value(entries[k]), Value(entries[p]))) break;
    SwapSlots(k, p);
    k = p;
  }
  return k;
}

template <class T>
int RNHeap<T>::BubbleDown(int k) {
  for (;;) {
    int c = 2 * k + 1;
    if (c >= nentries) break;
    double cv = Value(entries[c]);
    if (c + 1 < nentries) {
      double rv = Value(entries[c + 1]);
      if (Before(rv, cv)) {
        c = c + 1;
        cv = rv;
      }
    }
    if (!Before(cv, Value(entries[k]))) break;
    SwapSlots(k, c);
    k = c;
  }
  return k;
}

template <class T>
void RNHeap<T>::Sort(int n, int left, int right) {
  if (n > nentries) n = nentries;
  if (right >= n) right = n - 1;
  while (left < n && left < right) {
    // Hoare partition: stops on keys equal to the pivot, so equal keys cannot stall it.
    double pivot = Value(entries[(left + right) / 2]);
    int i = left, j = right;
    while (i <= j) {
      while (Value(entries[i]) < pivot) i++;
      while (Value(entries[j]) > pivot) j--;
      if (i <= j) {
        if (i != j) SwapSlots(i, j);
        i++;
        j--;
      }
    }
    if (left < j) Sort(n, left, j);
    left = i;
  }
}

#endif
