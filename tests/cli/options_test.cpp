// End-to-end checks of the radius in mesh units, the grid around the mesh and the warnings.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "run_tool.h"

namespace {

const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";

double HeaderRadius(const std::string& shd) { return FieldAt<double>(shd, 12); }

std::string Text(double value) {
  char text[32];
  snprintf(text, sizeof(text), "%.17g", value);
  return text;
}

// The header holds the radius used: -radius times -scale; the mesh's own radius given as
// -radius gives the bytes of a run that derives it.
TEST(RadiusOption, IsInMeshUnitsAndScaled) {
  ScratchDir dir;
  const std::vector<std::string> common = {"-header", "-nshells", "8", "-bandwidth", "8"};
  auto run = [&](const std::string& name, std::vector<std::string> extra) {
    std::vector<std::string> args = {kKnot, dir.Path(name)};
    args.insert(args.end(), common.begin(), common.end());
    args.insert(args.end(), extra.begin(), extra.end());
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ReadBytes(dir.Path(name));
  };
  EXPECT_EQ(HeaderRadius(run("two.shd", {"-radius", "2"})), 2.0);
  const std::string scaled = run("three.shd", {"-radius", "2", "-scale", "1.5"});
  EXPECT_EQ(HeaderRadius(scaled), 3.0);
  EXPECT_EQ(FieldAt<double>(scaled, 20), 1.5);
  const std::string derived = run("derived.shd", {});
  const std::string given = run("given.shd", {"-radius", Text(HeaderRadius(derived))});
  EXPECT_TRUE(given == derived);
  // A different radius changes the descriptor.
  EXPECT_FALSE(ReadRecords(run("other.shd", {"-radius", "1"}), 76 + 24) ==
               ReadRecords(derived, 76 + 24));
}

std::string Record(float x, float y, float z) {
  const float record[6] = {x, y, z, 0, 0, 1};
  return std::string((const char*)record, sizeof(record));
}

// Under -mesh_grid a points file split in two gives records that join into the bytes of the
// whole run, while the default grid follows the points and does not.
TEST(MeshGrid, SplitPointsJoinIntoTheWholeRun) {
  ScratchDir dir;
  const TestMesh mesh = ReadOff(kKnot);
  std::string first, second;
  for (size_t v = 0; v < mesh.xyz.size() / 3; v += 37) {
    const std::string record =
        Record((float)mesh.xyz[3 * v], (float)mesh.xyz[3 * v + 1], (float)mesh.xyz[3 * v + 2]);
    // The halves cover different parts of the mesh, so their boxes differ.
    ((mesh.xyz[3 * v] < 0) ? first : second) += record;
  }
  ASSERT_GT(first.size(), 24u * 5);
  ASSERT_GT(second.size(), 24u * 5);
  WriteBytes(dir.Path("whole.pts"), first + second);
  WriteBytes(dir.Path("first.pts"), first);
  WriteBytes(dir.Path("second.pts"), second);
  auto run = [&](const std::string& points, bool mesh_grid) {
    std::vector<std::string> args = {
        kKnot, dir.Path("out.shd"), "-points", dir.Path(points), "-nshells",
        "8",   "-bandwidth",        "8"};
    if (mesh_grid) args.push_back("-mesh_grid");
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return ReadBytes(dir.Path("out.shd"));
  };
  const std::string whole = run("whole.pts", true);
  EXPECT_EQ(ReadRecords(whole).size(), (first.size() + second.size()) / 24);
  EXPECT_TRUE(run("first.pts", true) + run("second.pts", true) == whole);
  EXPECT_FALSE(run("first.pts", false) + run("second.pts", false) == run("whole.pts", false));
}

TEST(Warnings, CoarseGridAndFarPointsAreReported) {
  ScratchDir dir;
  WriteBytes(dir.Path("near.pts"), Record(0.1f, 0.2f, 0.3f) + Record(-0.5f, 0.5f, 0));
  WriteBytes(dir.Path("far.pts"), Record(0.1f, 0.2f, 0.3f) + Record(40, 0, 0) + Record(0, -40, 0));
  auto run = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {kKnot, dir.Path("w.shd"), "-nshells", "8", "-bandwidth", "8"};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.err;
  };
  EXPECT_EQ(run({"-points", dir.Path("near.pts")}), "");
  // One shell's width fits 8 + 2 * 8 voxels around one point; 10 do not.
  EXPECT_EQ(run({"-max_resolution", "24"}), "");
  const std::string coarse = run({"-max_resolution", "10"});
  // The radius of the knot is 5.46731 (see the far points below), its shell width an eighth
  // of it; the 24 voxels of the grid box are spread over 10 samples, 9 voxels.
  EXPECT_EQ(coarse,
            "Grid spacing 1.82244 is coarser than the shell width 0.683413 because of "
            "-max_resolution 10, so types 0 and 1 depend on the mesh's pose (a resolution of 24 "
            "keeps the shell width)\n");
  const std::string far = run({"-points", dir.Path("far.pts")});
  EXPECT_EQ(far,
            "2 of 3 points lie farther than the radius 5.46731 from the mesh's bounding box: "
            "their balls hold none of the surface (the first is point 1, 40 0 0)\n");
}

}  // namespace
