// End-to-end tests of the sigmesh program: messages, statuses and the SHD file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "run_tool.h"
#include "support/test_alarm.h"
#include "tool/DescriptorKernels.h"

namespace {

// The path goes to the tool as it stands, "/../../" included, and the "mesh given as points" case
// expects it back unchanged in the error text, so any normalization here or in the tool would
// break that exact match.
const std::string kKnot = std::string(SIGMESH_TEST_DATA) + "/../../examples/knot.off";
// Expected as ordinary output with status 0 both for no arguments and for a mesh alone. The
// comparison is exact, so a new option in the short usage line has to be added here as well.
const std::string kUsage = "Usage: sigmesh meshfile shdfile [-points pointsfile] [-v]\n";

struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // "@knot" is the example mesh, "@dir/" a scratch path
  int status;
  std::string out;  // expected standard output, exactly; "*" for anything
  std::string err;  // expected standard error, exactly; "*" for any non-empty text
};

// Turns a row's placeholders into real arguments: "@dir/out.shd" loses its first 5 characters and
// becomes dir.Path("out.shd"). Other text passes through unchanged, including "/dev/full" and the
// empty string that the "empty integer" case needs as a real argument.
std::vector<std::string> Expand(const std::vector<std::string>& args, const ScratchDir& dir) {
  std::vector<std::string> result;
  for (const std::string& a : args) {
    // The whole argument must match, and the test below accepts "@dir/" only at position 0, so
    // neither marker is replaced in the middle of a longer argument.
    if (a == "@knot")
      result.push_back(kKnot);
    else if (a.rfind("@dir/", 0) == 0)
      result.push_back(dir.Path(a.substr(5)));
    else
      result.push_back(a);
  }
  return result;
}

