/*
 * Exercises the value types and byte helpers of RNBasics.h: times, intervals, colours, flags,
 * class types, memory routines and huge-page advice. Table-driven tests compare one call per row.
 * Others push a single object through a chain of operations, so each expectation there relies on
 * the steps before it and a reordered step changes the numbers after it. Calls that might hang run
 * in a child process, and the huge-page check reads its result back from the kernel instead of
 * from the library.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

#include "foundation/RNBasics.h"

namespace {

// The second row needs a borrow: 10 - 8 = 2 seconds and 250000 - 750000 = -500000 microseconds
// make 1.5. The last row keeps a 100 microsecond difference visible beside a large seconds count.
TEST(RNTime, ElapsedCombinesSecondsAndMicroseconds) {
  struct Case {
    RNTime later, earlier;
    double seconds;
  } cases[] = {
      {RNTime(10, 500000), RNTime(8, 250000), 2.25},
      {RNTime(10, 250000), RNTime(8, 750000), 1.5},
      {RNTime(5, 0), RNTime(5, 0), 0.0},
      {RNTime(1000, 100), RNTime(1000, 0), 1e-4},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.later.Elapsed(c.earlier), c.seconds, 1e-6);
    EXPECT_EQ(c.later - c.earlier, c.later.Elapsed(c.earlier));
  }
}

TEST(RNTime, StartRecordsNowAndElapsedIsNotNegative) {
  RNTime before = RNCurrentTime();
  RNTime timer;
  timer.Start();
  // The clock may not advance between the two readings, so zero has to pass.
  EXPECT_GE(timer.Elapsed(before), 0.0);
  EXPECT_GE(timer.Elapsed(), 0.0);
  EXPECT_GT(timer.Seconds(), 0);
}

// Durations that make no sense return at once; the alarm ends a child that would
// otherwise sleep for ages or forever.
TEST(RNTimeDeathTest, SleepIgnoresNegativeAndAbsurdDurations) {
  const double inf = std::numeric_limits<double>::infinity();
  // NaN fails every ordered comparison, so a plain test for negative values would let it through.
  for (double seconds : {-1.0, -inf, std::nan(""), inf, 1e300, 3e9, 0.0}) {
    EXPECT_EXIT(
        {
          alarm(5);
          RNSleep(seconds);
          _exit(0);
        },
        testing::ExitedWithCode(0), "")
        << seconds;
  }
}

TEST(RNValues, PlainDataInOrder) {
  EXPECT_TRUE(std::is_trivially_copyable<RNInterval>::value);
  EXPECT_TRUE(std::is_trivially_copyable<RNRgb>::value);
  EXPECT_TRUE(std::is_trivially_copyable<RNFlags>::value);
  EXPECT_TRUE(std::is_trivially_copyable<RNTime>::value);
  EXPECT_EQ(sizeof(RNInterval), 2 * sizeof(double));
  EXPECT_EQ(sizeof(RNRgb), 3 * sizeof(double));
  EXPECT_EQ(sizeof(RNFlags), 8u);
  EXPECT_EQ(sizeof(RNTime), 2 * sizeof(int64_t));
  RNTime t(7, 9);
  // Copying the bytes out shows the field order, seconds first, without reading the object through
  // a pointer of another type.
  int64_t fields[2];
  memcpy(fields, &t, sizeof(fields));
  EXPECT_EQ(fields[0], 7);
  EXPECT_EQ(fields[1], 9);
  // A typed array adds no data to the untyped one.
  EXPECT_EQ(sizeof(RNArray<int*>), sizeof(RNVArray));
}

// The strictly signed intervals stop 1e-9 short of zero, and the infinite one is really the finite
// range -1e6 to 1e6.
TEST(RNInterval, NamedIntervals) {
  struct Case {
    RNInterval interval;
    double min, max;
  } cases[] = {
      {RNzero_interval, 0, 0},           {RNunit_interval, -1, 1},
      {RNpositive_interval, 1e-9, 1e6},  {RNnegative_interval, -1e6, -1e-9},
      {RNnonpositive_interval, -1e6, 0}, {RNnonnegative_interval, 0, 1e6},
      {RNinfinite_interval, -1e6, 1e6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.interval.Min(), c.min);
    EXPECT_EQ(c.interval.Max(), c.max);
  }
}

TEST(RNInterval, UnionAndIntersect) {
  RNInterval a(1, 3);
  a.Union(5);
  a.Union(RNInterval(-2, 0));
  EXPECT_EQ(a, RNInterval(-2, 5));
  EXPECT_EQ(a.Diameter(), 7);
  EXPECT_EQ(a.Mid(), 1.5);
  a.Intersect(RNInterval(0, 10));
  EXPECT_EQ(a, RNInterval(0, 5));
  // [0, 5] and [6, 7] share nothing: the larger minimum, 6, exceeds the smaller maximum, 5.
  a.Intersect(RNInterval(6, 7));
  EXPECT_TRUE(a.IsEmpty());
}

TEST(RNRgb, OperatorsWorkChannelByChannel) {
  double rgb[3] = {0.5, 0.25, 1.0};
  RNRgb c(rgb);
  EXPECT_EQ(c, RNRgb(0.5, 0.25, 1.0));
  c += RNRgb(0.5, 0.25, 0);
  EXPECT_EQ(c, RNRgb(1, 0.5, 1));
  c -= RNred_rgb;
  EXPECT_EQ(c, RNRgb(0, 0.5, 1));
  c *= RNRgb(2, 2, 0.5);
  EXPECT_EQ(c, RNRgb(0, 1, 0.5));
  // Channels are not clamped to 1: green reaches 2 here, and dividing by 4 then gives 0.5, where a
  // clamped value would give 0.25.
  c *= 2.0;
  EXPECT_EQ(c, RNRgb(0, 2, 1));
  c /= 4.0;
  EXPECT_EQ(c, RNRgb(0, 0.5, 0.25));
  EXPECT_NE(c, RNblack_rgb);
  EXPECT_EQ(RNnull_rgb, RNblack_rgb);
  EXPECT_EQ(RNyellow_rgb, RNred_rgb + RNgreen_rgb);
  EXPECT_EQ(RNwhite_rgb, RNcyan_rgb + RNred_rgb);
}

TEST(RNFlags, SetClearAndTestMasks) {
  RNFlags flags;
  EXPECT_EQ(flags.Flags(), 0u);
  flags.Add(0x5);
  EXPECT_TRUE(flags.IsSet(0x1));
  EXPECT_FALSE(flags.IsSet(0x2));
  EXPECT_TRUE(flags.AreSet(0x5));
  // 0x7 also asks for bit 1, which 0x5 lacks, so having some of the bits is not enough for AreSet.
  EXPECT_FALSE(flags.AreSet(0x7));
  flags.Remove(0x1);
  EXPECT_EQ(flags.Flags(), 0x4u);
  flags.Add(1ull << 63);
  EXPECT_TRUE(flags.IsSet(1ull << 63));
  // Toggling 0x4, still set from the first Add, clears it and leaves bit 63 alone.
  flags ^= 0x4;
  EXPECT_EQ((uint64_t)flags, 1ull << 63);
}

TEST(RNClassType, IdsFromNamesAreConsecutiveAndExplicitIdsDoNotCount) {
  RNClassType a("First");
  RNClassType explicit_id(1000, "Explicit");
  RNClassType b("Second");
  EXPECT_EQ(b.Id(), a.Id() + 1);
  EXPECT_EQ(explicit_id.Id(), 1000);
  EXPECT_STREQ(a.Name(), "First");
  EXPECT_STREQ(explicit_id.Name(), "Explicit");
  EXPECT_NE(a, b);

  // The name must be copied, since the caller's buffer changes after construction.
  char name[] = "Changing";
  RNClassType copied(name);
  name[0] = 'X';
  EXPECT_STREQ(copied.Name(), "Changing");

  RNClassType unnamed(nullptr);
  EXPECT_EQ(unnamed.Name(), nullptr);
  EXPECT_EQ(RNnull_class_type.Id(), 0);
  EXPECT_STREQ(RNnull_class_type.Name(), "");
}

TEST(RNMem, ZeroCopyAndCompare) {
  unsigned char a[4] = {1, 2, 3, 4}, b[4] = {9, 9, 9, 9};
  // The source comes first, unlike memcpy. With the arguments swapped both arrays would hold 9s
  // and still compare equal; the check of b[2] below would catch that.
  RNCopy(a, b, 4);
  EXPECT_EQ(memcmp(a, b, 4), 0);
  RNZero(b, 2);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 3);

  struct Case {
    unsigned char x[2], y[2];
    int expected;
  } cases[] = {
      {{1, 2}, {1, 2}, 0},
      {{1, 2}, {1, 3}, -1},
      {{2, 0}, {1, 9}, 1},
      // Bytes compare as unsigned.
      {{0x80, 0}, {0x01, 0}, 1},
  };
  // Results are exactly -1, 0 or 1, and the first differing byte decides: {2, 0} beats {1, 9}.
  for (const Case& c : cases) EXPECT_EQ(RNCompare(c.x, c.y, 2), c.expected);
}

TEST(RNMem, SwapThroughAnyBuffer) {
  for (int n : {1, 16, 1024, 1025, 5000}) {
    std::vector<unsigned char> a(n), b(n), a0, b0;
    // The two patterns differ at every index, because i and 255 - i never have the same parity, so
    // a byte left unswapped is noticed.
    for (int i = 0; i < n; i++) {
      a[i] = (unsigned char)i;
      b[i] = (unsigned char)(255 - i);
    }
    a0 = a;
    b0 = b;
    EXPECT_EQ(RNSwap(a.data(), b.data(), nullptr, n), 1);
    EXPECT_EQ(a, b0) << n;
    EXPECT_EQ(b, a0) << n;
    std::vector<unsigned char> buffer(n);
    // The second swap, through a caller's buffer of n bytes, must undo the first.
    EXPECT_EQ(RNSwap(a.data(), b.data(), buffer.data(), n), 1);
    EXPECT_EQ(a, a0) << n;
  }
}

// Whether the mapping that holds address carries the huge-page flag ("hg").
bool MarkedForHugePages(const void* address) {
  unsigned long probe = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address));
  FILE* maps = fopen("/proc/self/smaps", "r");
  if (!maps) return false;
  char line[512];
  bool inside = false, marked = false;
  while (fgets(line, sizeof(line), maps)) {
    unsigned long low, high;
    // Only a mapping's header line yields two numbers. "AnonHugePages:" begins with the hex digit
    // A, but no dash follows, so it counts as one and leaves the current mapping unchanged.
    if (sscanf(line, "%lx-%lx ", &low, &high) == 2)
      inside = probe >= low && probe < high;
    else if (inside && !strncmp(line, "VmFlags:", 8))
      marked = strstr(line, " hg") != nullptr;
  }
  fclose(maps);
  return marked;
}

// The advice shows as the huge-page flag of the mapping that holds the block; the
// preference gives it exactly when huge pages were found to arrive faster.
TEST(RNMem, AdviceMarksTheBlockForHugePages) {
  if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0)
    GTEST_SKIP() << "the system has no huge pages";
  const size_t n = size_t(16) << 20;
  for (bool always : {true, false}) {
    // A mapping of its own, which no earlier advice can have marked.
    void* mapped = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* block = static_cast<char*>(mapped);
    if (always)
      RNAdviseHugePages(block, n);
    else
      RNPreferHugePages(block, n);
    memset(block, 1, n);
    // Probing the middle keeps the check valid even if only an aligned inner part of the block is
    // marked. The expectation does not stop the test on failure, so the mapping is still released.
    EXPECT_EQ(MarkedForHugePages(block + n / 2), always || RNHugePagesPay()) << always;
    munmap(mapped, n);
  }
}

TEST(RNMem, MaxMemoryUsageIsPositive) { EXPECT_GT(RNMaxMemoryUsage(), 0); }

// Success is reported as 1, not 0.
TEST(RNBasics, InitialisationSucceeds) { EXPECT_EQ(RNInitBasics(), 1); }

}  // namespace
