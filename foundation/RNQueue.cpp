/*
 * Keeps the entries as a circular run over a slot array: queue position k lives in slot (head + k)
 * modulo the slot count. Work at either end therefore moves no other entry, while an insert or
 * removal in the middle moves the later ones by one. Inserts grow the array through Resize, which
 * has to rearrange a wrapped run because the modulus changes.
 */
#include "foundation/RNQueue.h"

RNVQueue::RNVQueue(const RNVQueue& other)
    : slots(other.slots), nentries(other.nentries), head(other.head) {
  // Without its slots, the copied head and count would index an array of the wrong size.
  if (slots.NEntries() != other.slots.NEntries()) nentries = head = 0;
}

RNVQueue& RNVQueue::operator=(const RNVQueue& other) {
  if (this == &other) return *this;
  slots = other.slots;
  if (slots.NEntries() == other.slots.NEntries()) {
    nentries = other.nentries;
    head = other.head;
  } else {
    nentries = head = 0;
  }
  return *this;
}

int RNVQueue::Resize(int n) {
  int old = slots.NEntries();
  if (old >= n) return 1;
  if (!slots.Resize(n)) return 0;
  // Every slot must be addressable, so the slot array is kept full.
  while (slots.NEntries() < slots.NAllocated()) slots.InternalInsert(nullptr, slots.NEntries());
  int S = slots.NEntries();
  int end = head + nentries;
  if (end <= old) return 1;
  // The queue wrapped: its last end-old entries sit at slots 0..end-old-1. Move them
  // behind the old slots, and what does not fit there back to the front.
  slots.Shift(0, S - old, old);
  // Needed when the growth is smaller than the wrapped part. With old 4, S 5, head 3 and 4
  // entries, slot 0 moves to slot 4, then slots 1 and 2 move down to 0 and 1.
  if (end > S) slots.Shift(S - old, end - S, -(S - old));
  return 1;
}

void** RNVQueue::InternalInsert(void* data, int k) {
  if (nentries >= RNVArray::MaxCapacity() || !Resize(nentries + 1)) return nullptr;
  int S = slots.NEntries();
  int n = nentries;
  nentries = n + 1;
  if (k == 0) {
    // Adding S keeps the dividend from going negative: head 0 steps back to S - 1.
    head = (head - 1 + S) % S;
  } else {
    for (int i = n; i > k; i--) Slot(i) = Slot(i - 1);
  }
  void*& slot = Slot(k);
  slot = data;
  return &slot;
}

// Entry k must exist; an empty queue may have no slots to take the modulus by.
void RNVQueue::InternalRemove(int k) {
  if (k == 0) {
    head = (head + 1) % slots.NEntries();
  } else {
    for (int i = k; i < nentries - 1; i++) Slot(i) = Slot(i + 1);
  }
  nentries--;
}

void* RNVQueue::Pop() {
  if (nentries == 0) return nullptr;
  void* data = slots[head % slots.NEntries()];
  head = (head + 1) % slots.NEntries();
  nentries--;
  return data;
}

void** RNVQueue::FindEntry(const void* data) const {
  int S = slots.NEntries();
  for (int i = 0; i < nentries; i++) {
    void** slot = slots.Entries() + (head + i) % S;
    if (*slot == data) return slot;
  }
  return nullptr;
}

void RNVQueue::Reverse() { Reverse(0, 0); }

void RNVQueue::Reverse(int start, int length) {
  if (start < 0) start = 0;
  if (start >= nentries) return;
  int end = (length <= 0 || length > nentries - start) ? nentries - 1 : start + length - 1;
  while (start < end) {
    void* t = Slot(start);
    Slot(start) = Slot(end);
    Slot(end) = t;
    start++;
    end--;
  }
}

void RNVQueue::Shift(int delta) { Shift(0, 0, delta); }

// Copies entries delta positions along without changing the count, so vacated positions keep their
// old values: a b c shifted by 1 becomes a a b. Sources that would land outside the queue are left
// out.
void RNVQueue::Shift(int start, int length, int delta) {
  if (delta == 0) return;
  if (start < 0) start = 0;
  int first, last;
  if (delta < 0) {
    if (start < -delta) start = -delta;
    first = start;
    last = nentries - 1;
  } else {
    first = start;
    last = nentries - delta - 1;
  }
  if (first > last) return;
  if (length > 0 && length < last - first + 1) last = first + length - 1;
  if (delta < 0) {
    for (int i = first; i <= last; i++) Slot(i + delta) = Slot(i);
  } else {
    for (int i = last; i >= first; i--) Slot(i + delta) = Slot(i);
  }
}
