/*
 * Checks the command line parser and the global settings it fills. Parse resets those globals and
 * then runs ParseArgs, which returns -1 when the run may go on and 1 when a value is refused. The
 * tests then read the globals directly or through SettingsOptions. The last two tests hold the
 * defaults together: the options record, the settings after a reset, the usage text and the README
 * table must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool/Settings.h"

namespace {

// The settings keep pointers into the arguments, so they outlive each parse.
int Parse(std::vector<std::string> args) {
  // Static, because mesh_name and the other name pointers still point into these strings after
  // Parse returns. The next call replaces them, so names from an earlier parse must not be read
  // after it.
  static std::vector<std::string> kept;
  kept = std::move(args);
  kept.insert(kept.begin(), "sigmesh");
  std::vector<char*> argv;
  // The pointers are taken after the program name is inserted, since the insertion moves the
  // strings. The closing null is not counted in the size passed on.
  for (std::string& a : kept) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  // The settings are globals, so without the reset an option from an earlier test would leak into
  // this parse.
  ResetSettings();
  return ParseArgs((int)kept.size(), argv.data());
}

TEST(Settings, DefaultsAfterTwoPositionals) {
  ASSERT_EQ(Parse({"m.off", "s.shd"}), -1);
  EXPECT_STREQ(mesh_name, "m.off");
  EXPECT_STREQ(shd_name, "s.shd");
  EXPECT_EQ(points_name, nullptr);
  EXPECT_EQ(max_grid_resolution, 512);
  EXPECT_EQ(nshells, 32);
  EXPECT_EQ(bandwidth, 16);
  EXPECT_EQ(world_radius_scale, 1.0);
  EXPECT_EQ(gedt_sigma, 2.8284271247461903);
  EXPECT_EQ(normalization_type, 0);
  EXPECT_EQ(descriptor_type, 0);
  EXPECT_FALSE(center_initialized || write_header || print_verbose || print_debug);
}

TEST(Settings, SigAndSigmaNeverMix) {
  // "-sig" is a prefix of "-sigma", so each option is given alone, and the setting of the other
  // must keep its default.
  ASSERT_EQ(Parse({"m.off", "s.shd", "-sig", "2"}), -1);
  EXPECT_EQ(descriptor_type, 2);
  EXPECT_EQ(gedt_sigma, 2.8284271247461903);
  ASSERT_EQ(Parse({"m.off", "s.shd", "-sigma", "2"}), -1);
  EXPECT_EQ(descriptor_type, 0);
  EXPECT_EQ(gedt_sigma, 2.0);
}

TEST(Settings, OptionsAndPositionalsMixAndLastValueWins) {
  // Options stand before, between and after the two positionals. "-center" takes the next three
  // arguments, so "-1" and "-3" are read as coordinates, not as options.
  ASSERT_EQ(Parse({"-v",       "m.off",  "-points",  "a.pts",      "-header", "s.shd",
                   "-points",  "b.pts",  "-center",  "-1",         "2",       "-3",
                   "-nshells", "8",      "-nshells", "12",         "-debug",  "-normalize",
                   "3",        "-scale", "2.5",      "-bandwidth", "32",      "-max_resolution",
                   "64"}),
            -1);
  EXPECT_STREQ(mesh_name, "m.off");
  EXPECT_STREQ(shd_name, "s.shd");
  EXPECT_STREQ(points_name, "b.pts");
  EXPECT_TRUE(center_initialized && write_header && print_verbose && print_debug);
  EXPECT_EQ(center_point.X(), -1);
  EXPECT_EQ(center_point.Y(), 2);
  EXPECT_EQ(center_point.Z(), -3);
  EXPECT_EQ(nshells, 12);
  EXPECT_EQ(normalization_type, 3);
  EXPECT_EQ(world_radius_scale, 2.5);
  EXPECT_EQ(bandwidth, 32);
  EXPECT_EQ(max_grid_resolution, 64);
}

TEST(Settings, RefusedValues) {
  // Some sets fail only in combination. Type 3 with 1024 shells and bandwidth 1024 would need 1024
  // * 2 * 1024 * 1024 = 2^31 values, one more than an int holds. With 1000 shells the count is
  // 2,097,152,000, which an int does hold, and it is refused too. In the last set, an earlier good
  // radius does not excuse the later 0.
  const std::vector<std::vector<std::string>> refused = {
      {"-sig", "-1"},
      {"-sig", "4"},
      {"-nshells", "1"},
      {"-nshells", "x"},
      {"-bandwidth", "0"},
      {"-bandwidth", "-8"},
      {"-bandwidth", "2048"},
      {"-max_resolution", "1"},
      {"-sigma", "0"},
      {"-sigma", "inf"},
      {"-scale", "0"},
      {"-scale", "nan"},
      {"-center", "0", "nan", "0"},
      {"-threads", "-2"},
      {"-sig", "3", "-nshells", "1024", "-bandwidth", "1024"},
      {"-threads", "1025"},
      {"-threads", "2147483647"},
      {"-scale", "4.9e-324"},
      {"-scale", "1e308"},
      {"-sigma", "1e-120"},
      {"-sigma", "1e200"},
      {"-sigma", "1e-10"},
      {"-nshells", "600000000"},
      {"-nshells", "2147483647"},
      {"-bandwidth", "1024", "-nshells", "1000", "-sig", "3"},
      // Text that is no number as a whole: trailing text is no longer ignored.
      {"-max_resolution", "64x"},
      {"-center", "\x01 ", "0Te", "377779671672580532"},
      {"-radius", "0"},
      {"-radius", "-2"},
      {"-radius", "inf"},
      {"-radius", "nan"},
      {"-radius", "2", "-radius", "0"},
  };
  for (const auto& options : refused) {
    // The two positionals are valid, so the appended options are the only ground for refusal.
    std::vector<std::string> args = {"m.off", "s.shd"};
    args.insert(args.end(), options.begin(), options.end());
    testing::internal::CaptureStderr();
    int status = Parse(args);
    std::string err = testing::internal::GetCapturedStderr();
    // Status 1 alone is not enough: something must also have been written to stderr.
    EXPECT_EQ(status, 1) << options[0] << " " << options[1];
    EXPECT_FALSE(err.empty());
  }
}

// The defaults are written once, in DescriptorOptions: the settings start from them and
// return to them, and the usage text and the README's options table show them.
TEST(Settings, DefaultsComeFromTheOptionsRecord) {
  const DescriptorOptions defaults;
  EXPECT_EQ(defaults.nshells, 32);
  EXPECT_EQ(defaults.bandwidth, 16);
  EXPECT_EQ(defaults.max_resolution, 512);
  EXPECT_EQ(defaults.sigma, 2 * sqrt(2.0));
  EXPECT_EQ(defaults.radius_scale, 1.0);
  // Moves many settings off their defaults, so that the reset below has something to undo.
  ASSERT_EQ(Parse({"m.off", "s.shd", "-sig", "3", "-normalize", "7", "-nshells", "9", "-v",
                   "-center", "1", "2", "3", "-threads", "5"}),
            -1);
  DescriptorOptions parsed = SettingsOptions();
  EXPECT_EQ(parsed.descriptor_type, DESCRIPTOR_TYPE_COEFFICIENTS);
  EXPECT_EQ((int)parsed.normalization, 7);  // kept as given, for the progress output
  EXPECT_TRUE(NormalizesInDouble(parsed.normalization) && NormalizesInSingle(parsed.normalization));
  EXPECT_EQ(parsed.nshells, 9);
  EXPECT_EQ(parsed.threads, 5);
  EXPECT_TRUE(parsed.verbose && !parsed.debug && parsed.has_center);
  EXPECT_EQ(parsed.center.Z(), 3.0);

  // After the reset each field is compared with a fresh record, and the mesh name must be null
  // again.
  ResetSettings();
  const DescriptorOptions reset = SettingsOptions();
  EXPECT_EQ(reset.descriptor_type, defaults.descriptor_type);
  EXPECT_EQ(reset.normalization, defaults.normalization);
  EXPECT_EQ(reset.nshells, defaults.nshells);
  EXPECT_EQ(reset.bandwidth, defaults.bandwidth);
  EXPECT_EQ(reset.sigma, defaults.sigma);
  EXPECT_EQ(reset.radius_scale, defaults.radius_scale);
  EXPECT_EQ(reset.max_resolution, defaults.max_resolution);
  EXPECT_EQ(reset.has_center, defaults.has_center);
  EXPECT_EQ(reset.write_header, defaults.write_header);
  EXPECT_EQ(reset.threads, defaults.threads);
  EXPECT_EQ(reset.verbose, defaults.verbose);
  EXPECT_EQ(reset.debug, defaults.debug);
  EXPECT_EQ(mesh_name, nullptr);

  testing::internal::CaptureStdout();
  PrintUsage(stdout);
  const std::string usage = testing::internal::GetCapturedStdout();
  EXPECT_NE(usage.find("  -nshells n            number of concentric shells, at least 2; "
                       "default 32\n"),
            std::string::npos)
      << usage;
  // Sigma's default is printed to six significant digits, while the record holds 2 * sqrt(2) in
  // full.
  EXPECT_NE(usage.find("; default 2.82843\n"), std::string::npos);
  for (const OptionHelp& option : OptionsHelp()) {
    EXPECT_NE(usage.find(std::string("  ") + option.usage), std::string::npos) << option.usage;
    // An empty default_value marks an option without a default, for which only the usage line is
    // required.
    if (!option.default_value.empty()) {
      EXPECT_NE(usage.find(option.text + "; default " + option.default_value + "\n"),
                std::string::npos)
          << option.usage;
    }
  }
}

// The README's options table: every option of the usage text that has a default value has
// a row ("| `-nshells n` | 32 | ..."), and its default is that value.
TEST(Settings, ReadmeTableShowsTheDefaults) {
  std::ifstream in(std::string(SIGMESH_TEST_DATA) + "/../../README.md");
  ASSERT_TRUE(in.good());
  std::vector<std::vector<std::string>> rows;
  for (std::string line; std::getline(in, line);) {
    // A prefix test: rfind from position 0 can match only at the start of the line, so headings
    // and other tables are skipped.
    if (line.rfind("| `-", 0) != 0) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar makes the option cell 0 and its default cell 1: "| `-nshells n` |
    // 32 | ..." gives "`-nshells n`" and "32" first.
    std::stringstream fields(line.substr(1));
    for (std::string cell; std::getline(fields, cell, '|');) {
      // A blank cell is safe to trim: the first erase empties it, and the second then starts at
      // npos + 1, which is 0.
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  int compared = 0;
  for (const OptionHelp& option : OptionsHelp()) {
    if (option.default_value.empty()) continue;
    // The backticks on both sides make the whole usage text match, so an option whose name begins
    // another's cannot take its row. The search allows a cell to hold more than this one option.
    const std::string name = std::string("`") + option.usage + "`";
    const std::vector<std::string>* row = nullptr;
    for (const auto& r : rows) {
      if ((r.size() >= 2) && (r[0].find(name) != std::string::npos)) row = &r;
    }
    ASSERT_NE(row, nullptr) << option.usage << " has no row in the README's options table";
    EXPECT_EQ((*row)[1], option.default_value) << option.usage;
    compared++;
  }
  // Keeps the test from passing with little or nothing compared, as it would if the options had no
  // default values.
  EXPECT_GE(compared, 10);
}

}  // namespace