// Builds all fixtures, records the directory listing, then runs the table against that one
// directory. The cases can share it because none may change it; the checks after each run hold
// them to that, so a case that succeeds and writes a file would also upset the cases after it.
TEST(CommandLine, FailuresGiveTheirMessageChannelAndStatus) {
  ScratchDir dir;
  // Zero bytes in both files, yet the refusals differ: the empty mesh must be reported as having
  // no faces, while the empty points file just needs some message.
  WriteBytes(dir.Path("empty.pts"), "");
  WriteBytes(dir.Path("empty.off"), "");
  WriteBytes(dir.Path("syntax.obj"), "v 0 0 0\nv 1 0\n");
  // A whole 24-byte record with NaN in x alone, so the file cannot be refused for its length; the
  // value itself has to be noticed.
  float nan_point[6] = {NAN, 0, 0, 0, 0, 1};
  WriteBytes(dir.Path("nan.pts"), std::string((const char*)nan_point, sizeof(nan_point)));
  // Declares a face it does not hold: vertices alone, without "0 faces", are no cloud.
  WriteBytes(dir.Path("noface.off"), "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n");
  // The header declares 0 faces, which makes this a point cloud and not a broken mesh. Its three
  // points coincide at (1, 1, 1), hence "all 3 points" in the expected message.
  WriteBytes(dir.Path("still.off"), "OFF\n3 0 0\n1 1 1\n1 1 1\n1 1 1\n");
  // Has a face, but its corners 0, 1 and 2 lie on the x axis: the edge vectors (1, 0, 0) and (2,
  // 0, 0) have a zero cross product, so the area is 0.
  WriteBytes(dir.Path("flat.off"), "OFF\n3 1 0\n0 0 0\n1 0 0\n2 0 0\n3 0 1 2\n");
  // Directories under names the tool would accept as inputs. The mesh one keeps the .off ending,
  // so its refusal has to come from the kind of file and not from the extension.
  mkdir(dir.Path("meshdir.off").c_str(), 0755);
  mkdir(dir.Path("pointsdir").c_str(), 0755);
  // Inputs the output must never replace: a copy of the example, links to it, points.
  const std::string mesh = ReadBytes(kKnot);
  // The overwrite cases aim at this copy, so a failure of the refusal destroys a scratch file and
  // not the example the other tests read.
  WriteBytes(dir.Path("m.off"), mesh);
  // A relative target resolves against the directory of the link, so "m.off" means the copy beside
  // it. ASSERT is used because the overwrite case is meaningless without the link.
  ASSERT_EQ(symlink("m.off", dir.Path("link.shd").c_str()), 0);
  // A hard link has no target to resolve: both names are equal entries for one file. Comparing
  // path text, even after following symbolic links, would not reveal that the output is the mesh.
  ASSERT_EQ(link(dir.Path("m.off").c_str(), dir.Path("hard.shd").c_str()), 0);
  const float point[6] = {0.1f, 0.2f, 0.3f, 0, 0, 1};
  const std::string points((const char*)point, sizeof(point));
  WriteBytes(dir.Path("p.pts"), points);
  // Finite coordinates that break down in products: four lengths of 1e-100 multiply to 1e-400,
  // which is 0 in double precision, and in huge.off four of 1e100 give 1e400, which is infinite.
  // Both meshes must be turned away by their extent before such products matter.
  WriteBytes(dir.Path("tiny.off"), "OFF\n3 1 0\n0 0 0\n1e-100 0 0\n0 1e-100 0\n3 0 1 2\n");
  WriteBytes(dir.Path("huge.off"), "OFF\n3 1 0\n0 0 0\n1e100 0 0\n0 1e100 0\n3 0 1 2\n");
  // A list of coordinates given as points, and points a million mesh sizes away.
  WriteBytes(dir.Path("text.pts"), "0.1 0.2 0.3 0 0 1\n-0.2 0.1 0 1 0 0\n0 0 0 0 0 1\n");
  // Three records, two of them far out: one at x = 1e9 and one at y = -3e8. This gives "2 of its 3
  // points" and covers a second axis and a negative coordinate; the middle point at x = 0.1 is
  // ordinary.
  const float far_points[18] = {1e9f, 0, 0, 0, 0, 1, 0.1f, 0, 0, 0, 0, 1, 0, -3e8f, 0, 0, 0, 1};
  WriteBytes(dir.Path("far.pts"), std::string((const char*)far_points, sizeof(far_points)));
  // Every case fails, so the previous output stays as it is, and no file is left beside it.
  const std::string previous = "previous output";
  WriteBytes(dir.Path("out.shd"), previous);
  // Taken after the last fixture and after out.shd, since the loop compares against this listing.
  // A fixture added below this line would make all cases fail.
  const std::vector<std::string> fixtures = ListDir(dir.Path(""));
  const std::string refuse = ": refusing to overwrite an input\n";
  // Limits are mostly probed just past the edge or far beyond it. Threads: 1025 against 1024, and
  // 4294967297, which is 2^32 + 1 and would wrap to 1 in 32 bits. Grids: 2048 x 2048 x 1000 is
  // 4194304000 samples, above 2147483647. Spacings in messages are the unscaled 0.170853 times the
  // scale, so 1e300 gives 1.70853e+299; a change to the default radius or resolution changes these
  // texts.
  const std::vector<FailureCase> cases = {
      {"no arguments", {}, 0, kUsage, ""},
      {"only a mesh", {"@knot"}, 0, kUsage, ""},
      {"options only", {"-v", "-debug"}, 255, "", "You did not specify a mesh file.\n"},
      {"no shd file", {"@knot", "-v"}, 255, "", "You did not specify a signature file.\n"},
      {"-verbose",
       {"@knot", "@dir/out.shd", "-verbose"},
       1,
       "",
       "Invalid program argument: -verbose\n"},
      {"-V", {"@knot", "@dir/out.shd", "-V"}, 1, "", "Invalid program argument: -V\n"},
      {"-sigm", {"-sigm", "@knot", "@dir/out.shd"}, 1, "", "Invalid program argument: -sigm\n"},
      {"third positional",
       {"@knot", "@dir/out.shd", "extra"},
       1,
       "",
       "Invalid program argument: extra\n"},
      {"missing value",
       {"@knot", "@dir/out.shd", "-points"},
       1,
       "",
       "Missing value for program argument: -points\n"},
      {"short -center",
       {"@knot", "@dir/out.shd", "-center", "1", "2"},
       1,
       "",
       "Missing value for program argument: -center\n"},
      {"descriptor type", {"@knot", "@dir/out.shd", "-sig", "4"}, 1, "", "*"},
      {"one shell", {"@knot", "@dir/out.shd", "-nshells", "1"}, 1, "", "*"},
      {"bandwidth", {"@knot", "@dir/out.shd", "-bandwidth", "1025"}, 1, "", "*"},
      {"resolution", {"@knot", "@dir/out.shd", "-max_resolution", "1"}, 1, "", "*"},
      {"zero sigma", {"@knot", "@dir/out.shd", "-sigma", "0"}, 1, "", "*"},
      {"nan sigma", {"@knot", "@dir/out.shd", "-sigma", "nan"}, 1, "", "*"},
      {"negative scale", {"@knot", "@dir/out.shd", "-scale", "-1"}, 1, "", "*"},
      {"infinite center", {"@knot", "@dir/out.shd", "-center", "inf", "0", "0"}, 1, "", "*"},
      {"unreadable mesh",
       {"@dir/missing.off", "@dir/out.shd"},
       255,
       "",
       "Unable to open file " + dir.Path("missing.off") + "\n"},
      {"mesh is a directory",
       {"@dir/meshdir.off", "@dir/out.shd"},
       255,
       "",
       "TALM ERROR\nNot a regular file: " + dir.Path("meshdir.off") + "\n"},
      // The reader's own message is the whole story: no system text, no "no faces".
      {"mesh with a syntax error",
       {"@dir/syntax.obj", "@dir/out.shd"},
       255,
       "",
       "TALM ERROR\nSyntax error on line 2 in file " + dir.Path("syntax.obj") + "\n"},
      {"mesh without faces",
       {"@dir/noface.off", "@dir/out.shd"},
       255,
       "",
       "Mesh has no faces: " + dir.Path("noface.off") + "\n"},
      {"point cloud in one place",
       {"@dir/still.off", "@dir/out.shd"},
       255,
       "",
       "Point cloud has no extent: all 3 points of " + dir.Path("still.off") +
           " lie at one place\n"},
      {"empty mesh file",
       {"@dir/empty.off", "@dir/out.shd"},
       255,
       "",
       "Mesh has no faces: " + dir.Path("empty.off") + "\n"},
      {"mesh without area", {"@dir/flat.off", "@dir/out.shd"}, 255, "", "*"},
      {"missing points file",
       {"@knot", "@dir/out.shd", "-points", "@dir/none.pts"},
       255,
       "",
       "Unable to open points file: " + dir.Path("none.pts") + "\n"},
      {"empty points file", {"@knot", "@dir/out.shd", "-points", "@dir/empty.pts"}, 255, "", "*"},
      {"nan points", {"@knot", "@dir/out.shd", "-points", "@dir/nan.pts"}, 255, "", "*"},
      {"shd in missing directory",
       {"@knot", "@dir/no/such.shd"},
       255,
       "",
       "Unable to open SHD file " + dir.Path("no/such.shd") + "\n"},
      {"shd in missing directory, found before the mesh",
       {"@dir/missing.off", "@dir/no/such.shd"},
       255,
       "",
       "Unable to open SHD file " + dir.Path("no/such.shd") + "\n"},
      {"full disk, header",
       {"@knot", "/dev/full", "-header", "-nshells", "4", "-bandwidth", "4"},
       255,
       "",
       "Unable to write /dev/full\n"},
      {"full disk, record",
       {"@knot", "/dev/full", "-nshells", "4", "-bandwidth", "4"},
       255,
       "",
       "Unable to write values to SHD file /dev/full\n"},
      {"output is the mesh",
       {"@dir/m.off", "@dir/m.off"},
       1,
       "",
       "The SHD file " + dir.Path("m.off") + " is the mesh file " + dir.Path("m.off") + refuse},
      {"output links to the mesh",
       {"@dir/m.off", "@dir/link.shd"},
       1,
       "",
       "The SHD file " + dir.Path("link.shd") + " is the mesh file " + dir.Path("m.off") + refuse},
      {"output is a hard link of the mesh",
       {"@dir/m.off", "@dir/hard.shd"},
       1,
       "",
       "The SHD file " + dir.Path("hard.shd") + " is the mesh file " + dir.Path("m.off") + refuse},
      {"output is the points file",
       {"@dir/m.off", "@dir/p.pts", "-points", "@dir/p.pts"},
       1,
       "",
       "The SHD file " + dir.Path("p.pts") + " is the points file " + dir.Path("p.pts") + refuse},
      {"threads above the bound",
       {"@knot", "@dir/out.shd", "-threads", "1025"},
       1,
       "",
       "Invalid number of threads: 1025 (use at most 1024)\n"},
      {"threads far above the bound",
       {"@knot", "@dir/out.shd", "-threads", "2147483647"},
       1,
       "",
       "Invalid number of threads: 2147483647 (use at most 1024)\n"},
      {"scale that makes the spacing 0",
       {"@knot", "@dir/out.shd", "-scale", "4.9e-324"},
       1,
       "",
       "Invalid radius scale: 4.94066e-324 (it makes the grid spacing 0 or infinite)\n"},
      {"scale that makes the spacing infinite",
       {"@knot", "@dir/out.shd", "-scale", "1e308"},
       1,
       "",
       "Invalid radius scale: 1e+308 (it makes the grid spacing 0 or infinite)\n"},
      {"sigma whose Gaussian overflows",
       {"@knot", "@dir/out.shd", "-sigma", "1e-120"},
       1,
       "",
       "Invalid Gaussian width: 1e-120 (its Gaussian overflows in double precision)\n"},
      {"sigma whose Gaussian underflows",
       {"@knot", "@dir/out.shd", "-sigma", "1e200"},
       1,
       "",
       "Invalid Gaussian width: 1e+200 (its Gaussian underflows in double precision)\n"},
      {"sigma whose descriptor overflows single precision",
       {"@knot", "@dir/out.shd", "-sigma", "1e-10"},
       1,
       "",
       "Descriptors of 32 shells with Gaussian width 1e-10 would overflow single precision\n"},
      {"shells beyond the spherical grid",
       {"@knot", "@dir/out.shd", "-nshells", "600000000"},
       1,
       "",
       "Spherical grid too large: 32 x 32 x 600000000 samples (at most 2147483647)\n"},
      {"most shells",
       {"@knot", "@dir/out.shd", "-nshells", "2147483647", "-bandwidth", "1"},
       1,
       "",
       "*"},
      {"shells and bandwidth beyond the spherical grid",
       {"@knot", "@dir/out.shd", "-bandwidth", "1024", "-nshells", "1000", "-sig", "3"},
       1,
       "",
       "Spherical grid too large: 2048 x 2048 x 1000 samples (at most 2147483647)\n"},
      {"scale beyond the world lengths",
       {"@knot", "@dir/out.shd", "-scale", "1e300"},
       255,
       "",
       "Unable to place a grid of spacing 1.70853e+299 around the points: world lengths must lie "
       "between 6.22302e-61 and 1.60694e+60\n"},
      {"center beyond the grid's precision",
       {"@knot", "@dir/out.shd", "-center", "1e300", "0", "0"},
       255,
       "",
       "Unable to place a grid of spacing 0.170853 around the points: coordinates up to 1e+300 "
       "leave it no precision\n"},
      {"center beyond the header's floats",
       {"@knot", "@dir/out.shd", "-header", "-center", "1e39", "0", "0"},
       255,
       "",
       "Point 0 cannot be recorded in the SHD header: its coordinates exceed the single-precision "
       "range\n"},
      {"mesh too small to compute with",
       {"@dir/tiny.off", "@dir/out.shd"},
       255,
       "",
       "Mesh coordinates out of range: " + dir.Path("tiny.off") +
           " spans 1e-100 with coordinates up to 1e-100 (use extents from 6.22302e-61 and "
           "coordinates up to 1.60694e+60)\n"},
      {"mesh too large to compute with",
       {"@dir/huge.off", "@dir/out.shd"},
       255,
       "",
       "Mesh coordinates out of range: " + dir.Path("huge.off") +
           " spans 1e+100 with coordinates up to 1e+100 (use extents from 6.22302e-61 and "
           "coordinates up to 1.60694e+60)\n"},
      {"scale that is no number",
       {"@knot", "@dir/out.shd", "-scale", "abc"},
       1,
       "",
       "Invalid value for -scale: \"abc\" is not a number\n"},
      {"shells with trailing text",
       {"@knot", "@dir/out.shd", "-nshells", "3x"},
       1,
       "",
       "Invalid value for -nshells: \"3x\" is not an integer\n"},
      {"empty integer",
       {"@knot", "@dir/out.shd", "-sig", ""},
       1,
       "",
       "Invalid value for -sig: \"\" is not an integer\n"},
      {"integer beyond int",
       {"@knot", "@dir/out.shd", "-threads", "4294967297"},
       1,
       "",
       "Invalid value for -threads: 4294967297 is beyond the integer range\n"},
      {"center that is no number",
       {"@knot", "@dir/out.shd", "-center", "1", "y", "3"},
       1,
       "",
       "Invalid value for -center: \"y\" is not a number\n"},
      {"zero radius",
       {"@knot", "@dir/out.shd", "-radius", "0"},
       1,
       "",
       "Invalid radius: 0 (use a finite positive value)\n"},
      {"negative radius",
       {"@knot", "@dir/out.shd", "-radius", "-0.5"},
       1,
       "",
       "Invalid radius: -0.5 (use a finite positive value)\n"},
      {"infinite radius",
       {"@knot", "@dir/out.shd", "-radius", "inf"},
       1,
       "",
       "Invalid radius: inf (use a finite positive value)\n"},
      {"radius that is no number",
       {"@knot", "@dir/out.shd", "-radius", "1cm"},
       1,
       "",
       "Invalid value for -radius: \"1cm\" is not a number\n"},
      {"points file that is text",
       {"@knot", "@dir/out.shd", "-points", "@dir/text.pts"},
       255,
       "",
       "Points file " + dir.Path("text.pts") +
           " is text: points files are binary, six little-endian floats per point (position, "
           "normal)\n"},
      {"mesh given as points",
       {"@knot", "@dir/out.shd", "-points", "@knot"},
       255,
       "",
       "Points file " + kKnot +
           " is text: points files are binary, six little-endian floats per point (position, "
           "normal)\n"},
      {"points mostly absurdly far",
       {"@knot", "@dir/out.shd", "-points", "@dir/far.pts"},
       255,
       "",
       "Points file " + dir.Path("far.pts") +
           " is no points file of this mesh: 2 of its 3 points lie beyond 1e6 times the mesh's "
           "size (points files are binary, six little-endian floats per point)\n"},
      {"center outside the grid of -mesh_grid",
       {"@knot", "@dir/out.shd", "-mesh_grid", "-center", "20", "0", "0"},
       255,
       "",
       "1 of 1 points lie farther than the radius from the mesh's bounding box, outside the grid "
       "of -mesh_grid; the first is point 0 (20 0 0)\n"},
      {"points from a device",
       {"@knot", "@dir/out.shd", "-points", "/dev/zero"},
       255,
       "",
       "Points file is not a regular file or a pipe: /dev/zero\n"},
      {"points from a directory",
       {"@knot", "@dir/out.shd", "-points", "@dir/pointsdir"},
       255,
       "",
       "Points file is not a regular file or a pipe: " + dir.Path("pointsdir") + "\n"},
  };
  // The checks inside are EXPECT, not ASSERT, so one wrong message does not hide the results of
  // later cases; the trace adds the case name to a failure.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    ToolRun run = RunTool(Expand(c.args, dir));
    EXPECT_EQ(run.status, c.status);
    if (c.out != "*") {
      EXPECT_EQ(run.out, c.out);
    }
    // The wildcard still demands some text: a failure that says nothing on standard error is
    // itself a failure of the case.
    if (c.err == "*") {
      EXPECT_FALSE(run.err.empty());
    } else {
      EXPECT_EQ(run.err, c.err);
    }
    // Checked even for cases that write elsewhere or stop at the arguments. It catches a tool that
    // truncates its output file before it has validated the inputs.
    EXPECT_EQ(ReadBytes(dir.Path("out.shd")), previous);
    // Notices temporary files left beside the output, and outputs created by a run that then
    // failed.
    EXPECT_EQ(ListDir(dir.Path("")), fixtures);
  }
  // The symbolic and hard links lead to this same file, so one comparison covers all three mesh
  // overwrite cases. Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole mesh.
  EXPECT_TRUE(ReadBytes(dir.Path("m.off")) == mesh);
  EXPECT_EQ(ReadBytes(dir.Path("p.pts")), points);
}

