/*
 * Exercises a heap of record pointers that orders records by a double key and stores in each
 * record the address of the heap slot holding it. The tests push records, change keys or the
 * heap's extent, then check these back pointers with ExpectRegistered and the order by popping.
 * Keys and slots are reached through addresses in a sample record, through byte offsets, or
 * through callbacks. Each vector of records is filled before its heap is built, because the heap
 * holds addresses that a reallocation would leave dangling.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <vector>

#include "foundation/RNBasics.h"

namespace {

struct Record {
  double key;
  Record** slot;  // heap slot holding this record, kept by the heap
  // Written only through SlotCallback, so the callback test can tell its registration apart from
  // the offset-based one.
  Record** callback_slot;
};

// 3 and 8 occur twice, so ordinary runs meet ties too. Tests pick records by index here: index 9
// holds the smallest key, 0, and index 4 the largest, 9.
const std::vector<double> kKeys = {5, 3, 8, 1, 9, 2, 7, 3, 6, 0, 4, 8};

// Empties the heap: the loop ends when Pop returns null, so no null pointer may be stored as an
// entry.
std::vector<double> PopAll(RNHeap<Record*>& heap) {
  std::vector<double> keys;
  while (Record* r = heap.Pop()) keys.push_back(r->key);
  return keys;
}

// Every record in the heap is registered at its own slot.
void ExpectRegistered(const RNHeap<Record*>& heap) {
  for (int i = 0; i < heap.NEntries(); i++)
    EXPECT_EQ(*heap.Kth(i)->slot, heap.Kth(i)) << "slot " << i;
}

TEST(RNHeap, PopsInKeyOrderBothWays) {
  for (int least_first : {1, 0}) {
    std::vector<Record> records;
    for (double k : kKeys) records.push_back({k, nullptr, nullptr});
    // The key and slot positions are given as addresses inside the first record and apply to all
    // the others.
    RNHeap<Record*> heap(&records[0], &records[0].key, &records[0].slot, least_first);
    for (Record& r : records) {
      ASSERT_EQ(heap.Push(&r), 1);
      ExpectRegistered(heap);
    }
    EXPECT_EQ(heap.NEntries(), (int)kKeys.size());
    std::vector<double> expected = kKeys;
    std::sort(expected.begin(), expected.end());
    if (!least_first) std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(PopAll(heap), expected) << "least_first " << least_first;
    for (Record& r : records) EXPECT_EQ(r.slot, nullptr);
    EXPECT_EQ(heap.Pop(), nullptr);
  }
}

TEST(RNHeap, PoppingTheOnlyEntryClearsItsRegistration) {
  Record r = {1, nullptr, nullptr};
  RNHeap<Record*> heap(offsetof(Record, key), offsetof(Record, slot), 1);
  heap.Push(&r);
  EXPECT_NE(r.slot, nullptr);
  EXPECT_EQ(heap.Pop(), &r);
  EXPECT_EQ(r.slot, nullptr);
  EXPECT_EQ(heap.NEntries(), 0);
}

TEST(RNHeap, UpdateMovesAnEntryBothWays) {
  // Key 3 drops to -1 and must rise to the top, key 1 grows to 100 and must sink, 5 moves slightly
  // to 4.5, and the last case writes back the same 8.
  struct Case {
    int index;
    double new_key;
  } cases[] = {{7, -1}, {3, 100}, {0, 4.5}, {11, 8}};
  for (const Case& c : cases) {
    std::vector<Record> records;
    for (double k : kKeys) records.push_back({k, nullptr, nullptr});
    RNHeap<Record*> heap(&records[0], &records[0].key, &records[0].slot, 1);
    for (Record& r : records) heap.Push(&r);
    // The key is changed in place first; the heap learns of it only through the Update call that
    // follows.
    records[c.index].key = c.new_key;
    heap.Update(&records[c.index]);
    ExpectRegistered(heap);
    // True only for the -1 case, which lies below every other key and so must be at the top.
    if (c.new_key < 0) {
      EXPECT_EQ(heap.Kth(0), &records[c.index]);
    }
    std::vector<double> expected;
    for (const Record& r : records) expected.push_back(r.key);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PopAll(heap), expected) << "index " << c.index;
  }
}

TEST(RNHeap, UpdateIgnoresEntriesNotInTheHeap) {
  std::vector<Record> records;
  for (double k : kKeys) records.push_back({k, nullptr, nullptr});
  RNHeap<Record*> heap(&records[0], &records[0].key, &records[0].slot, 1);
  for (Record& r : records) heap.Push(&r);
  // Drops eight of the twelve records. Which four stay is not assumed, so the end of the test
  // checks only count and order.
  heap.Truncate(4);
  EXPECT_EQ(heap.NEntries(), 4);
  for (Record& r : records) {
    // One key changes at a time, with its Update straight after, so at most one entry is out of
    // place when Update runs.
    r.key = -r.key;
    heap.Update(&r);
  }
  EXPECT_EQ(heap.NEntries(), 4);
  ExpectRegistered(heap);
  std::vector<double> keys = PopAll(heap);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(keys.size(), 4u);
}

double KeyCallback(Record* r, void* data) {
  ++*(int*)data;
  return r->key;
}

// Returns the address of the field, not its value, so that the heap can write the slot into the
// record.
Record*** SlotCallback(Record* r, void*) { return &r->callback_slot; }

TEST(RNHeap, CallbacksGiveKeysAndKeepSlots) {
  std::vector<Record> records;
  for (double k : kKeys) records.push_back({k, nullptr, nullptr});
  int calls = 0;
  RNHeap<Record*> heap(KeyCallback, SlotCallback, &calls, 0);
  for (Record& r : records) heap.Push(&r);
  EXPECT_GT(calls, 0);
  for (int i = 0; i < heap.NEntries(); i++) EXPECT_EQ(*heap.Kth(i)->callback_slot, heap.Kth(i));
  records[9].key = 50;  // key 0 becomes the largest
  heap.Update(&records[9]);
  EXPECT_EQ(heap.Pop(), &records[9]);
  EXPECT_EQ(records[9].callback_slot, nullptr);
  std::vector<double> keys = PopAll(heap);
  // Ascending when read backwards means the keys came out largest first, as the 0 passed to the
  // constructor asks.
  EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend()));
}

TEST(RNHeap, EqualKeysComeOutWithoutError) {
  std::vector<Record> records(20, Record{2.0, nullptr, nullptr});
  RNHeap<Record*> heap(&records[0], &records[0].key, &records[0].slot, 1);
  for (Record& r : records) heap.Push(&r);
  std::vector<Record*> popped;
  while (Record* r = heap.Pop()) popped.push_back(r);
  EXPECT_EQ(popped.size(), records.size());
  // With equal keys the pop order is open, so the pointers are sorted and searched for duplicates:
  // twenty distinct ones mean no record was lost or returned twice.
  std::sort(popped.begin(), popped.end());
  EXPECT_EQ(std::unique(popped.begin(), popped.end()), popped.end());
}

TEST(RNHeap, SortOrdersARangeAndReregisters) {
  std::vector<double> keys = {5, 3, 3, 8, 1, 3, 9, 2, 3, 7};
  std::vector<Record> records;
  for (double k : keys) records.push_back({k, nullptr, nullptr});
  RNHeap<Record*> heap(&records[0], &records[0].key, &records[0].slot, 1);
  for (Record& r : records) heap.Push(&r);
  int n = heap.NEntries();
  // The last argument is the final index of the range, inclusive, so this sorts the whole heap.
  heap.Sort(n, 0, n - 1);
  ExpectRegistered(heap);
  std::vector<double> sorted;
  for (int i = 0; i < n; i++) sorted.push_back(heap.Kth(i)->key);
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(sorted, keys);
  // A range starting at or past n is left alone.
  std::vector<Record*> before;
  for (int i = 0; i < n; i++) before.push_back(heap.Kth(i));
  heap.Sort(n, n, n + 3);
  for (int i = 0; i < n; i++) EXPECT_EQ(heap.Kth(i), before[i]);
}

// The first push succeeds because a lone entry needs no comparison; the second needs keys, and
// with both offsets at -1 and no callback there is nowhere to read them.
TEST(RNHeapDeathTest, NoKeySourceAbortsOnSecondPush) {
  Record a = {1, nullptr, nullptr}, b = {2, nullptr, nullptr};
  RNHeap<Record*> heap(-1, -1, 1);
  EXPECT_EQ(heap.Push(&a), 1);
  EXPECT_EXIT(heap.Push(&b), testing::KilledBySignal(SIGABRT),
              "No heap value callback or offset\n\n");
}

}  // namespace
