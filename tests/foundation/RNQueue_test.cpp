/*
 * Tests a growable circular queue of pointers, mainly in states where the entries run past the
 * last slot and continue at the first. Entries are addresses within one array, so V turns a number
 * into a pointer, and Contents and Drain turn pointers back into numbers by subtraction. Contents
 * leaves the queue as it was, while Drain pops until null and empties it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/RNBasics.h"

namespace {

// Only the addresses matter; the stored integers are not read.
int values[64];

int* V(int i) { return &values[i]; }

std::vector<int> Contents(const RNQueue<int*>& q) {
  std::vector<int> out;
  for (int i = 0; i < q.NEntries(); i++) out.push_back((int)(q[i] - values));
  return out;
}

std::vector<int> Drain(RNQueue<int*>& q) {
  std::vector<int> out;
  while (int* p = q.Pop()) out.push_back((int)(p - values));
  return out;
}

// 1, 2, 3, 4 in a full queue of 4 slots whose head is at slot 3.
RNQueue<int*> Wrapped() {
  // Three pushes grow the queue to 4 slots and three pops move the head to slot 3. Then 1 goes
  // into slot 3 and 2, 3, 4 wrap into slots 0 to 2.
  RNQueue<int*> q;
  for (int i = 0; i < 3; i++) q.Push(V(0));
  for (int i = 0; i < 3; i++) q.Pop();
  for (int i = 1; i <= 4; i++) q.Push(V(i));
  return q;
}

TEST(RNQueue, WrappedQueueKeepsOrderThroughGrowth) {
  RNQueue<int*> q;
  for (int i = 1; i <= 4; i++) q.Push(V(i));
  EXPECT_EQ(q.NSlots(), 4);
  EXPECT_EQ(q.Pop(), V(1));
  EXPECT_EQ(q.Pop(), V(2));
  // 5 and 6 reuse the two slots freed by the pops, so the size stays 4 until 7 finds the queue
  // full and doubles it.
  q.Push(V(5));
  q.Push(V(6));
  EXPECT_EQ(q.NSlots(), 4);
  q.Push(V(7));
  EXPECT_EQ(q.NSlots(), 8);
  EXPECT_EQ(Drain(q), (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST(RNQueue, GrowthFromEveryHeadPosition) {
  // A wrapped queue of 8 slots grown to 16, with the head at every slot.
  for (int start = 0; start < 8; start++) {
    RNQueue<int*> q;
    // Sized up front so that the pushes and pops below only move the head and cause no growth.
    ASSERT_EQ(q.Resize(8), 1);
    for (int i = 0; i < start; i++) q.Push(V(0));
    for (int i = 0; i < start; i++) q.Pop();
    for (int i = 1; i <= 8; i++) q.Push(V(i));
    ASSERT_EQ(q.NSlots(), 8);
    for (int i = 9; i <= 12; i++) q.Push(V(i));
    EXPECT_EQ(q.NSlots(), 16);
    EXPECT_EQ(Drain(q), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}))
        << "head " << start;
  }
}

TEST(RNQueue, PopOfEmptyQueueReturnsNull) {
  RNQueue<int*> q;
  EXPECT_EQ(q.Pop(), nullptr);
  q.Push(V(1));
  q.Pop();
  EXPECT_EQ(q.Pop(), nullptr);
  EXPECT_EQ(q.NEntries(), 0);
  EXPECT_EQ(q.NSlots(), 1);
}

// Every case starts from a full, wrapped queue, so each insertion must also grow it. Index 4
// equals the entry count and appends.
TEST(RNQueue, InsertAndRemoveAtPositions) {
  struct Case {
    int op, index, value;
    std::vector<int> result;
  };
  enum { kInsert, kRemove };
  const Case cases[] = {
      {kInsert, 0, 9, {9, 1, 2, 3, 4}}, {kInsert, 2, 9, {1, 2, 9, 3, 4}},
      {kInsert, 4, 9, {1, 2, 3, 4, 9}}, {kRemove, 0, 0, {2, 3, 4}},
      {kRemove, 1, 0, {1, 3, 4}},       {kRemove, 3, 0, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    RNQueue<int*> q = Wrapped();
    if (c.op == kInsert) {
      int** slot = q.InternalInsert(V(c.value), c.index);
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(*slot, V(c.value));
    } else {
      q.InternalRemove(c.index);
    }
    EXPECT_EQ(Contents(q), c.result) << "op " << c.op << " at " << c.index;
  }
}

TEST(RNQueue, FindReverseShiftAndCopy) {
  RNQueue<int*> q = Wrapped();
  EXPECT_EQ(*q.FindEntry(V(3)), V(3));
  EXPECT_EQ(q.FindEntry(V(8)), nullptr);

  RNQueue<int*> copy(q);
  EXPECT_EQ(Contents(copy), (std::vector<int>{1, 2, 3, 4}));

  q.Reverse();
  EXPECT_EQ(Contents(q), (std::vector<int>{4, 3, 2, 1}));
  q.Reverse(1, 2);
  EXPECT_EQ(Contents(q), (std::vector<int>{4, 2, 3, 1}));
  // Entries move one place towards the front and the count stays 4, so the last place keeps its
  // old 1.
  q.Shift(-1);
  EXPECT_EQ(Contents(q), (std::vector<int>{2, 3, 1, 1}));
  // The two entries from index 0 move up one place: 2, 3 land on indices 1 and 2, and index 0
  // keeps its 2.
  q.Shift(0, 2, 1);
  EXPECT_EQ(Contents(q), (std::vector<int>{2, 2, 3, 1}));

  RNQueue<int*> assigned;
  assigned = copy;
  // Emptying the assigned queue must leave its source untouched.
  EXPECT_EQ(Drain(assigned), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Contents(copy), (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
