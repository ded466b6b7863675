/*
 * Exercises the pointer array RNArray: its capacity, storage lent by the caller, insertion,
 * removal, copying, sorting and moving of entries. Entries are addresses inside one static table;
 * Make builds an array from a list of table indexes and Contents turns an array back into such a
 * list, so expected results read as plain numbers. The integers stored in the table matter only to
 * the sorting test, which fills them first. Many checks also fix the capacity or the storage
 * pointer, because when storage is allocated, kept or released is part of what is tested.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "foundation/RNBasics.h"

namespace {

// Entries are addresses inside this table, so values read back are easy to name.
int values[64];

// The index must be from 0 to 63, the size of the table.
int* V(int i) { return &values[i]; }

// Subtracting the table's start gives the index back, so each entry must point into the table; a
// null entry has no index.
std::vector<int> Contents(const RNArray<int*>& a) {
  std::vector<int> out;
  for (int i = 0; i < a.NEntries(); i++) out.push_back((int)(a[i] - values));
  return out;
}

// Inserts one item at a time, so the capacity grows as it does for a caller: three items leave
// room for four.
RNArray<int*> Make(const std::vector<int>& items) {
  RNArray<int*> a;
  for (int i : items) a.Insert(V(i));
  return a;
}

TEST(RNArray, InsertionGrowsCapacityByPowersOfTwo) {
  RNArray<int*> a;
  EXPECT_EQ(a.NAllocated(), 0);
  EXPECT_EQ(a.Entries(), nullptr);
  // Element i is the capacity after i + 1 insertions: the fifth takes it from 4 to 8 and the ninth
  // from 8 to 16.
  const int expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
  for (int i = 0; i < 9; i++) {
    ASSERT_NE(a.Insert(V(i)), nullptr);
    EXPECT_EQ(a.NAllocated(), expected[i]) << "after " << i + 1 << " insertions";
  }
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(a.Head(), V(0));
  EXPECT_EQ(a.Tail(), V(8));
}

TEST(RNArray, ResizeGrowsAndNullsNewSlotsButNeverShrinks) {
  RNArray<int*> a = Make({0, 1, 2, 3});
  EXPECT_EQ(a.NAllocated(), 4);
  EXPECT_EQ(a.Resize(5), 1);
  EXPECT_EQ(a.NAllocated(), 8);
  // Resize changes the capacity and not the number of entries, so the new slots 4 to 7 are looked
  // at through Entries().
  for (int i = 4; i < 8; i++) EXPECT_EQ(a.Entries()[i], nullptr) << i;
  // A request below the capacity succeeds and changes nothing.
  EXPECT_EQ(a.Resize(3), 1);
  EXPECT_EQ(a.NAllocated(), 8);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3}));
}

// Storage on the stack: freeing it, as the array must never do, would be caught by the
// sanitizer build.
TEST(RNArray, GivenStorageIsUsedUntilOutgrownAndNeverFreed) {
  // The slots start with an address the arrays below never insert, so slots[3] shows that the
  // array wrote into this storage. They are declared outside the inner blocks to outlive the
  // arrays that use them.
  void* slots[4] = {V(60), V(60), V(60), V(60)};
  {
    RNArray<int*> a;
    EXPECT_EQ(a.UseStorage(slots, 4), 1);
    EXPECT_TRUE(a.UsesGivenStorage());
    EXPECT_EQ(a.NAllocated(), 4);
    for (int i = 0; i < 4; i++) ASSERT_NE(a.Insert(V(i)), nullptr);
    EXPECT_EQ(reinterpret_cast<void**>(a.Entries()), slots);
    EXPECT_EQ(slots[3], V(3));
    // The fifth entry moves them all to storage of the array's own, in order.
    ASSERT_NE(a.Insert(V(4)), nullptr);
    EXPECT_FALSE(a.UsesGivenStorage());
    EXPECT_NE(reinterpret_cast<void**>(a.Entries()), slots);
    EXPECT_EQ(a.NAllocated(), 8);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3, 4}));
  }
  {
    RNArray<int*> b;
    ASSERT_EQ(b.UseStorage(slots, 4), 1);
    b.Insert(V(7));
    b.Insert(V(8));
    // Leaving copies the entries to storage of the array's own before the given slots are let go.
    EXPECT_EQ(b.LeaveStorage(), 1);
    EXPECT_FALSE(b.UsesGivenStorage());
    EXPECT_NE(reinterpret_cast<void**>(b.Entries()), slots);
    EXPECT_EQ(Contents(b), (std::vector<int>{7, 8}));
    // Emptied with deallocation, an array on given storage just lets go of it.
    RNArray<int*> c;
    ASSERT_EQ(c.UseStorage(slots, 4), 1);
    c.Insert(V(9));
    c.Empty(1);
    EXPECT_EQ(c.NAllocated(), 0);
    EXPECT_EQ(c.Entries(), nullptr);
    EXPECT_FALSE(c.UsesGivenStorage());
    // An array that leaves given storage without entries has none at all.
    RNArray<int*> d;
    ASSERT_EQ(d.UseStorage(slots, 4), 1);
    EXPECT_EQ(d.LeaveStorage(), 1);
    EXPECT_EQ(d.Entries(), nullptr);
    EXPECT_EQ(d.NAllocated(), 0);
  }
  // Only an array without storage takes it, and only a power of two of slots.
  RNArray<int*> e = Make({1});
  // Make has already given this array storage, so the offer is refused with 0 and nothing changes.
  EXPECT_EQ(e.UseStorage(slots, 4), 0);
  EXPECT_FALSE(e.UsesGivenStorage());
  RNArray<int*> f;
  EXPECT_EQ(f.UseStorage(slots, 3), 0);
  EXPECT_EQ(f.UseStorage(nullptr, 4), 0);
  EXPECT_EQ(f.Entries(), nullptr);
  // A copy has storage of its own.
  RNArray<int*> g;
  ASSERT_EQ(g.UseStorage(slots, 4), 1);
  g.Insert(V(5));
  // The source still sits on the given slots here, yet the copy must not share them.
  RNArray<int*> copy(g);
  EXPECT_FALSE(copy.UsesGivenStorage());
  EXPECT_EQ(Contents(copy), (std::vector<int>{5}));
}

// Past a few megabytes the storage comes another way; entries and null slots are the same.
TEST(RNArray, LargeArraysKeepTheirEntriesAndNullTheirNewSlots) {
  RNArray<int*> a;
  // An exact power of two, 1048576: inserting that many fills the capacity completely, so asking
  // for one more doubles it.
  const int n = 1 << 20;
  // The remainder keeps the address inside the 64-entry table.
  for (int i = 0; i < n; i++) ASSERT_NE(a.Insert(V(i % 64)), nullptr);
  EXPECT_EQ(a.NAllocated(), n);
  ASSERT_EQ(a.Resize(n + 1), 1);
  EXPECT_EQ(a.NAllocated(), 2 * n);
  for (int i = 0; i < n; i++) ASSERT_EQ(a[i], V(i % 64)) << i;
  for (int i = n; i < 2 * n; i++) ASSERT_EQ(a.Entries()[i], nullptr) << i;
}

TEST(RNArray, ResizeBeyondTheLargestCapacityFailsAndChangesNothing) {
  // The error file is null only around the two requests meant to fail and is stderr again before
  // the checks.
  RNSetErrorFile(nullptr);
  RNArray<int*> a = Make({0, 1});
  EXPECT_EQ(a.Resize(INT_MAX), 0);
  // One above the maximum is the smallest request that must be refused.
  EXPECT_EQ(a.Resize(RNVArray::MaxCapacity() + 1), 0);
  RNSetErrorFile(stderr);
  EXPECT_EQ(a.NAllocated(), 2);
  EXPECT_EQ(Contents(a), (std::vector<int>{0, 1}));
}

TEST(RNArray, InsertAndRemoveAtPositions) {
  struct Case {
    std::vector<int> start;
    int op, index, value;
    std::vector<int> result;
  };
  enum { kInsert, kRemove };
  const Case cases[] = {
      {{}, kInsert, 0, 7, {7}},
      {{1, 2, 3}, kInsert, 0, 7, {7, 1, 2, 3}},
      {{1, 2, 3}, kInsert, 1, 7, {1, 7, 2, 3}},
      {{1, 2, 3}, kInsert, 3, 7, {1, 2, 3, 7}},
      {{1, 2, 3}, kRemove, 0, 0, {2, 3}},
      {{1, 2, 3}, kRemove, 1, 0, {1, 3}},
      {{1, 2, 3}, kRemove, 2, 0, {1, 2}},
      {{1}, kRemove, 0, 0, {}},
  };
  for (const Case& c : cases) {
    RNArray<int*> a = Make(c.start);
    // Compared only after a removal, which must keep the capacity; an insertion may have to grow
    // it.
    int capacity = a.NAllocated();
    if (c.op == kInsert) {
      // Returns the slot that received the value. An index equal to the number of entries appends,
      // as the first and fourth cases show.
      int** slot = a.InternalInsert(V(c.value), c.index);
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(*slot, V(c.value));
    } else {
      a.RemoveKth(c.index);
      EXPECT_EQ(a.NAllocated(), capacity);
    }
    EXPECT_EQ(Contents(a), c.result) << "op " << c.op << " at " << c.index;
  }
}

TEST(RNArray, RemoveByValueFindAndTruncate) {
  RNArray<int*> a = Make({4, 5, 6, 5});
  // The value stands at positions 1 and 3, and the search returns the slot of the first.
  EXPECT_EQ(a.FindEntry(V(5)), a.Entries() + 1);
  EXPECT_EQ(a.FindEntry(V(9)), nullptr);
  // Takes out only the first match, so the second 5 remains; removing a value that is absent
  // changes nothing.
  a.Remove(V(5));
  EXPECT_EQ(Contents(a), (std::vector<int>{4, 6, 5}));
  a.Remove(V(9));
  EXPECT_EQ(Contents(a), (std::vector<int>{4, 6, 5}));
  a.RemoveTail();
  EXPECT_EQ(Contents(a), (std::vector<int>{4, 6}));
  // A length above the number of entries is ignored rather than filled up.
  a.Truncate(5);
  EXPECT_EQ(a.NEntries(), 2);
  a.Truncate(1);
  EXPECT_EQ(Contents(a), (std::vector<int>{4}));
}

TEST(RNArray, EmptyKeepsOrReleasesStorage) {
  RNArray<int*> a = Make({1, 2, 3});
  // With 0 the entries go but the capacity of 4 stays; with 1, further down, the storage is
  // released as well.
  a.Empty(0);
  EXPECT_EQ(a.NEntries(), 0);
  EXPECT_EQ(a.NAllocated(), 4);
  EXPECT_NE(a.Entries(), nullptr);
  a.Insert(V(1));
  a.Empty(1);
  EXPECT_EQ(a.NEntries(), 0);
  EXPECT_EQ(a.NAllocated(), 0);
  EXPECT_EQ(a.Entries(), nullptr);
}

TEST(RNArray, CopyAndAssign) {
  RNArray<int*> empty;
  RNArray<int*> empty_copy(empty);
  EXPECT_EQ(empty_copy.NAllocated(), 0);
  EXPECT_EQ(empty_copy.Entries(), nullptr);

  for (int n : {1, 3, 4, 5}) {
    std::vector<int> items;
    for (int i = 0; i < n; i++) items.push_back(i);
    RNArray<int*> a = Make(items);
    // Gives the source far more room than it uses, so the checks show that a copy is sized by its
    // entries: 1 takes 1, 3 or 4 take 4, and 5 take 8.
    a.Resize(32);
    RNArray<int*> copy(a);
    EXPECT_EQ(Contents(copy), items);
    EXPECT_EQ(copy.NAllocated(), n == 1 ? 1 : (n <= 4 ? 4 : 8)) << n;
  }

  RNArray<int*> big = Make({1, 2, 3, 4, 5, 6});
  RNArray<int*> small = Make({9});
  big = small;
  EXPECT_EQ(Contents(big), (std::vector<int>{9}));
  // Assignment reuses larger storage: the target keeps its capacity of 8 for a single entry.
  EXPECT_EQ(big.NAllocated(), 8);
  small = Make({1, 2, 3});
  EXPECT_EQ(Contents(small), (std::vector<int>{1, 2, 3}));
}

TEST(RNArray, AppendIncludingItself) {
  RNArray<int*> a = Make({1, 2});
  RNArray<int*> b = Make({3, 4, 5});
  EXPECT_EQ(a.Append(b), 1);
  EXPECT_EQ(Contents(a), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(a.NAllocated(), 8);
  RNArray<int*> c = Make({1, 2, 3});
  // The array has room for four and needs six, so its storage must grow while it is also the
  // source being read.
  EXPECT_EQ(c.Append(c), 1);
  EXPECT_EQ(Contents(c), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

// Receives pointers to slots, as a qsort comparison does, so it takes two dereferences to reach
// the integer.
int CompareTargets(const void* a, const void* b) {
  int x = **(int*const*)a, y = **(int*const*)b;
  return (x < y) ? -1 : (x > y);
}

// Receives the entries themselves, so one dereference is enough; data points to a counter of the
// calls.
int CompareTargetsWithData(int* a, int* b, void* data) {
  ++*(int*)data;
  return (*a < *b) ? -1 : (*a > *b);
}

TEST(RNArray, SortAndBubbleSort) {
  // Seven and ten share no factor, so the ten values are distinct and only one sorted order
  // exists.
  for (int i = 0; i < 10; i++) values[i] = (i * 7) % 10;  // 0 7 4 1 8 5 2 9 6 3
  RNArray<int*> a = Make({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  RNArray<int*> b(a);
  a.Sort(CompareTargets);
  int calls = 0;
  b.BubbleSort(CompareTargetsWithData, &calls);
  // One comparison for each pair of ten entries, 10 * 9 / 2 = 45, with no early end.
  EXPECT_EQ(calls, 45);
  for (int i = 0; i < 10; i++) {
    EXPECT_EQ(*a[i], i);
    EXPECT_EQ(*b[i], i);
  }
}

TEST(RNArray, ReverseRanges) {
  struct Case {
    int start, length;
    std::vector<int> result;
  } cases[] = {
      {0, 0, {5, 4, 3, 2, 1}},  {1, 3, {1, 4, 3, 2, 5}}, {2, 0, {1, 2, 5, 4, 3}},
      {2, 10, {1, 2, 5, 4, 3}}, {5, 2, {1, 2, 3, 4, 5}}, {4, 1, {1, 2, 3, 4, 5}},
  };
  // A length of 0 reaches to the end, and a longer one is cut there: start 2 with length 10
  // reverses just 3, 4, 5. A start at the end changes nothing.
  for (const Case& c : cases) {
    RNArray<int*> a = Make({1, 2, 3, 4, 5});
    a.Reverse(c.start, c.length);
    EXPECT_EQ(Contents(a), c.result) << c.start << "," << c.length;
  }
  RNArray<int*> a = Make({1, 2, 3});
  a.Reverse();
  EXPECT_EQ(Contents(a), (std::vector<int>{3, 2, 1}));
}

TEST(RNArray, ShiftRuns) {
  struct Case {
    int start, length, delta;
    std::vector<int> result;
  } cases[] = {
      {0, 0, 0, {1, 2, 3, 4, 5}},
      {0, 0, 2, {1, 2, 1, 2, 3}},  // left-behind slots keep their values
      {0, 0, -2, {3, 4, 5, 4, 5}},
      {1, 2, 1, {1, 2, 2, 3, 5}},
      {0, 1, -1, {2, 2, 3, 4, 5}},  // start raised to 1
      {3, 0, -1, {1, 2, 4, 5, 5}},
      {4, 0, 1, {1, 2, 3, 4, 5}},  // nothing lands inside
      {0, 0, 5, {1, 2, 3, 4, 5}},
  };
  // A shift copies a run and leaves the number of entries alone. Start 1, length 2, delta 1 copies
  // 2 and 3 one place right, over 3 and 4, giving 1, 2, 2, 3, 5. What would land outside the array
  // is dropped.
  for (const Case& c : cases) {
    RNArray<int*> a = Make({1, 2, 3, 4, 5});
    a.Shift(c.start, c.length, c.delta);
    EXPECT_EQ(Contents(a), c.result) << c.start << "," << c.length << "," << c.delta;
  }
  RNArray<int*> a = Make({1, 2, 3, 4});
  // With the delta alone the whole array shifts: the first entry drops out and the last slot keeps
  // its 4.
  a.Shift(-1);
  EXPECT_EQ(Contents(a), (std::vector<int>{2, 3, 4, 4}));
}

TEST(RNArray, SwapAndAssignThroughIndex) {
  RNArray<int*> a = Make({1, 2, 3});
  a.Swap(0, 2);
  EXPECT_EQ(Contents(a), (std::vector<int>{3, 2, 1}));
  // Swap takes positions, while SwapEntries takes pointers to the slots.
  a.SwapEntries(a.Entries(), a.Entries() + 1);
  EXPECT_EQ(Contents(a), (std::vector<int>{2, 3, 1}));
  a[1] = V(9);
  EXPECT_EQ(Contents(a), (std::vector<int>{2, 9, 1}));
  EXPECT_EQ(a.IsValid(), 1);
}

}  // namespace

namespace {

// Typed arrays add no data, so they may stand in for untyped ones.
static_assert(sizeof(RNArray<int*>) == sizeof(RNVArray), "typed array adds no data");
// Checked at compile time, so a data member added to the typed queue stops the build.
static_assert(sizeof(RNQueue<int*>) == sizeof(RNVQueue), "typed queue adds no data");

}  // namespace
