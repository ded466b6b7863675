// Runs under resource limits: the memory the process may have decides the thread count or
// refuses the run before any work, and threads that cannot be started are done without.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "run_tool.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";
const unsigned long long kMiB = 1024 * 1024;

std::string WritePoints(const ScratchDir& dir, size_t n) {
  std::string bytes;
  for (size_t i = 0; i < n; i++) {
    float record[6] = {0.01f * i, -0.02f * i, 0.03f * i, 0, 0, 1};
    bytes.append((const char*)record, sizeof(record));
  }
  WriteBytes(dir.Path("p.pts"), bytes);
  return dir.Path("p.pts");
}

// Each point at bandwidth 512 with 2 shells holds about 75 MiB (samples, coefficients,
// sample positions, transform scratch, stack): four threads need 300 MiB, two fit.
TEST(Limits, ThreadsFollowTheAddressSpaceLeft) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer needs more address space";
  ScratchDir dir;
  const std::string points = WritePoints(dir, 4);
  ToolRun run = RunTool({kKnot, dir.Path("out.shd"), "-points", points, "-bandwidth", "512",
                         "-nshells", "2", "-threads", "4"},
                        {{RLIMIT_AS, 200 * kMiB}});
  ASSERT_EQ(run.status, 0) << run.err;
  auto records = ReadRecords(ReadBytes(dir.Path("out.shd")));
  ASSERT_EQ(records.size(), 4u);
  for (const auto& record : records) EXPECT_EQ(record.size(), 2u);
}

TEST(Limits, RunThatCannotHoldOnePointIsRefusedBeforeWork) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer needs more address space";
  ScratchDir dir;
  WriteBytes(dir.Path("out.shd"), "previous output");
  const std::vector<std::vector<std::string>> options = {
      {"-bandwidth", "1024", "-nshells", "2"},
      // 128 x 128 x 20000 samples alone take 2.4 GiB.
      {"-bandwidth", "64", "-nshells", "20000"},
  };
  for (const auto& extra : options) {
    SCOPED_TRACE(extra[1]);
    std::vector<std::string> args = {kKnot, dir.Path("out.shd")};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolRun run = RunTool(args, {{RLIMIT_AS, 200 * kMiB}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("Not enough memory for one point: " + extra[3] +
                                " shells of bandwidth " + extra[1] + " need ",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadBytes(dir.Path("out.shd")), "previous output");
    EXPECT_EQ(ListDir(dir.Path("")), std::vector<std::string>{"out.shd"});
  }
}

// 500,000 points take about 38 MiB: a points file is checked against the memory left
// before it is read, and a pipe at every doubling of its array.
TEST(Limits, PointsBeyondTheMemoryLeftAreRefused) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer needs more address space";
  ScratchDir dir;
  const std::string points = WritePoints(dir, 500000);
  WriteBytes(dir.Path("out.shd"), "previous output");
  ToolRun run = RunTool({kKnot, dir.Path("out.shd"), "-points", points}, {{RLIMIT_AS, 24 * kMiB}});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err.rfind("Unable to allocate 500000 points for " + points + " (", 0), 0u)
      << run.err;
  EXPECT_EQ(ReadBytes(dir.Path("out.shd")), "previous output");
}

// Whatever memory the process has, a run either succeeds, is refused before any work, or
// fails with a message: never a signal, never a file under the target's name that the
// run did not finish, never a temporary file left behind.
TEST(Limits, EveryAddressSpaceLimitEndsInAReportedOutcome) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer needs more address space";
  ScratchDir dir;
  const std::string points = WritePoints(dir, 10);
  for (unsigned long long mib = 14; mib <= 34; mib += 2) {
    SCOPED_TRACE(mib);
    remove(dir.Path("out.shd").c_str());
    remove(dir.Path("out.shd.partial").c_str());
    ToolRun run = RunTool({kKnot, dir.Path("out.shd"), "-points", points, "-bandwidth", "64",
                           "-nshells", "8", "-sig", "3", "-threads", "4"},
                          {{RLIMIT_AS, mib * kMiB}});
    const std::vector<std::string> files = ListDir(dir.Path(""));
    if (run.status == 0) {
      EXPECT_EQ(ReadRecords(ReadBytes(dir.Path("out.shd"))).size(), 10u);
      EXPECT_EQ(files, (std::vector<std::string>{"out.shd", "p.pts"}));
      continue;
    }
    ASSERT_TRUE(run.status == 1 || run.status == 255) << run.status << " " << run.err;
    if (run.status == 1) {
      EXPECT_EQ(run.err.rfind("Not enough memory for one point", 0), 0u);
    }
    EXPECT_FALSE(run.err.empty());
    for (const std::string& name : files) {
      EXPECT_TRUE(name == "p.pts" || name == "out.shd.partial") << name;
    }
  }
}

// With a thread stack of 1 GiB in an address space of 2 GiB, a second thread cannot be
// started, neither by the distance transform nor by the descriptor stage.
TEST(Limits, ThreadsThatCannotBeStartedAreDoneWithout) {
  if (UnderAddressSanitizer()) GTEST_SKIP() << "AddressSanitizer needs more address space";
  ScratchDir dir;
  const std::string points = WritePoints(dir, 40);
  std::vector<std::string> args = {kKnot, dir.Path("one.shd"), "-points", points, "-threads", "1"};
  ASSERT_EQ(RunTool(args).status, 0);
  args[1] = dir.Path("eight.shd");
  args.back() = "8";
  ToolRun run = RunTool(args, {{RLIMIT_STACK, 1024 * kMiB}, {RLIMIT_AS, 2048 * kMiB}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadBytes(dir.Path("eight.shd")) == ReadBytes(dir.Path("one.shd")));
}

}  // namespace
