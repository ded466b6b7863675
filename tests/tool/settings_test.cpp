#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tool/Settings.h"

namespace {

// The settings keep pointers into the arguments, so they outlive each parse.
int Parse(std::vector<std::string> args) {
  static std::vector<std::string> kept;
  kept = std::move(args);
  kept.insert(kept.begin(), "sigmesh");
  std::vector<char*> argv;
  for (std::string& a : kept) argv.push_back(&a[0]);
  argv.push_back(nullptr);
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
  ASSERT_EQ(Parse({"m.off", "s.shd", "-sig", "2"}), -1);
  EXPECT_EQ(descriptor_type, 2);
  EXPECT_EQ(gedt_sigma, 2.8284271247461903);
  ASSERT_EQ(Parse({"m.off", "s.shd", "-sigma", "2"}), -1);
  EXPECT_EQ(descriptor_type, 0);
  EXPECT_EQ(gedt_sigma, 2.0);
}

TEST(Settings, OptionsAndPositionalsMixAndLastValueWins) {
  ASSERT_EQ(Parse({"-v",       "m.off",  "-points",  "a.pts",      "-header", "s.shd",
                   "-points",  "b.pts",  "-center",  "-1",         "2",       "-3",
                   "-nshells", "8",      "-nshells", "12",         "-debug",  "-normalize",
                   "3",        "-scale", "2.5",      "-bandwidth", "32",      "-max_resolution",
                   "64x"}),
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
  EXPECT_EQ(max_grid_resolution, 64);  // trailing text is ignored, as strtol does
}

TEST(Settings, RefusedValues) {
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
  };
  for (const auto& options : refused) {
    std::vector<std::string> args = {"m.off", "s.shd"};
    args.insert(args.end(), options.begin(), options.end());
    testing::internal::CaptureStderr();
    int status = Parse(args);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1) << options[0] << " " << options[1];
    EXPECT_FALSE(err.empty());
  }
}

}  // namespace