// Both spellings must succeed with the full list on standard output; an option added to the tool
// is covered once its name joins the list below.
TEST(CommandLine, HelpPrintsEveryOption) {
  for (const char* flag : {"-h", "--help"}) {
    ToolRun run = RunTool({flag});
    EXPECT_EQ(run.status, 0);
    // The trailing space in "-sig " matters: plain "-sig" would also be found inside "-sigma", and
    // the check would pass with the option missing from the help.
    for (const char* option : {"-points", "-center", "-radius", "-mesh_grid", "-scale", "-nshells",
                               "-bandwidth", "-sigma", "-max_resolution", "-sig ", "-normalize",
                               "-header", "-threads", "-v ", "-debug"}) {
      EXPECT_NE(run.out.find(option), std::string::npos) << option;
    }
  }
}

// Without options a file is a single record: a 4-byte count followed by that many floats. The
// defaults of 32 shells and one value per shell give 4 + 32 * 4 = 132 bytes.
TEST(ShdFile, DefaultRunWritesOneRecordOfOneValuePerShell) {
  ScratchDir dir;
  ToolRun run = RunTool({kKnot, dir.Path("a.shd")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::string bytes = ReadBytes(dir.Path("a.shd"));
  // ASSERT stops the test here, since the reads below go up to byte 132: the last float, i = 31,
  // starts at 4 + 4 * 31 = 128.
  ASSERT_EQ(bytes.size(), 132u);
  EXPECT_EQ(FieldAt<int>(bytes, 0), 32);
  for (int i = 0; i < 32; i++) EXPECT_TRUE(std::isfinite(FieldAt<float>(bytes, 4 + 4 * i)));
}

// Pins the byte layout of the header by fixed offsets, so moving or resizing a field is a change
// of format that shows up here. The fields fill 76 bytes, the points follow at 24 bytes apiece,
// and then come the records.
TEST(ShdFile, HeaderRecordsTheRunAndThePoints) {
  ScratchDir dir;
  ToolRun run = RunTool({kKnot, dir.Path("h.shd"), "-header", "-center", "1", "2", "3", "-scale",
                         "2", "-sig", "1", "-nshells", "8", "-bandwidth", "8", "-sigma", "2.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Supplies the radius at scale 1, which the test does not know as a number. The two runs also
  // differ in center, type and sigma, so the comparison holds only if the recorded radius depends
  // on none of them.
  ToolRun unscaled =
      RunTool({kKnot, dir.Path("u.shd"), "-header", "-nshells", "8", "-bandwidth", "8"});
  ASSERT_EQ(unscaled.status, 0) << unscaled.err;
  std::string bytes = ReadBytes(dir.Path("h.shd"));
  // Header 76, one point 24, count 4, and 64 floats for 8 shells of 8 values: 360 bytes in all.
  // The size is settled before the fixed offsets are read.
  ASSERT_EQ(bytes.size(), 76u + 24u + 4u + 4u * 64u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x4F\x80\xC6\xFA", 4));
  EXPECT_EQ(FieldAt<int>(bytes, 4), 1);
  EXPECT_EQ(FieldAt<int>(bytes, 8), 1);
  double radius = FieldAt<double>(bytes, 12);
  // Compared to within a few units in the last place because the radius is computed. The scale 2
  // and the width 2.5 are exact in binary and are compared with plain equality.
  EXPECT_DOUBLE_EQ(radius, 2 * FieldAt<double>(ReadBytes(dir.Path("u.shd")), 12));
  EXPECT_EQ(FieldAt<double>(bytes, 20), 2.0);
  EXPECT_EQ(FieldAt<int>(bytes, 28), 8);
  EXPECT_EQ(FieldAt<int>(bytes, 32), 8);
  EXPECT_EQ(FieldAt<double>(bytes, 36), 2.5);
  // These 32 zero bytes run from 44 to 76, where the points begin; they keep the header at its
  // fixed size.
  EXPECT_EQ(bytes.substr(44, 32), std::string(32, '\0'));
  // A point given by -center has a position but no normal, so the last three floats are recorded
  // as zero.
  const float point[6] = {1, 2, 3, 0, 0, 0};
  EXPECT_EQ(bytes.substr(76, 24), std::string((const char*)point, 24));
  EXPECT_EQ(FieldAt<int>(bytes, 100), 64);
}

// Uses different numbers of shells and bandwidth so that mixing them up changes a count: with S =
// 4 and B = 8 the types hold 4, 32, 256 and 512 values.
TEST(ShdFile, ValueCountsOfEveryType) {
  ScratchDir dir;
  const int S = 4, B = 8;
  const int expected[4] = {S, S * B, S * B * B, 2 * S * B * B};
  for (int type = 0; type < 4; type++) {
    SCOPED_TRACE(type);
    std::string path = dir.Path("t" + std::to_string(type) + ".shd");
    ToolRun run = RunTool({kKnot, path, "-sig", std::to_string(type), "-nshells", std::to_string(S),
                           "-bandwidth", std::to_string(B)});
    ASSERT_EQ(run.status, 0) << run.err;
    auto records = ReadRecords(ReadBytes(path));
    // No points were given, so the run describes a single default point and must write exactly one
    // record.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ((int)records[0].size(), expected[type]);
  }
  // The default type-3 record at 32 shells of bandwidth 16.
  std::string path = dir.Path("big.shd");
  ASSERT_EQ(RunTool({kKnot, path, "-sig", "3"}).status, 0);
  // 2 * 32 * 16 * 16 = 16384 floats take 65536 bytes, and the count adds 4.
  EXPECT_EQ(ReadBytes(path).size(), 65540u);
}

// Euclidean length, accumulated in float when single is set and in double otherwise. The two round
// differently over many terms, so the mode has to match the arithmetic of the normalization being
// checked.
double Norm(const std::vector<float>& v, bool single) {
  if (single) {
    float sum = 0;
    for (float x : v) sum += x * x;
    return std::sqrt(sum);
  }
  double sum = 0;
  for (float x : v) sum += (double)x * x;
  return std::sqrt(sum);
}

// Modes 0 and -1 must leave the values alone, 1 and 2 must each give unit length, and 3 must do so
// too while keeping the proportions of the plain descriptor.
TEST(ShdFile, Normalizations) {
  ScratchDir dir;
  // Returns the first record, so it cannot use ASSERT, which needs a void function. After a failed
  // run, at(0) throws on an empty list, and the test fails instead of reading past the end.
  auto run = [&](const char* normalize) {
    std::string path = dir.Path(std::string("n") + normalize + ".shd");
    ToolRun r = RunTool(
        {kKnot, path, "-sig", "1", "-nshells", "8", "-bandwidth", "8", "-normalize", normalize});
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadRecords(ReadBytes(path)).at(0);
  };
  std::vector<float> plain = run("0");
  // Guards the checks below: if the plain descriptor already had length near 1, they would pass
  // even with normalization doing nothing.
  EXPECT_GT(Norm(plain, false), 1.5);
  EXPECT_EQ(run("-1"), plain);
  EXPECT_NEAR(Norm(run("1"), false), 1.0, 1e-6);
  EXPECT_NEAR(Norm(run("2"), true), 1.0, 1e-6);
  std::vector<float> both = run("3");
  EXPECT_NEAR(Norm(both, true), 1.0, 1e-6);
  // Unit length alone would accept any vector of length 1. Dividing the plain values by their own
  // length and comparing one by one shows that the shape of the descriptor survived.
  for (size_t i = 0; i < plain.size(); i++)
    EXPECT_NEAR(both[i], plain[i] / Norm(plain, false), 1e-6);
}

TEST(PointsFile, IncompleteLastRecordIsIgnored) {
  ScratchDir dir;
  float records[12] = {0.1f, 0.2f, 0.3f, 0, 0, 1, -0.2f, 0.1f, 0, 1, 0, 0};
  std::string bytes((const char*)records, sizeof(records));
  // Two records of 24 bytes and one stray byte, 49 in all. Rounding down gives 2 points; rounding
  // up would show as a third record or a count of 3.
  WriteBytes(dir.Path("p.pts"), bytes + "x");
  ToolRun run = RunTool({kKnot, dir.Path("p.shd"), "-points", dir.Path("p.pts"), "-header",
                         "-nshells", "4", "-bandwidth", "4", "-v"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string shd = ReadBytes(dir.Path("p.shd"));
  EXPECT_EQ(FieldAt<int>(shd, 4), 2);
  EXPECT_EQ(shd.substr(76, 48), bytes);
  // With two points in the header the records start at 76 + 48 = 124, and there must be as many of
  // them as points.
  EXPECT_EQ(ReadRecords(shd, 76 + 48).size(), 2u);
  EXPECT_NE(run.out.find("  # Points = 2\n"), std::string::npos);
}

// The points file is read as it is; an incomplete last record is said to be ignored.
TEST(PointsFile, IncompleteLastRecordIsReported) {
  ScratchDir dir;
  float record[6] = {0.1f, 0.2f, 0.3f, 0, 0, 1};
  // 24 + 5 bytes: one usable point and a remainder of 5, the number the message has to give.
  WriteBytes(dir.Path("p.pts"), std::string((const char*)record, sizeof(record)) + "abcde");
  ToolRun run = RunTool({kKnot, dir.Path("p.shd"), "-points", dir.Path("p.pts")});
  ASSERT_EQ(run.status, 0) << run.err;
  // Full equality, so the notice must be the sole text on standard error, although the run itself
  // succeeds with status 0.
  EXPECT_EQ(run.err, "Points file " + dir.Path("p.pts") +
                         " ends with 5 bytes short of a whole record; they are ignored\n");
  EXPECT_EQ(ReadRecords(ReadBytes(dir.Path("p.shd"))).size(), 1u);
}

// Devices are refused, but a pipe, which ends when its writer does, is read.
TEST(PointsFile, PipeIsRead) {
  // Opening a named pipe blocks until the other end is opened too. A tool that never opened it
  // would leave the writer, and the join below, waiting forever; the alarm object is therefore
  // alive for the whole test.
  TestAlarm alarm;
  ScratchDir dir;
  float records[12] = {0.1f, 0.2f, 0.3f, 0, 0, 1, -0.2f, 0.1f, 0, 1, 0, 0};
  const std::string bytes((const char*)records, sizeof(records));
  WriteBytes(dir.Path("p.pts"), bytes);
  // The same bytes read from a regular file give the reference, so any difference below comes from
  // reading through the pipe.
  ASSERT_EQ(RunTool({kKnot, dir.Path("file.shd"), "-points", dir.Path("p.pts")}).status, 0);
  ASSERT_EQ(mkfifo(dir.Path("pipe.pts").c_str(), 0600), 0);
  // Needs its own thread: the write cannot get past opening the pipe until the tool reads, and
  // RunTool has to be running for that. The captured references stay valid because the thread is
  // joined before the test ends.
  std::thread writer([&]() { WriteBytes(dir.Path("pipe.pts"), bytes); });
  ToolRun run = RunTool({kKnot, dir.Path("pipe.shd"), "-points", dir.Path("pipe.pts")});
  // Joined before the ASSERT on purpose: leaving the test with the thread still joinable would
  // terminate the whole test program.
  writer.join();
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(ReadBytes(dir.Path("pipe.shd")) == ReadBytes(dir.Path("file.shd")));
}

// Descriptors of one run at the given center, type and extra arguments.
std::vector<float> Descriptor(const std::string& mesh, const ScratchDir& dir, const char* center[3],
                              const char* type) {
  // Calls share this file name and overwrite one another, which is fine because the record is read
  // back into memory before returning.
  std::string path = dir.Path("d.shd");
  ToolRun run = RunTool({mesh, path, "-center", center[0], center[1], center[2], "-sig", type});
  EXPECT_EQ(run.status, 0) << run.err;
  auto records = ReadRecords(ReadBytes(path));
  // A run that left no record gives an empty vector, so the caller's comparison fails in place of
  // an out-of-range access here.
  return records.empty() ? std::vector<float>() : records[0];
}

// Length of a - b relative to the length of a: {3, 4} against {3, 5} gives sqrt(1 / 25) = 0.2. The
// vectors must be equally long, as the loop follows a. Two empty or all-zero vectors give 0 / 0, a
// NaN, which fails both EXPECT_LT and EXPECT_GT.
double RelativeDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double diff = 0, norm = 0;
  for (size_t i = 0; i < a.size(); i++) {
    diff += (a[i] - b[i]) * (double)(a[i] - b[i]);
    norm += a[i] * (double)a[i];
  }
  return std::sqrt(diff / norm);
}

TEST(Pipeline, RotationAboutThePointKeepsTypes0And1) {
  ScratchDir dir;
  TestMesh mesh = ReadOff(kKnot);
  const double c[3] = {0.25, -0.1, 0.05};
  // Must repeat c exactly: the mesh turns about c and the tool describes the point given here. If
  // they differed, the point would move relative to the mesh and the descriptors would rightly
  // change.
  const char* center[3] = {"0.25", "-0.1", "0.05"};
  // A rotation by 40 degrees about the axis (1, 2, 2) / 3.
  double a = 40 * M_PI / 180, x = 1 / 3.0, y = 2 / 3.0, z = 2 / 3.0, s = sin(a), k = 1 - cos(a);
  // Rodrigues' formula for the unit axis (x, y, z), whose squares sum to 1/9 + 4/9 + 4/9 = 1. For
  // instance r[0][0] = 1 - 0.234 * 8/9, about 0.792. An axis of another length would scale the
  // mesh as well.
  double r[3][3] = {{1 - k * (y * y + z * z), k * x * y - s * z, k * x * z + s * y},
                    {k * x * y + s * z, 1 - k * (x * x + z * z), k * y * z - s * x},
                    {k * x * z - s * y, k * y * z + s * x, 1 - k * (x * x + y * y)}};
  TestMesh rotated = mesh;
  for (size_t i = 0; i < mesh.xyz.size(); i += 3) {
    for (int row = 0; row < 3; row++) {
      double v = 0;
      // Rotates the offset from c and adds c back afterwards, so c itself stays in place. The
      // input is read from mesh and written to rotated, so later rows still see the original
      // coordinates.
      for (int col = 0; col < 3; col++) v += r[row][col] * (mesh.xyz[i + col] - c[col]);
      rotated.xyz[i + row] = c[row] + v;
    }
  }
  WriteOff(dir.Path("rotated.off"), rotated);
  for (const char* type : {"0", "1"}) {
    SCOPED_TRACE(type);
    std::vector<float> before = Descriptor(kKnot, dir, center, type);
    std::vector<float> after = Descriptor(dir.Path("rotated.off"), dir, center, type);
    ASSERT_EQ(before.size(), after.size());
    EXPECT_LT(RelativeDifference(before, after), 0.05);
  }
  // Type 3 keeps the orientation, so it must see the rotation.
  EXPECT_GT(RelativeDifference(Descriptor(kKnot, dir, center, "3"),
                               Descriptor(dir.Path("rotated.off"), dir, center, "3")),
            0.2);
}

// One triangle list is written in four formats and must give identical files, so the readers have
// to deliver the same triangles in the same order and at the same precision.
TEST(Pipeline, EveryMeshFormatGivesTheSameDescriptor) {
  ScratchDir dir;
  TestMesh mesh = ReadOff(kKnot);
  // PLY coordinates go through single precision, so every file holds float values.
  for (double& c : mesh.xyz) c = (float)c;
  WriteOff(dir.Path("knot.off"), mesh);
  const size_t nv = mesh.xyz.size() / 3, nf = mesh.tri.size() / 3;
  // vertex and face are printf formats taking three values each. base is added to the indices:
  // face 0 1 2 becomes "f 1 2 3" in OBJ, which counts from 1, and "3 0 1 2" in PLY, where the
  // leading 3 is the length of the list.
  auto write = [&](const std::string& name, const std::string& head, const char* vertex,
                   const char* face, int base, const std::string& tail) {
    FILE* fp = fopen(dir.Path(name).c_str(), "w");
    fputs(head.c_str(), fp);
    for (size_t v = 0; v < nv; v++)
      fprintf(fp, vertex, mesh.xyz[3 * v], mesh.xyz[3 * v + 1], mesh.xyz[3 * v + 2]);
    for (size_t f = 0; f < nf; f++) {
      fprintf(fp, face, mesh.tri[3 * f] + base, mesh.tri[3 * f + 1] + base,
              mesh.tri[3 * f + 2] + base);
    }
    fputs(tail.c_str(), fp);
    fclose(fp);
  };
  // 17 significant digits bring a double back exactly, so writing the text loses nothing.
  write("knot.obj", "# knot\n", "v %.17g %.17g %.17g\n", "f %d %d %d\n", 1, "");
  write("knot.ply",
        "ply\nformat ascii 1.0\nelement vertex " + std::to_string(nv) +
            "\nproperty float64 x\nproperty float64 y\nproperty float64 z\nelement face " +
            std::to_string(nf) + "\nproperty list uchar int vertex_indices\nend_header\n",
        "%.17g %.17g %.17g\n", "3 %d %d %d\n", 0, "");
  // STL has no shared vertices: the corners are written out again for each facet, so the 1440
  // vertices of the mesh become 2880 * 3 = 8640 vertex lines. The output must still match that of
  // the indexed formats.
  FILE* stl = fopen(dir.Path("knot.stl").c_str(), "w");
  fprintf(stl, "solid knot\n");
  for (size_t f = 0; f < nf; f++) {
    fprintf(stl, "facet normal 0 0 0\n  outer loop\n");
    for (int k = 0; k < 3; k++) {
      const double* p = &mesh.xyz[3 * mesh.tri[3 * f + k]];
      fprintf(stl, "   vertex %.17g %.17g %.17g\n", p[0], p[1], p[2]);
    }
    fprintf(stl, "  endloop\nendfacet\n");
  }
  fprintf(stl, "endsolid\n");
  fclose(stl);
  std::string reference = dir.Path("off.shd");
  // Type 3 is the strict choice here: it sees orientation, so swapped axes or a mirrored mesh
  // would show, which the types that ignore rotation could miss.
  ASSERT_EQ(
      RunTool({dir.Path("knot.off"), reference, "-sig", "3", "-nshells", "8", "-bandwidth", "8"})
          .status,
      0);
  for (const char* name : {"knot.obj", "knot.ply", "knot.stl"}) {
    SCOPED_TRACE(name);
    std::string path = dir.Path(std::string(name) + ".shd");
    ToolRun run = RunTool({dir.Path(name), path, "-sig", "3", "-nshells", "8", "-bandwidth", "8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadBytes(path) == ReadBytes(reference));
  }
}

// A sphere centered on the point looks the same in all directions, and a function constant over
// directions has nothing but a degree 0 part.
TEST(Pipeline, SphereAroundThePointHasItsEnergyInDegreeZero) {
  ScratchDir dir;
  WriteOff(dir.Path("sphere.off"), IcoSphere(1.0, 4));
  const char* center[3] = {"0", "0", "0"};
  std::vector<float> values = Descriptor(dir.Path("sphere.off"), dir, center, "1");
  ASSERT_EQ(values.size(), 32u * 16u);
  double degree0 = 0, total = 0;
  for (size_t i = 0; i < values.size(); i++) {
    total += values[i] * (double)values[i];
    // Type 1 stores the 16 degrees of a shell together, so indices 0, 16, 32 and so on are the
    // degree 0 values of shells 0, 1, 2.
    if (i % 16 == 0) degree0 += values[i] * (double)values[i];
  }
  // Not exactly 1, because the sphere is made of flat triangles and is therefore only nearly
  // constant over directions.
  EXPECT_GT(degree0 / total, 0.99);
}

TEST(Pipeline, LargeUnitsGiveTheSameDescriptor) {
  ScratchDir dir;
  TestMesh mesh = ReadOff(kKnot);
  for (double& v : mesh.xyz) v *= 1e5;
  WriteOff(dir.Path("big.off"), mesh);
  const char* center[3] = {"0.25", "-0.1", "0.05"};
  // The center scales with the mesh: 0.25 * 1e5 = 25000. Left unscaled, it would mark a different
  // place on the enlarged knot.
  const char* big_center[3] = {"25000", "-10000", "5000"};
  for (const char* type : {"0", "3"}) {
    SCOPED_TRACE(type);
    std::vector<float> small = Descriptor(kKnot, dir, center, type);
    std::vector<float> big = Descriptor(dir.Path("big.off"), dir, big_center, type);
    ASSERT_EQ(small.size(), big.size());
    EXPECT_LT(RelativeDifference(small, big), 1e-4);
  }
}

// Neither the spherical grid nor the distance grid may depend on an absolute tolerance:
// at the point given and at the default centroid, the descriptors do not see the unit.
TEST(Pipeline, EveryScaleGivesTheSameDescriptor) {
  ScratchDir dir;
  const TestMesh mesh = ReadOff(kKnot);
  const double c[3] = {0.25, -0.1, 0.05};
  // The descriptor of one run with -sig type, at c times factor or at the centroid.
  auto descriptor = [&](const std::string& path, const char* type, bool at_centroid,
                        double factor) {
    std::vector<std::string> args = {path, dir.Path("d.shd"), "-sig", type};
    // Leaving out -center makes the tool take its default point, the centroid, so that computation
    // is tested at each scale too.
    if (!at_centroid) {
      args.push_back("-center");
      for (int k = 0; k < 3; k++) {
        char text[32];
        // 17 digits pass the scaled center on without loss, and even with a sign and a three-digit
        // exponent the text fits into 32 characters.
        snprintf(text, sizeof(text), "%.17g", c[k] * factor);
        args.push_back(text);
      }
    }
    ToolRun run = RunTool(args);
    EXPECT_EQ(run.status, 0) << run.err;
    auto records = ReadRecords(ReadBytes(dir.Path("d.shd")));
    return records.empty() ? std::vector<float>() : records[0];
  };
  // Filled as type 0 at the point, type 0 at the centroid, then type 1 likewise. The loops below
  // must keep the same nesting, since they find their reference by counting.
  std::vector<std::vector<float>> originals;
  for (const char* type : {"0", "1"}) {
    for (bool at_centroid : {false, true})
      originals.push_back(descriptor(kKnot, type, at_centroid, 1));
  }
  // Extreme, but inside the range of about 6.2e-61 to 1.6e60 that the failure messages above give
  // for accepted lengths.
  for (double factor : {1e-7, 1e-30, 1e30}) {
    SCOPED_TRACE(factor);
    // Starts again from the unscaled mesh, so the factors do not multiply up from one round to the
    // next.
    TestMesh scaled = mesh;
    for (double& v : scaled.xyz) v *= factor;
    WriteOff(dir.Path("scaled.off"), scaled);
    size_t k = 0;
    for (const char* type : {"0", "1"}) {
      for (bool at_centroid : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << "type " << type << (at_centroid ? " at the centroid" : ""));
        const std::vector<float>& a = originals[k++];
        std::vector<float> b = descriptor(dir.Path("scaled.off"), type, at_centroid, factor);
        ASSERT_EQ(a.size(), b.size());
        // Close but not bitwise: these factors are no powers of two, so scaling rounds the
        // coordinates.
        EXPECT_LT(RelativeDifference(a, b), 1e-4);
      }
    }
  }
}

// Progress output with the timings, which vary from run to run, masked.
std::string WithoutTimes(const std::string& out) {
  // Replaces the text between this key and the next space: "Time = 0.42 seconds" becomes "Time = *
  // seconds". What follows the number is kept and still compared.
  const std::string key = "Time = ";
  std::string result;
  size_t at = 0;
  for (size_t found; (found = out.find(key, at)) != std::string::npos;) {
    result += out.substr(at, found - at) + key + "*";
    at = out.find(' ', found + key.size());
    // With no space after the last time, the rest of the text is dropped; without this clamp the
    // next substr would throw for a start beyond the end.
    if (at == std::string::npos) at = out.size();
  }
  return result + out.substr(at);
}

// A points file of every step-th vertex of the example mesh; returns its bytes.
std::string WriteKnotVertexPoints(const std::string& path, size_t step) {
  TestMesh mesh = ReadOff(kKnot);
  std::string points;
  // step must be at least 1, or the loop never ends. The example mesh has 1440 vertices, so a step
  // of 5 gives 288 points and a step of 7 gives 206.
  for (size_t v = 0; v < mesh.xyz.size() / 3; v += step) {
    float record[6] = {
        (float)mesh.xyz[3 * v], (float)mesh.xyz[3 * v + 1], (float)mesh.xyz[3 * v + 2], 0, 0, 1};
    points.append((const char*)record, sizeof(record));
  }
  WriteBytes(path, points);
  return points;
}

TEST(Pipeline, OutputDoesNotDependOnRunOrThreadCount) {
  ScratchDir dir;
  WriteKnotVertexPoints(dir.Path("p.pts"), 5);
  std::string reference_shd, reference_out;
  // The first run sets the reference, the second repeats it unchanged to expose differences
  // between runs, and 2 and 7 threads expose dependence on how the work is divided.
  for (const char* threads : {"1", "1", "2", "7"}) {
    SCOPED_TRACE(threads);
    std::string path = dir.Path(std::string("t") + threads + ".shd");
    ToolRun run = RunTool({kKnot, path, "-points", dir.Path("p.pts"), "-header", "-v", "-debug",
                           "-nshells", "8", "-bandwidth", "8", "-threads", threads});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string shd = ReadBytes(path);
    // Empty only before the first run has been stored. The repeated "1" overwrites t1.shd, which
    // does no harm because the reference is held in memory.
    if (reference_shd.empty()) {
      reference_shd = shd;
      reference_out = WithoutTimes(run.out);
      // 1440 vertices taken 5 apart. It confirms that there is enough work to spread over the
      // threads.
      EXPECT_EQ(FieldAt<int>(shd, 4), 288);
      continue;
    }
    EXPECT_TRUE(shd == reference_shd);
    // Holds the progress text to the same standard as the file: apart from times, it may neither
    // mention the thread count nor follow the order in which threads finish.
    EXPECT_EQ(WithoutTimes(run.out), reference_out);
  }
}

// Every sampling path this machine has, forced through the environment, writes the same file
// as the default path, at one thread and at several; a name the program does not know leaves
// the default.
TEST(Pipeline, EverySamplingPathWritesTheSameBytes) {
  ScratchDir dir;
  const std::string points = WriteKnotVertexPoints(dir.Path("p.pts"), 7);
  // A null name removes the variable, so a setting inherited from the caller's environment cannot
  // turn the reference run into a forced one.
  auto run_with = [&](const char* path_name, const char* threads) {
    if (path_name)
      setenv("SIGMESH_SAMPLING_PATH", path_name, 1);
    else
      unsetenv("SIGMESH_SAMPLING_PATH");
    const std::string out = dir.Path(std::string(path_name ? path_name : "default") + threads);
    ToolRun run = RunTool({kKnot, out, "-points", dir.Path("p.pts"), "-sig", "1", "-nshells", "12",
                           "-bandwidth", "8", "-threads", threads});
    // Removed again before anything is checked, so the tool runs of later tests do not inherit a
    // forced path.
    unsetenv("SIGMESH_SAMPLING_PATH");
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadBytes(out);
  };
  const std::string reference = run_with(nullptr, "1");
  // 206 points at 4 + 4 * 12 * 8 = 388 bytes give 79928. The check keeps an empty or short
  // reference from matching equally broken runs.
  ASSERT_EQ(reference.size(), (points.size() / 24) * (4 + 4 * 12 * 8));
  int paths_run = 0;
  for (int p = 0; p < kNumSamplingPaths; p++) {
    // Paths this machine cannot execute are skipped; the count checked after the loop makes sure
    // that not all of them were.
    if (!IsSamplingPathSupported((SamplingPath)p)) continue;
    const char* name = SamplingPathName((SamplingPath)p);
    SCOPED_TRACE(name);
    paths_run++;
    EXPECT_TRUE(run_with(name, "1") == reference);
    EXPECT_TRUE(run_with(name, "3") == reference);
  }
  EXPECT_GE(paths_run, 1);
  EXPECT_TRUE(run_with("no-such-path", "1") == reference);
}

// Checks that the progress blocks appear in the order of the work, as well as a few numbers from
// them that follow from the example mesh and the options.
TEST(Pipeline, VerboseBlocksInOrder) {
  ScratchDir dir;
  ToolRun run =
      RunTool({kKnot, dir.Path("v.shd"), "-v", "-debug", "-nshells", "4", "-bandwidth", "4"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> titles = {"Read mesh ...\n",
                                     "Created grid ...\n",
                                     "Created spherical grid ...\n",
                                     "Created spherical harmonics ...\n",
                                     "Created spherical harmonic descriptor ...\n",
                                     "Wrote spherical harmonic descriptor ...\n",
                                     "Created spherical harmonic descriptors ...\n"};
  size_t at = 0;
  for (const std::string& title : titles) {
    // The search resumes behind the previous title, so a block printed too early is not found. The
    // closing " ...\n" also keeps the singular "descriptor" title from matching the plural one at
    // the end.
    size_t found = run.out.find(title, at);
    ASSERT_NE(found, std::string::npos) << title;
    at = found + title.size();
  }
  // The counts support each other: 2880 triangles with each edge shared by two give 2880 * 3 / 2 =
  // 4320 edges, and 1440 - 4320 + 2880 = 0 fits a closed surface with one hole, such as a knotted
  // tube.
  EXPECT_NE(run.out.find("  # Faces = 2880\n  # Edges = 4320\n  # Vertices = 1440\n"),
            std::string::npos);
  // One record of 4 shells with one value each: 4 + 4 * 4 = 20 bytes, with no header counted.
  EXPECT_NE(run.out.find("  # Bytes = 20\n"), std::string::npos);
  EXPECT_NE(run.out.find("  Header = 0\n"), std::string::npos);
}

}  // namespace
