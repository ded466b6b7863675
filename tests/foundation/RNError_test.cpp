#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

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

std::string Emit(Report report, const char* fmt, const char* arg) {
  testing::internal::CaptureStderr();
  errno = EINVAL;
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

TEST_F(RNErrorTest, NullFormatPrintsOnlyThePrefixLine) {
  testing::internal::CaptureStderr();
  errno = EINVAL;
  RNFail(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("TALM ERROR: ") + strerror(EINVAL) + "\n");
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
  fclose(file);
}

TEST(RNErrorDeathTest, AbortReportsAndEndsBySignal) {
  EXPECT_EXIT(RNAbort("boom %d", 3), testing::KilledBySignal(SIGABRT),
              "TALM FATAL ERROR\\.  ABORTING:: .*\nboom 3\n");
}

TEST(RNErrorDeathTest, AbortWithoutErrorStreamIsSilentButStillAborts) {
  EXPECT_EXIT(
      {
        RNSetErrorFile(nullptr);
        RNAbort("boom");
      },
      testing::KilledBySignal(SIGABRT), "^$");
}

}  // namespace
