// The SHD file appears whole or not at all: signals, concurrent runs, failures after some
// records, file modes, links and streams.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "run_tool.h"
#include "support/test_alarm.h"

namespace {

// Each test runs the built program as a child process in its own ScratchDir and judges it from
// outside: exit status, printed text, bytes on disk and the names left in the directory.
// WritePoints sets how long a run takes and how many records it writes. A run in progress shows
// itself by a name ending in .tmp beside the output, which HasTemporaryFile looks for, either to
// time a signal or to check that nothing stays behind.
const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";

// A points file of n points on the example mesh's vertices.
std::string WritePoints(const ScratchDir& dir, const std::string& name, size_t n) {
  TestMesh mesh = ReadOff(kKnot);
  std::string bytes;
  for (size_t i = 0; i < n; i++) {
    // Steps through every seventh vertex and wraps, so n may exceed the vertex count; points then
    // repeat. The mesh needs at least one vertex, as the count is the divisor.
    size_t v = (i * 7) % (mesh.xyz.size() / 3);
    float record[6] = {
        (float)mesh.xyz[3 * v], (float)mesh.xyz[3 * v + 1], (float)mesh.xyz[3 * v + 2], 0, 0, 1};
    bytes.append((const char*)record, sizeof(record));
  }
  WriteBytes(dir.Path(name), bytes);
  return dir.Path(name);
}

bool HasTemporaryFile(const ScratchDir& dir) {
  for (const std::string& name : ListDir(dir.Path(""))) {
    // The length test comes first because size() - 4 is unsigned and would wrap for a shorter
    // name.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) return true;
  }
  return false;
}

TEST(OutputFile, SignalLeavesNeitherTheTemporaryNorAFileUnderTheName) {
  ScratchDir dir;
  const std::string points = WritePoints(dir, "p.pts", 2000);
  WriteBytes(dir.Path("old.shd"), "previous output");
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    // Holds only p.pts and old.shd, so an equal listing after the run rules out both a leftover
    // temporary and new.shd.
    const std::vector<std::string> fixtures = ListDir(dir.Path(""));
    // One run replaces a file, the other would create one; both are long enough to be
    // stopped, which happens as soon as the temporary file shows that the run writes.
    for (const char* name : {"old.shd", "new.shd"}) {
      StartedTool started = StartTool(
          {kKnot, dir.Path(name), "-points", points, "-bandwidth", "64", "-nshells", "64"});
      // The deadline keeps a run that never shows a temporary file from hanging the loop; the
      // signal is then sent anyway.
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!HasTemporaryFile(dir) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      kill(started.pid, signal_number);
      ToolRun run = FinishTool(started);
      // For example 130 for SIGINT (2) and 143 for SIGTERM (15).
      EXPECT_EQ(run.status, 128 + signal_number) << run.err;
      EXPECT_EQ(ListDir(dir.Path("")), fixtures);
      EXPECT_EQ(ReadBytes(dir.Path("old.shd")), "previous output");
    }
  }
}

TEST(OutputFile, ConcurrentRunsEachLeaveACompleteFile) {
  ScratchDir dir;
  const std::string points = WritePoints(dir, "p.pts", 40);
  // Files of the same size, which written in place would end up a mix of both.
  const std::vector<std::string> sigmas = {"2", "3"};
  std::vector<std::string> references;
  for (const std::string& sigma : sigmas) {
    std::string path = dir.Path("ref" + sigma + ".shd");
    ASSERT_EQ(RunTool({kKnot, path, "-points", points, "-sig", "3", "-sigma", sigma}).status, 0);
    references.push_back(ReadBytes(path));
  }
  ASSERT_EQ(references[0].size(), references[1].size());
  const std::string shared = dir.Path("shared.shd");
  // The first round creates shared.shd, the later ones replace it.
  for (int round = 0; round < 3; round++) {
    std::vector<StartedTool> runs;
    for (const std::string& sigma : sigmas) {
      // Both runs start before either is waited for, so that they can overlap.
      runs.push_back(StartTool({kKnot, shared, "-points", points, "-sig", "3", "-sigma", sigma}));
    }
    for (const StartedTool& started : runs) {
      ToolRun run = FinishTool(started);
      EXPECT_EQ(run.status, 0) << run.err;
    }
    std::string bytes = ReadBytes(shared);
    // Whichever run finishes last decides the content, so either reference is right.
    EXPECT_TRUE(bytes == references[0] || bytes == references[1]) << bytes.size();
    EXPECT_FALSE(HasTemporaryFile(dir));
  }
}

