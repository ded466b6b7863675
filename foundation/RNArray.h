// Growable arrays of pointers. The array never owns what its entries point to.
#ifndef SIGMESH_FOUNDATION_RNARRAY_H
#define SIGMESH_FOUNDATION_RNARRAY_H

class RNVArray {
 public:
  RNVArray() : entries(nullptr), nallocated(0), nentries(0) {}
  // Capacity is the smallest power of two not below the source's entry count.
  RNVArray(const RNVArray& other);
  ~RNVArray();
  // Exact copy of the source's entries; capacity never shrinks.
  RNVArray& operator=(const RNVArray& other);

  int NEntries() const { return nentries; }
  int NAllocated() const { return nallocated; }
  bool IsEmpty() const { return nentries == 0; }
  void* Kth(int k) const { return entries[k]; }
  void* operator[](int k) const { return entries[k]; }
  void*& operator[](int k) { return entries[k]; }
  void* Head() const { return entries[0]; }
  void* Tail() const { return entries[nentries - 1]; }
  void** Entries() const { return entries; }
  // Index of the slot at address entry (which must be a slot of this array).
  int EntryIndex(void* const* entry) const { return (int)(entry - entries); }

  // Guarantees capacity for n entries; never shrinks. Returns 0, changing nothing, when
  // n is beyond the largest capacity or the storage cannot be obtained.
  int Resize(int n);
  // As Resize, but silent: for callers that report a failure in their own words, or
  // that only reserve ahead and can do without the room.
  int Reserve(int n) { return n <= nallocated ? 1 : Grow(n); }
  // Inserts data as entry k (0..NEntries()); later entries move up. Returns the slot of
  // the new entry, or null (array unchanged) when the array cannot grow.
  void** InternalInsert(void* data, int k);
  // Removes entry k; later entries move down.
  void InternalRemove(int k);
  // First slot holding data (pointer identity), or null.
  void** FindEntry(const void* data) const;
  void Truncate(int n);
  // Drops every entry; a nonzero argument also releases the storage.
  void Empty(int deallocate = 0);
  // Adds the other's entries at the tail. Returns 0, changing nothing, when it cannot grow.
  int Append(const RNVArray& other);

  // qsort; compare receives the addresses of two slots.
  void Sort(int (*compare)(const void*, const void*));
  // Swaps entries i < j when compare(entry j, entry i, data) is negative.
  void BubbleSort(int (*compare)(void*, void*, void*), void* data);
  void Reverse();
  // Entries start..start+length-1; a length of 0 or less, or past the end, means to the end.
  void Reverse(int start, int length);
  void Shift(int delta);
  void Shift(int start, int length, int delta);
  void Swap(int i, int j) {
    void* t = entries[i];
    entries[i] = entries[j];
    entries[j] = t;
  }
  void SwapEntries(void** a, void** b) {
    void* t = *a;
    *a = *b;
    *b = t;
  }

  int IsValid() const { return 1; }

  // Largest capacity: the largest power of two a signed 32-bit count holds.
  static constexpr int MaxCapacity() { return 1 << 30; }

 private:
  // Reserve's work when the capacity does not cover n.
  int Grow(int n);

  void** entries;
  int nallocated;
  int nentries;
};

// Typed face of RNVArray for pointer types T.
template <class T>
class RNArray : public RNVArray {
 public:
  RNArray() = default;

  T Kth(int k) const { return (T)RNVArray::Kth(k); }
  T operator[](int k) const { return (T)RNVArray::Kth(k); }
  T& operator[](int k) { return reinterpret_cast<T*>(Entries())[k]; }
  T Head() const { return (T)RNVArray::Head(); }
  T Tail() const { return (T)RNVArray::Tail(); }
  T* Entries() const { return reinterpret_cast<T*>(RNVArray::Entries()); }
  int EntryIndex(const T* entry) const { return (int)(entry - Entries()); }

  // Appends at the tail; null when the array cannot grow.
  T* Insert(T data) { return (T*)RNVArray::InternalInsert((void*)data, NEntries()); }
  T* InsertHead(T data) { return (T*)RNVArray::InternalInsert((void*)data, 0); }
  T* InsertKth(T data, int k) { return (T*)RNVArray::InternalInsert((void*)data, k); }
  T* InternalInsert(T data, int k) { return (T*)RNVArray::InternalInsert((void*)data, k); }
  // Removes the first entry equal to data; nothing when there is none.
  void Remove(T data) {
    void** slot = RNVArray::FindEntry((const void*)data);
    if (slot) RNVArray::InternalRemove(RNVArray::EntryIndex(slot));
  }
  void RemoveKth(int k) { RNVArray::InternalRemove(k); }
  void RemoveHead() { RNVArray::InternalRemove(0); }
  void RemoveTail() { RNVArray::InternalRemove(NEntries() - 1); }
  T* FindEntry(T data) const { return (T*)RNVArray::FindEntry((const void*)data); }
  void Swap(int i, int j) { RNVArray::Swap(i, j); }
  void SwapEntries(T* a, T* b) { RNVArray::SwapEntries((void**)a, (void**)b); }
  void BubbleSort(int (*compare)(T, T, void*), void* data) {
    RNVArray::BubbleSort((int (*)(void*, void*, void*))compare, data);
  }
  void Sort(int (*compare)(const void*, const void*)) { RNVArray::Sort(compare); }
};

#endif
