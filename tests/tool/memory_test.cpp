/*
 * Checks how memory limits are read from system files and combined into one budget. Each
 * file-based test builds a FakeSystem, writes only the files its case needs into a temporary
 * directory, and passes the paths to ReadMemoryLimits. A source that is absent must come out as
 * infinity, which lets the budget be a plain minimum.
 */
#include "tool/Memory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// A directory tree standing for /proc/self, /proc/meminfo and /sys/fs/cgroup.
class FakeSystem {
 public:
  // mkdtemp replaces the X's in place, so the template must be a writable array. An address_space
  // of 0 stands for no limit and is read back as infinity.
  FakeSystem() {
    char name[] = "/tmp/sigmesh_memory_XXXXXX";
    root_ = mkdtemp(name);
    sources_.proc_self = root_ + "/self";
    sources_.meminfo = root_ + "/meminfo";
    sources_.cgroup_root = root_ + "/cgroup";
    sources_.address_space = 0;
  }
  ~FakeSystem() {
    std::string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0) perror(command.c_str());
  }
  // Creates the parent directories one slash at a time, starting below root_. A mkdir that fails
  // because the directory exists is ignored. Writing a path again replaces its text, and the
  // temporary stream closes the file before the next read.
  void Write(const std::string& path, const std::string& text) {
    std::string full = root_ + "/" + path;
    for (size_t slash = full.find('/', root_.size() + 1); slash != std::string::npos;
         slash = full.find('/', slash + 1)) {
      mkdir(full.substr(0, slash).c_str(), 0755);
    }
    std::ofstream(full) << text;
  }
  const MemorySources& Sources() const { return sources_; }

 private:
  std::string root_;
  MemorySources sources_;
};

// A double, and a power of two, so the sums below are exact. The tests cast it to long long before
// to_string, which would otherwise print decimals.
const double kMiB = 1024.0 * 1024.0;

TEST(MemoryLimits, NothingKnownMeansNoLimit) {
  FakeSystem system;
  MemoryLimits limits = ReadMemoryLimits(system.Sources());
  EXPECT_TRUE(std::isinf(limits.address_space));
  EXPECT_TRUE(std::isinf(limits.cgroup));
  EXPECT_TRUE(std::isinf(limits.available));
  EXPECT_TRUE(std::isinf(MemoryBudget(limits)));
}

TEST(MemoryLimits, MemAvailableIsReadInKiB) {
  FakeSystem system;
  system.Write("meminfo",
               "MemTotal:       8000000 kB\nMemFree:         100 kB\nMemAvailable:    2048 kB\n");
  EXPECT_EQ(ReadMemoryLimits(system.Sources()).available, 2 * kMiB);
}

// The tightest level of the hierarchy counts, its limit less its own usage; "max" and
// levels without files are no limit.
TEST(MemoryLimits, CgroupV2TakesTheTightestAncestor) {
  // The outer level leaves 300 - 250 = 50 MiB, and the inner one is unlimited at first. Once the
  // inner limit is 40 with 10 in use, its 30 MiB is the tighter.
  FakeSystem system;
  system.Write("self/cgroup", "0::/outer/inner\n");
  system.Write("cgroup/outer/memory.max", std::to_string(300 * (long long)kMiB) + "\n");
  system.Write("cgroup/outer/memory.current", std::to_string(250 * (long long)kMiB) + "\n");
  system.Write("cgroup/outer/inner/memory.max", "max\n");
  system.Write("cgroup/outer/inner/memory.current", std::to_string(10 * (long long)kMiB) + "\n");
  EXPECT_EQ(ReadMemoryLimits(system.Sources()).cgroup, 50 * kMiB);

  system.Write("cgroup/outer/inner/memory.max", std::to_string(40 * (long long)kMiB) + "\n");
  EXPECT_EQ(ReadMemoryLimits(system.Sources()).cgroup, 30 * kMiB);
}

TEST(MemoryLimits, CgroupV1IgnoresItsUnlimitedValue) {
  FakeSystem system;
  // Only the line naming the memory controller gives the path to follow, here /job.
  system.Write("self/cgroup", "5:cpu,cpuacct:/job\n4:memory:/job\n0::/\n");
  system.Write("cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n");
  system.Write("cgroup/memory/job/memory.limit_in_bytes", std::to_string(64 * (long long)kMiB));
  system.Write("cgroup/memory/job/memory.usage_in_bytes", std::to_string(16 * (long long)kMiB));
  MemoryLimits limits = ReadMemoryLimits(system.Sources());
  EXPECT_EQ(limits.cgroup, 48 * kMiB);

  // The usage file still says 16 MiB, yet the result must be infinity, not a huge number less 16
  // MiB.
  system.Write("cgroup/memory/job/memory.limit_in_bytes", "9223372036854771712\n");
  EXPECT_TRUE(std::isinf(ReadMemoryLimits(system.Sources()).cgroup));
}

TEST(MemoryLimits, BudgetIsTheLeastLimit) {
  // Infinity never wins the minimum, wherever it stands in the record.
  EXPECT_EQ(MemoryBudget(MemoryLimits{3 * kMiB, INFINITY, 2 * kMiB}), 2 * kMiB);
  EXPECT_EQ(MemoryBudget(MemoryLimits{1 * kMiB, 5 * kMiB, INFINITY}), 1 * kMiB);
}

TEST(MemoryLimits, BytesForMessages) {
  EXPECT_EQ(FormatBytes(512), "512 bytes");
  EXPECT_EQ(FormatBytes(264 * kMiB), "264.0 MiB");
  EXPECT_EQ(FormatBytes(3.5 * 1024 * kMiB), "3.5 GiB");
}

}  // namespace