TEST(OutputFile, FailureAfterSomeRecordsKeepsThemInPartial) {
  ScratchDir dir;
  const std::string points = WritePoints(dir, "p.pts", 3);
  // Type 3 records of 4 shells of bandwidth 8: 4 + 4 * 512 bytes each.
  const std::vector<std::string> options = {"-points",  points, "-sig",       "3",
                                            "-nshells", "4",    "-bandwidth", "8"};
  // The output path stays at index 1, so it can be swapped below while the options remain
  // identical to the reference run.
  std::vector<std::string> args = {kKnot, dir.Path("ref.shd")};
  args.insert(args.end(), options.begin(), options.end());
  ASSERT_EQ(RunTool(args).status, 0);
  const std::string reference = ReadBytes(dir.Path("ref.shd"));
  ASSERT_EQ(reference.size(), 3u * 2052u);

  WriteBytes(dir.Path("out.shd"), "previous output");
  args[1] = dir.Path("out.shd");
  // Room for two records: the third cannot be written.
  ToolRun run = RunTool(args, {{RLIMIT_FSIZE, 5000}});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "Unable to write values to SHD file " + dir.Path("out.shd") +
                         "\nThe 2 complete records written before the failure are in " +
                         dir.Path("out.shd.partial") + "\n");
  EXPECT_EQ(ReadBytes(dir.Path("out.shd")), "previous output");
  // Exactly 4104 bytes: whatever part of the third record fitted under the limit must not be kept.
  EXPECT_TRUE(ReadBytes(dir.Path("out.shd.partial")) == reference.substr(0, 2 * 2052));
  EXPECT_FALSE(HasTemporaryFile(dir));

  // A failure before the first record leaves nothing behind.
  run = RunTool(args, {{RLIMIT_FSIZE, 1000}});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err, "Unable to write values to SHD file " + dir.Path("out.shd") + "\n");
  EXPECT_EQ(ReadBytes(dir.Path("out.shd")), "previous output");
  EXPECT_FALSE(HasTemporaryFile(dir));
}

TEST(OutputFile, ModesAndLinksAreThoseOfAPlainWrite) {
  ScratchDir dir;
  // The child inherits the umask. It belongs to the whole test process, so it is restored before
  // any assertion can leave the test.
  mode_t saved = umask(027);
  ToolRun created = RunTool({kKnot, dir.Path("new.shd")});
  umask(saved);
  ASSERT_EQ(created.status, 0) << created.err;
  struct stat info;
  ASSERT_EQ(stat(dir.Path("new.shd").c_str(), &info), 0);
  // 0666 without the bits of 027 is 0640.
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A file replaced keeps its mode; through a link, the file it names is replaced.
  WriteBytes(dir.Path("kept.shd"), "previous output");
  chmod(dir.Path("kept.shd").c_str(), 0604);
  // The relative target resolves against the link's own directory, not the working directory.
  ASSERT_EQ(symlink("kept.shd", dir.Path("link.shd").c_str()), 0);
  ToolRun replaced = RunTool({kKnot, dir.Path("link.shd")});
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  // lstat looks at the link itself, where stat would follow it; a run that replaced the link with
  // a regular file fails here.
  ASSERT_EQ(lstat(dir.Path("link.shd").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  ASSERT_EQ(stat(dir.Path("kept.shd").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);
  EXPECT_TRUE(ReadBytes(dir.Path("kept.shd")) == ReadBytes(dir.Path("new.shd")));
}

TEST(OutputFile, StreamsAreWrittenDirectly) {
  TestAlarm alarm;
  ScratchDir dir;
  ASSERT_EQ(RunTool({kKnot, dir.Path("file.shd")}).status, 0);
  const std::string expected = ReadBytes(dir.Path("file.shd"));
  // One record without a header: 4 bytes and 32 floats.
  ASSERT_EQ(expected.size(), 132u);

  ToolRun to_stdout = RunTool({kKnot, "/dev/stdout"});
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_TRUE(to_stdout.out == expected);

  const std::string fifo = dir.Path("pipe.shd");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until the other end is open too, and RunTool returns only after the run,
  // so the reader needs its own thread, started first.
  std::thread reader([&]() { received = ReadBytes(fifo); });
  ToolRun to_pipe = RunTool({kKnot, fifo});
  // Only after the join may received be read here.
  reader.join();
  EXPECT_EQ(to_pipe.status, 0) << to_pipe.err;
  EXPECT_TRUE(received == expected);
  EXPECT_EQ(ListDir(dir.Path("")), (std::vector<std::string>{"file.shd", "pipe.shd"}));
}

}  // namespace
