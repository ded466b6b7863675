#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/RNBasics.h"

namespace {

enum Report { kWarning, kFail };

// Restores the process-wide error state after each test.
class RNErrorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    RNSetErrorFile(stderr);
    RNSetErrorLevel(0);
  }
};

std::string Emit(Report report, const char* fmt, const char* arg, int error = EINVAL) {
  testing::internal::CaptureStderr();
  errno = error;
  if (report == kWarning)
    RNWarning(fmt, arg);
  else
    RNFail(fmt, arg);
  return testing::internal::GetCapturedStderr();
}

std::string ReadAll(FILE* file) {
  std::string text;
  rewind(file);
  int c;
  while ((c = fgetc(file)) != EOF) text += (char)c;
  return text;
}

TEST_F(RNErrorTest, ReportsPrefixErrnoTextAndMessage) {
  const std::string errtext = strerror(EINVAL);
  // Level 1 silences a warning, while a failure at the same level still prints in full.
  struct Case {
    Report report;
    int level;
    const char* fmt;
    std::string expected;
  } cases[] = {
      {kFail, 0, "%s", "TALM ERROR: " + errtext + "\nx\n"},
      {kWarning, 0, "%s", "TALM WARNING: " + errtext + "\nx\n"},
      {kWarning, 1, "%s", ""},
      {kFail, 1, "%s", "TALM ERROR: " + errtext + "\nx\n"},
      // A format ending in a newline leaves an empty line.
      {kFail, 0, "%s\n", "TALM ERROR: " + errtext + "\nx\n\n"},
  };
  for (const Case& c : cases) {
    RNSetErrorLevel(c.level);
    EXPECT_EQ(Emit(c.report, c.fmt, "x"), c.expected) << "level " << c.level << " fmt " << c.fmt;
  }
}

// Without a failed system call there is no cause to state: the prefix words alone, never
// "Success".
TEST_F(RNErrorTest, NoSystemTextWithoutAFailedSystemCall) {
  EXPECT_EQ(Emit(kFail, "%s", "x", 0), "TALM ERROR\nx\n");
  EXPECT_EQ(Emit(kWarning, "%s", "x", 0), "TALM WARNING\nx\n");
  EXPECT_EQ(errno, 0);
}

// Captured reports are text for the caller, printed nowhere; only this thread's are taken.
TEST_F(RNErrorTest, CapturedReportsAreTextWithTheirCause) {
  std::string text;
  RNCaptureReports(&text);
  int before = RNFailureCount();
  testing::internal::CaptureStderr();
  errno = 0;
  RNFail("Syntax error on line %d in file %s\n", 3, "m.off");
  errno = ENOENT;
  RNFail("Unable to open file %s", "n.off");
  std::thread([] {
    errno = 0;
    RNFail("elsewhere");
  }).join();
  std::string printed = testing::internal::GetCapturedStderr();
  RNCaptureReports(nullptr);
  EXPECT_EQ(text, std::string("Syntax error on line 3 in file m.off\nUnable to open file n.off (") +
                      strerror(ENOENT) + ")\n");
  EXPECT_EQ(RNFailureCount(), before + 3);
  EXPECT_EQ(printed, "TALM ERROR\nelsewhere\n");
}

TEST_F(RNErrorTest, NullFormatPrintsOnlyThePrefixLine) {
  testing::internal::CaptureStderr();
  errno = EINVAL;
  RNFail(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("TALM ERROR: ") + strerror(EINVAL) + "\n");
}

// A caller that adds its own report about the same failure names the same cause. The
// prefix line's own output once changed errno when standard error was open for writing
// only (as a shell's redirection leaves it).
TEST_F(RNErrorTest, ReportsKeepErrno) {
  char path[] = "/tmp/sigmesh_rnerror_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // Flush before descriptor 2 is redirected, so that earlier output cannot land in the file the
  // test reads back.
  fflush(stderr);
  int saved = dup(2);
  int write_only = open(path, O_WRONLY | O_TRUNC);
  ASSERT_GE(write_only, 0);
  dup2(write_only, 2);
  close(write_only);
  errno = ENOMEM;
  RNFail("first");
  // Saved at once, since the calls that follow may set errno themselves.
  int after_first = errno;
  RNFail("second");
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  FILE* file = fopen(path, "r");
  ASSERT_NE(file, nullptr);
  std::string text = ReadAll(file);
  fclose(file);
  remove(path);
  EXPECT_EQ(after_first, ENOMEM);
  const std::string cause = std::string("TALM ERROR: ") + strerror(ENOMEM) + "\n";
  EXPECT_EQ(text, cause + "first\n" + cause + "second\n");
}

TEST_F(RNErrorTest, NoErrorStreamSilencesReports) {
  RNSetErrorFile(nullptr);
  EXPECT_EQ(Emit(kFail, "%s", "x"), "");
  EXPECT_EQ(Emit(kWarning, "%s", "x"), "");
}

TEST_F(RNErrorTest, MessageGoesToErrorStreamAndPrefixToStandardError) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  RNSetErrorFile(file);
  EXPECT_EQ(Emit(kFail, "value %s", "7"), std::string("TALM ERROR: ") + strerror(EINVAL) + "\n");
  EXPECT_EQ(ReadAll(file), "value 7\n");
  // The error stream still names this closed file until TearDown puts stderr back, so no report
  // may run after this point.
  fclose(file);
}

TEST(RNErrorDeathTest, AbortReportsAndEndsBySignal) {
  EXPECT_EXIT(RNAbort("boom %d", 3), testing::KilledBySignal(SIGABRT),
              "TALM FATAL ERROR\\.  ABORTING:(: .*)?\nboom 3\n");
}

TEST(RNErrorDeathTest, AbortWithoutErrorStreamIsSilentButStillAborts) {
  // The pattern matches only if the child wrote nothing at all to standard error.
  EXPECT_EXIT(
      {
        RNSetErrorFile(nullptr);
        RNAbort("boom");
      },
      testing::KilledBySignal(SIGABRT), "^$");
}

}  // namespace
