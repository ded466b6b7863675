// Command lines that once stopped the tool fuzzer, kept as cases of their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "support/test_files.h"
#include "tool/Pipeline.h"
#include "tool/Settings.h"

namespace {

int RunTool(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  ResetSettings();
  return RunSigmesh(static_cast<int>(args.size()), argv.data());
}

}  // namespace

// A grid around a point so far from the origin, or with a radius so small, that its
// extent rounds away has no voxels: the run ends with status 255 and a message about
// the grid, never a signal.
TEST(ToolFuzzRegression, GridWithoutExtentEndsTheRunWithStatus255) {
  const std::string mesh = std::string(SIGMESH_TEST_DATA) + "/../fuzz/tool_mesh.off";
  const std::string shd = TempPath("regress.shd");
  const std::vector<std::vector<std::string>> options = {
      // The fuzzer's input "-center \x01 0Te 377779671672580532", which the parser now refuses
      // (see Settings.RefusedValues), as the centre it used to read: (0, 0, 3.8e17).
      {"-header", "-center", "0", "0", "377779671672580532", "-nshells", "5", "-max_resolution",
       "16"},
      {"-scale", "1e-300", "-nshells", "2", "-bandwidth", "2"},
      // Lengths beyond what the grid mapping can invert, and a centre whose coordinates
      // leave the grid no precision, used to give meaningless values with status 0.
      {"-scale", "1e300", "-nshells", "2", "-bandwidth", "2"},
      {"-center", "1e300", "0", "0", "-nshells", "2", "-bandwidth", "2"},
  };
  for (const std::vector<std::string>& extra : options) {
    std::vector<std::string> args = {"sigmesh", mesh, shd};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EXIT(RunTool(args), testing::ExitedWithCode(255), "grid") << extra[0] << " " << extra[1];
  }
  remove(shd.c_str());
}
