// Ring-buffer queues of pointers. The queue never owns what its entries point to.
#ifndef SIGMESH_FOUNDATION_RNQUEUE_H
#define SIGMESH_FOUNDATION_RNQUEUE_H

#include "foundation/RNArray.h"

class RNVQueue {
 public:
  RNVQueue() : nentries(0), head(0) {}
  // Copies slots, entry count and head; a copy whose slots cannot be obtained is empty.
  RNVQueue(const RNVQueue& other);
  RNVQueue& operator=(const RNVQueue& other);

  int NEntries() const { return nentries; }
  int NSlots() const { return slots.NEntries(); }
  bool IsEmpty() const { return nentries == 0; }
  // Entry at queue position k (0 is the front).
  void* Kth(int k) const { return slots.Kth((head + k) % slots.NEntries()); }
  void* operator[](int k) const { return Kth(k); }
  void* Head() const { return Kth(0); }
  void* Tail() const { return Kth(nentries - 1); }

  // Guarantees n slots; returns 0, changing nothing, when the queue cannot grow.
  int Resize(int n);
  // Inserts at queue position k (0 front, NEntries() back). Returns the slot, or null
  // (queue unchanged) when the queue cannot grow.
  void** InternalInsert(void* data, int k);
  void InternalRemove(int k);
  // Removes and returns the front entry; null when empty.
  void* Pop();
  // First slot in queue order holding data, or null.
  void** FindEntry(const void* data) const;
  // Drops every entry; the slots stay.
  void Empty() {
    nentries = 0;
    head = 0;
  }

  void Reverse();
  void Reverse(int start, int length);
  void Shift(int delta);
  void Shift(int start, int length, int delta);

  int IsValid() const { return 1; }

 private:
  void*& Slot(int k) { return slots[(head + k) % slots.NEntries()]; }

  RNVArray slots;
  int nentries;
  int head;
};

// Typed face of RNVQueue for pointer types T.
template <class T>
class RNQueue : public RNVQueue {
 public:
  RNQueue() = default;

  T Kth(int k) const { return (T)RNVQueue::Kth(k); }
  T operator[](int k) const { return Kth(k); }
  T Head() const { return (T)RNVQueue::Head(); }
  T Tail() const { return (T)RNVQueue::Tail(); }

  // Appends at the back; null when the queue cannot grow.
  T* Push(T data) { return (T*)RNVQueue::InternalInsert((void*)data, NEntries()); }
  T* Insert(T data) { return Push(data); }
  T* InsertHead(T data) { return (T*)RNVQueue::InternalInsert((void*)data, 0); }
  T* InternalInsert(T data, int k) { return (T*)RNVQueue::InternalInsert((void*)data, k); }
  T Pop() { return (T)RNVQueue::Pop(); }
  T* FindEntry(T data) const { return (T*)RNVQueue::FindEntry((const void*)data); }
  void RemoveHead() { RNVQueue::InternalRemove(0); }
  void RemoveTail() { RNVQueue::InternalRemove(NEntries() - 1); }
};

#endif
