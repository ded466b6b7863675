// A write that fails partway through a record, under a file-size limit: what the run
// keeps ends with its last whole record.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "run_tool.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";
const std::string kPoints = std::string(SIGMESH_TEST_DATA) + "/reference/knot-24.pts";

// The file that holds the records of a failed run: "<target>.partial" where the run
// writes elsewhere and renames on success, else the target itself.
std::string KeptRecords(const std::string& target) {
  struct stat info;
  if (stat((target + ".partial").c_str(), &info) == 0) return ReadBytes(target + ".partial");
  return ReadBytes(target);
}

struct LimitCase {
  const char* name;
  bool header;
  long records;  // whole records below the limit
  long extra;    // bytes of the next record that still fit
};

TEST(WriteLimit, FileEndsWithTheLastWholeRecord) {
  // 24 points of type 3 with 4 shells of bandwidth 4: 128 values, 516 bytes a record.
  const long P = 24, N = 2 * 4 * 4 * 4, record = 4 + 4 * N;
  const std::vector<LimitCase> cases = {
      {"header, cut in the values", true, 2, 300},
      {"header, cut in a count", true, 3, 2},
      {"header, cut in the first record", true, 0, 5},
      {"no header, cut in the values", false, 2, 300},
      {"no header, cut in a count", false, 5, 3},
      {"no header, cut in the first record", false, 0, 100},
  };
  ScratchDir dir;
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {kKnot, "",         "-points", kPoints,      "-sig",
                                     "3",   "-nshells", "4",       "-bandwidth", "4"};
    if (c.header) args.push_back("-header");
    args[1] = dir.Path(std::string("full") + (c.header ? "h" : "") + ".shd");
    ASSERT_EQ(RunTool(args).status, 0);
    const std::string full = ReadBytes(args[1]);
    const long base = c.header ? 76 + 24 * P : 0;
    ASSERT_EQ((long)full.size(), base + P * record);

    args[1] = dir.Path(std::string(c.name) + ".shd");
    ToolRun run = RunTool(args, base + c.records * record + c.extra);
    EXPECT_EQ(run.status, 255);
    EXPECT_FALSE(run.err.empty());
    const std::string kept = KeptRecords(args[1]);
    EXPECT_EQ((long)kept.size(), base + c.records * record);
    EXPECT_TRUE(kept == full.substr(0, kept.size()));
  }
}

}  // namespace
