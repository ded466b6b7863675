// Grid files: round trips through every writable format, fixtures written by hand from the
// format descriptions, and the choice of format by extension.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "grid/R3Grid.h"
#include "tests/grid/GridFileFixtures.h"

using fixtures::Float32;
using fixtures::Floats;
using fixtures::Int32;
using fixtures::ReadBytes;
using fixtures::TempPath;
using fixtures::WriteBytes;

namespace {

// Values of every sign and size, including ones that single precision rounds.
R3Grid SampleGrid(int xres, int yres, int zres) {
  // The box gives each axis its own origin, so that swapped axes show up in the position checks.
  // The fixed generator seed makes the values repeatable.
  R3Grid grid(xres, yres, zres, R3Box(-1.5, 2, 0.25, 3, 4, 1.75));
  std::mt19937 random(5);
  std::uniform_real_distribution<double> uniform(-100, 100);
  for (int i = 0; i < grid.NEntries(); i++) grid.SetGridValue(i, uniform(random));
  // 1e-300 becomes 0 in single precision and -0.1 is rounded, so formats that store floats and
  // those that store doubles can be told apart. The grid needs at least two samples.
  grid.SetGridValue(0, 1e-300);
  grid.SetGridValue(1, -0.1);
  return grid;
}

void ExpectSameWorldPositions(const R3Grid& a, const R3Grid& b, double tolerance) {
  // The corner samples.
  auto step = [](int res) { return res > 1 ? res - 1 : 1; };
  // A step of the resolution minus one visits just the first and last index: 0 and 4 for a
  // resolution of 5. The step of 1 for a single sample keeps the loop from running forever. The
  // corners are enough because an affine mapping that agrees there agrees in between. Both grids
  // must have the same resolution.
  for (int k = 0; k < a.ZResolution(); k += step(a.ZResolution()))
    for (int j = 0; j < a.YResolution(); j += step(a.YResolution()))
      for (int i = 0; i < a.XResolution(); i += step(a.XResolution())) {
        R3Point pa = a.WorldPosition(i, j, k), pb = b.WorldPosition(i, j, k);
        for (int d = 0; d < 3; d++)
          EXPECT_NEAR(pa[d], pb[d], tolerance) << i << " " << j << " " << k;
      }
}

std::string Captured(int (*call)(R3Grid*, const std::string&), R3Grid* grid,
                     const std::string& path, int* result) {
  // Both streams are captured around one call and joined with stderr first, whatever order they
  // were written in. Each capture must be ended before another of its kind can start.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  *result = call(grid, path);
  std::string messages = testing::internal::GetCapturedStderr();
  return messages + testing::internal::GetCapturedStdout();
}

// These two give reading and writing one plain function signature, so that Captured can take
// either.
int Read(R3Grid* grid, const std::string& path) { return grid->ReadFile(path.c_str()); }
int Write(R3Grid* grid, const std::string& path) { return grid->WriteFile(path.c_str()); }

}  // namespace

TEST(R3GridFiles, GridFormatKeepsResolutionMatrixAndSinglePrecisionValues) {
  R3Grid grid = SampleGrid(5, 4, 3);
  std::string path = TempPath("round.grd");
  ASSERT_EQ(grid.WriteFile(path.c_str()), 60);
  // 76 bytes come before the values, which take 4 bytes each: 76 + 240 = 316 here.
  EXPECT_EQ(ReadBytes(path).size(), 76u + 4 * 60);
  // The grid starts with another resolution, so the reader has to replace it rather than fill what
  // is there.
  R3Grid read(2, 2, 2);
  ASSERT_EQ(read.ReadFile(path.c_str()), 60);
  ASSERT_EQ(read.XResolution(), 5);
  ASSERT_EQ(read.YResolution(), 4);
  ASSERT_EQ(read.ZResolution(), 3);
  // The cast to float and back reproduces the rounding done by the file, which allows an exact
  // comparison.
  for (int i = 0; i < 60; i++) EXPECT_EQ(read.GridValue(i), (double)(float)grid.GridValue(i)) << i;
  const R4Matrix& m = grid.WorldToGridTransformation().Matrix();
  const R4Matrix& r = read.WorldToGridTransformation().Matrix();
  for (int row = 0; row < 4; row++)
    for (int c = 0; c < 4; c++) EXPECT_EQ(r[row][c], (double)(float)m[row][c]);
  // The matrix was rounded to single precision too, hence a looser tolerance than for the OpenDX
  // files.
  ExpectSameWorldPositions(grid, read, 1e-5);
  // An extension that begins with .grd is read as one.
  std::string longer = TempPath("round.grd2");
  WriteBytes(longer, ReadBytes(path));
  R3Grid again;
  EXPECT_EQ(again.ReadFile(longer.c_str()), 60);
  remove(path.c_str());
  remove(longer.c_str());
}

// A stream that is no regular file: the payload is gathered as it comes.
TEST(R3GridFiles, GridStreamsReadWithoutAFileSize) {
  R3Grid grid = SampleGrid(3, 3, 2);
  char buffer[4096];
  // The stream lives in memory. The buffer of 4096 bytes leaves ample room for the 76 + 72 = 148
  // bytes written.
  FILE* out = fmemopen(buffer, sizeof(buffer), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(grid.WriteGrid(out), 18);
  // The position has to be read before the stream is closed. It then bounds the input stream, so
  // that reading ends right after the last value and not in the unused rest of the buffer.
  long length = ftell(out);
  fclose(out);
  EXPECT_EQ(length, 76 + 4 * 18);
  FILE* in = fmemopen(buffer, length, "rb");
  R3Grid read;
  EXPECT_EQ(read.ReadGrid(in), 18);
  fclose(in);
  EXPECT_EQ(read.GridValue(17), (double)(float)grid.GridValue(17));
}

TEST(R3GridFiles, OpenDXKeepsEveryValueAndTheMapping) {
  R3Grid grid = SampleGrid(4, 3, 5);
  std::string path = TempPath("round.dx");
  ASSERT_EQ(grid.WriteFile(path.c_str()), 60);
  R3Grid read;
  // Reading this format returns 1 for success, while writing returns the number of samples.
  ASSERT_EQ(read.ReadFile(path.c_str()), 1);
  ASSERT_EQ(read.XResolution(), 4);
  ASSERT_EQ(read.YResolution(), 3);
  ASSERT_EQ(read.ZResolution(), 5);
  // No cast to float is needed here: the text must carry enough digits to restore each double,
  // including 1e-300.
  for (int i = 0; i < 60; i++) EXPECT_EQ(read.GridValue(i), grid.GridValue(i)) << i;
  ExpectSameWorldPositions(grid, read, 1e-12);
  std::string text = ReadBytes(path);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(text.rfind("object 1 class gridpositions counts 4 3 5\n", 0), 0u) << text;
  EXPECT_NE(text.find("\nobject 3 class array type double rank 0 items 60 data follows\n"),
            std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 5), "\nend\n");
  remove(path.c_str());
}

// Grid axes that are not the world's: the delta lines carry whole column vectors.
TEST(R3GridFiles, OpenDXKeepsARotatedMapping) {
  R3Grid grid = SampleGrid(3, 4, 2);
  // The mapping now has entries off the diagonal, which a reader or writer that handled only the
  // three spacings would lose.
  grid.SetWorldToGridTransformation(R3Point(1, 2, 3), R3Vector(1, 1, 0), R3Vector(0, 0, 1), 2.5);
  std::string path = TempPath("rotated.dx");
  ASSERT_EQ(grid.WriteFile(path.c_str()), 24);
  R3Grid read;
  ASSERT_EQ(read.ReadFile(path.c_str()), 1);
  ExpectSameWorldPositions(grid, read, 1e-12);
  remove(path.c_str());
}

TEST(R3GridFiles, CCP4MapsKeepValuesAndVoxelPlacement) {
  // The three extensions lead to the same format: a header of 1024 bytes and 4 bytes a value, 1504
  // in total.
  for (const char* name : {"round.map", "round.ccp4", "round.mrc"}) {
    R3Grid grid = SampleGrid(6, 5, 4);
    std::string path = TempPath(name);
    ASSERT_EQ(grid.WriteFile(path.c_str()), 120) << name;
    EXPECT_EQ(ReadBytes(path).size(), 1024u + 4 * 120);
    R3Grid read;
    ASSERT_EQ(read.ReadFile(path.c_str()), 1) << name;
    ASSERT_EQ(read.NEntries(), 120);
    for (int i = 0; i < 120; i++) EXPECT_EQ(read.GridValue(i), (double)(float)grid.GridValue(i));
    ExpectSameWorldPositions(grid, read, 1e-5);
    remove(path.c_str());
  }
}

TEST(R3GridFiles, PDBAtomsArePositiveSamplesInFixedColumns) {
  // Three samples over a width of 2 and two over a width of 1 give a spacing of 1, so world
  // coordinates equal sample indices in the expected text.
  R3Grid grid(3, 2, 2, R3Box(0, 0, 0, 2, 1, 1));
  grid.SetGridValue(1, 0, 0, 2.5);
  grid.SetGridValue(2, 1, 1, 0.125);
  // Neither this negative value nor the samples left at zero produce an atom, yet the writer
  // returns the count of all 12 samples.
  grid.SetGridValue(0, 1, 0, -4);
  std::string path = TempPath("atoms.pdb");
  ASSERT_EQ(grid.WriteFile(path.c_str()), 12);
  // 0.125 lies exactly between two values of two decimals and prints as 0.12, rounding to the even
  // digit.
  EXPECT_EQ(ReadBytes(path),
            "HETATM    0 H    POC 1   0       1.000   0.000   0.000  2.50  2.50            \n"
            "HETATM    1 H    POC 1   1       2.000   1.000   1.000  0.12  0.12            \n");
  remove(path.c_str());
}

// Past 99999 atoms the numbers wrap within their columns, which keep their places.
TEST(R3GridFiles, PDBNumbersWrapWithinTheirColumns) {
  // Atom numbers start at 0, so 100001 samples are the fewest that go past 99999.
  R3Grid grid(100001, 1, 1);
  // Scaling x by 1000 from world to grid puts sample i at i / 1000. The last one is then at
  // 100.000, which fits its 8 columns, where 100000.000 would not.
  grid.SetWorldToGridTransformation(
      R3Affine(R4Matrix(1000, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), 0));
  grid.Clear(1);
  std::string path = TempPath("many.pdb");
  ASSERT_EQ(grid.WriteFile(path.c_str()), 100001);
  std::string text = ReadBytes(path);
  // Each record is 79 characters with its newline, so the last one starts at 100000 * 79. Its
  // number 100000 has wrapped to 0.
  ASSERT_EQ(text.size(), 100001u * 79);
  std::string last = text.substr(100000u * 79, 79);
  EXPECT_EQ(last.substr(0, 30), "HETATM    0 H    POC 1   0    ");
  EXPECT_EQ(last.substr(30, 8), " 100.000");
  remove(path.c_str());
}

TEST(R3GridFiles, ExtensionsChooseTheFormat) {
  R3Grid grid = SampleGrid(2, 2, 2);
  int result = -1;
  std::string messages = Captured(Read, &grid, "density", &result);
  // A name without an extension fails the same way for reading and writing.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages, "Filename density has no extension (e.g., .ply)\n");
  messages = Captured(Write, &grid, "density", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages, "Filename density has no extension (e.g., .ply)\n");
  const struct {
    const char* name;
    bool reading;
  } refused[] = {{"grid.xyz", true},
                 {"grid.pdb", true},
                 {"grid.xyz", false},
                 {"grid.phi", false},
                 {"grid.ins", false}};
  // The table shows which directions exist: .pdb can be written but not read, .phi and .ins are
  // not written, and .xyz is known to neither side.
  for (const auto& c : refused) {
    std::string path = TempPath(c.name);
    messages = Captured(c.reading ? Read : Write, &grid, path, &result);
    EXPECT_EQ(result, 0) << c.name;
    std::string expected =
        std::string(c.reading ? "Unable to read file " : "Unable to write file ") + path +
        " (unrecognized extension: " + strrchr(c.name, '.') + ")";
    // Only part of the message is matched, so text around it may change freely.
    EXPECT_NE(messages.find(expected), std::string::npos) << messages;
  }
}

TEST(R3GridFiles, WritersRefuseAnEmptyGridAndReportAFullDisk) {
  R3Grid empty;
  int result = -1;
  for (const char* name : {"empty.grd", "empty.dx", "empty.map", "empty.pdb"}) {
    std::string path = TempPath(name);
    std::string messages = Captured(Write, &empty, path, &result);
    EXPECT_EQ(result, 0) << name;
    EXPECT_NE(messages.find("the grid has no samples"), std::string::npos) << messages;
    // The refusal has to come before the file is opened for writing, or an empty file would be
    // left behind.
    EXPECT_EQ(fopen(path.c_str(), "rb"), nullptr) << name;
  }
  // On Linux this device opens normally but fails writes for lack of space. Where it does not
  // exist, the rest of the test is skipped.
  FILE* full = fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  fclose(full);
  R3Grid grid = SampleGrid(20, 20, 20);
  // With positive values everywhere the PDB writer has an atom for each of the 8000 samples; it
  // would write nothing for negative ones.
  grid.Clear(1);
  // /dev/full has no extension; the writers are called directly.
  testing::internal::CaptureStderr();
  // Output is buffered, so a failure may surface only when the buffer is flushed; the writers must
  // still return 0.
  EXPECT_EQ(grid.WriteGridFile("/dev/full"), 0);
  EXPECT_EQ(grid.WriteDXFile("/dev/full"), 0);
  EXPECT_EQ(grid.WriteCCP4File("/dev/full"), 0);
  EXPECT_EQ(grid.WritePDBFile("/dev/full"), 0);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("/dev/full"), std::string::npos) << messages;
}

// Columns along z, rows along y, sections along x: 10 x 20 x 30 in the file is a grid of
// 30 x 20 x 10, and file value (c, r, s) is sample (s, r, c).
TEST(R3GridFiles, CCP4AxisOrderPlacesColumnsRowsAndSections) {
  fixtures::CCP4Map map;
  fixtures::Set3<int32_t>(map.counts, 10, 20, 30);
  fixtures::Set3<int32_t>(map.axes, 3, 2, 1);
  // These bytes sit between the header and the values. A reader that did not skip them would be
  // off by 20 floats.
  map.nsymbt = 80;
  // Cell of 60 x 40 x 20 over 30 x 20 x 10 voxels along x, y, z: 2 units each; the first
  // sample at the start indices (sections along x start at 5).
  fixtures::Set3<int32_t>(map.sampling, 30, 20, 10);
  // Cell and sampling are given along x, y and z, whereas the counts and start indices follow the
  // file's columns, rows and sections.
  map.cell[0] = 60;
  map.cell[1] = 40;
  map.cell[2] = 20;
  map.start[0] = -1;  // columns: z
  map.start[1] = 0;   // rows: y
  map.start[2] = 5;   // sections: x
  // Each value spells out its own file position: column 2, row 3, section 7 gives 70302. The
  // largest, 291909, is still exact in single precision.
  for (int s = 0; s < 30; s++)
    for (int r = 0; r < 20; r++)
      for (int c = 0; c < 10; c++) map.values.push_back(c + 100 * r + 10000 * s);
  std::string path = TempPath("axes.map");
  WriteBytes(path, map.Bytes());
  R3Grid grid;
  ASSERT_EQ(grid.ReadFile(path.c_str()), 1);
  ASSERT_EQ(grid.XResolution(), 30);
  ASSERT_EQ(grid.YResolution(), 20);
  ASSERT_EQ(grid.ZResolution(), 10);
  EXPECT_EQ(grid.GridValue(7, 3, 2), 2 + 100 * 3 + 10000 * 7);
  EXPECT_EQ(grid.GridValue(29, 19, 9), 9 + 100 * 19 + 10000 * 29);
  R3Point first = grid.WorldPosition(0, 0, 0), last = grid.WorldPosition(29, 19, 9);
  // The start indices are multiplied by the voxel size: 5 * 2 = 10 along x from the sections, and
  // -1 * 2 = -2 along z from the columns.
  EXPECT_NEAR(first.X(), 10, 1e-12);
  EXPECT_NEAR(first.Y(), 0, 1e-12);
  EXPECT_NEAR(first.Z(), -2, 1e-12);
  EXPECT_NEAR(last.X(), 10 + 2 * 29, 1e-12);
  EXPECT_NEAR(last.Z(), -2 + 2 * 9, 1e-12);
  // Where the map sets its ORIGIN words, they place the first sample.
  fixtures::Set3<float>(map.origin, 1.5, 2.5, 3.5);
  // The start indices are still set, so this also shows that ORIGIN takes precedence. Its words
  // are in x, y, z order, not in the order of the file's axes.
  WriteBytes(path, map.Bytes());
  ASSERT_EQ(grid.ReadFile(path.c_str()), 1);
  first = grid.WorldPosition(0, 0, 0);
  EXPECT_NEAR(first.X(), 1.5, 1e-12);
  EXPECT_NEAR(first.Z(), 3.5, 1e-12);
  remove(path.c_str());
}

TEST(R3GridFiles, CCP4WithoutACellKeepsTheMapping) {
  fixtures::CCP4Map map;
  fixtures::Set3<int32_t>(map.counts, 2, 2, 2);
  map.values = {1, 2, 3, 4, 5, 6, 7, 8};
  std::string path = TempPath("nocell.map");
  WriteBytes(path, map.Bytes());
  R3Grid grid(3, 3, 3, R3Box(0, 0, 0, 4, 4, 4));
  // This is a copy, since reading could overwrite the grid's own transformation.
  R3Affine before = grid.WorldToGridTransformation();
  ASSERT_EQ(grid.ReadFile(path.c_str()), 1);
  EXPECT_EQ(grid.GridValue(1, 1, 1), 8);
  // The resolution drops from 3 to 2 on each axis, but with cell lengths of zero there is no voxel
  // size to derive a new mapping from.
  EXPECT_EQ(grid.WorldToGridTransformation().Matrix(), before.Matrix());
  remove(path.c_str());
}

TEST(R3GridFiles, PhiMapOf65CubedAroundItsCentre) {
  std::vector<float> values(65 * 65 * 65);
  // The values encode their indices, with x fastest as in the file: sample (3, 4, 5) holds 50403.
  // The largest is 646464, exact in single precision.
  for (int k = 0; k < 65; k++)
    for (int j = 0; j < 65; j++)
      for (int i = 0; i < 65; i++) values[i + 65 * (j + 65 * k)] = i + 100 * j + 10000 * k;
  const float center[3] = {1, 2, 3};
  std::string path = TempPath("potential.phi");
  WriteBytes(path, fixtures::PhiMap(values, 2, center));
  R3Grid grid;
  ASSERT_EQ(grid.ReadFile(path.c_str()), 274625);
  ASSERT_EQ(grid.XResolution(), 65);
  EXPECT_EQ(grid.GridValue(3, 4, 5), 3 + 400 + 50000);
  // Sample 32 is the centre and the voxels are 1 / scale wide.
  R3Point middle = grid.WorldPosition(32, 32, 32);
  EXPECT_NEAR(middle.X(), 1, 1e-9);
  EXPECT_NEAR(middle.Y(), 2, 1e-9);
  EXPECT_NEAR(middle.Z(), 3, 1e-9);
  // The scale of 2 gives voxels of 0.5, so the first sample lies 32 * 0.5 = 16 before the centre
  // on each axis.
  EXPECT_NEAR(grid.WorldSpacing(0), 0.5, 1e-12);
  remove(path.c_str());
}

// 4 x 3 x 2 samples of a cell 10 x 20 x 30, from -0.1 to 0.2 of it along x (spacing 1),
// 0 to 0.5 along y (spacing 5) and 0.5 to 1 along z (spacing 15): voxels that are not cubes.
TEST(R3GridFiles, InsightGridPlacesEverySampleInItsCell) {
  fixtures::InsightGrid ins;
  fixtures::Set3<float>(ins.extent, 10, 20, 30);
  ins.start[0] = -0.1f;
  ins.end[0] = 0.2f;
  ins.start[1] = 0;
  ins.end[1] = 0.5f;
  ins.start[2] = 0.5f;
  ins.end[2] = 1;
  fixtures::Set3<int32_t>(ins.intervals, 3, 2, 1);
  // Multiples of 0.5 survive single precision unchanged, so the values can be compared exactly.
  for (int n = 0; n < 24; n++) ins.values.push_back(0.5f * n);
  std::string path = TempPath("cell.ins");
  WriteBytes(path, ins.Bytes());
  R3Grid grid;
  ASSERT_EQ(grid.ReadFile(path.c_str()), 24);
  ASSERT_EQ(grid.XResolution(), 4);
  ASSERT_EQ(grid.YResolution(), 3);
  ASSERT_EQ(grid.ZResolution(), 2);
  // With x fastest, sample (3, 2, 1) is number 3 + 4 * (2 + 3 * 1) = 23, holding 11.5; sample (1,
  // 0, 1) is number 13.
  EXPECT_EQ(grid.GridValue(3, 2, 1), 11.5);
  EXPECT_EQ(grid.GridValue(1, 0, 1), 0.5 * 13);
  R3Point p = grid.WorldPosition(2, 1, 1);
  // The file stores -0.1 and 0.2 as floats, so the expectation widens the same floats; plain
  // double constants would miss the tolerance. The result is close to -1 + 2 * 1 = 1.
  EXPECT_NEAR(p.X(), (double)-0.1f * 10 + 2 * ((double)0.2f - (double)-0.1f) * 10 / 3, 1e-12);
  EXPECT_NEAR(p.Y(), 5, 1e-12);
  EXPECT_NEAR(p.Z(), 30, 1e-12);
  remove(path.c_str());
}

// The layout other programs write: comments, header lines without blank lines between,
// three values a line, z fastest; a comment far longer than any line buffer.
TEST(R3GridFiles, OpenDXFieldWrittenByHand) {
  std::string text = "# a comment\n#" + std::string(5000, 'c') + "\n" +
                     "object 1 class gridpositions counts 2 3 4\n"
                     "origin -1 0.5 2\n"
                     "delta 0.25 0 0\n"
                     "delta 0 0.5 0\n"
                     "delta 0 0 2\n"
                     "object 2 class gridconnections counts 2 3 4\n"
                     "object 3 class array type double rank 0 items 24 data follows\n";
  for (int n = 0; n < 24; n++) text += std::to_string(n) + (n % 3 == 2 ? "\n" : " ");
  // The reader must stop after the 24 announced values and accept the text that follows them.
  text += "attribute \"dep\" string \"positions\"\n";
  std::string path = TempPath("hand.dx");
  WriteBytes(path, text);
  R3Grid grid;
  ASSERT_EQ(grid.ReadFile(path.c_str()), 1);
  ASSERT_EQ(grid.XResolution(), 2);
  ASSERT_EQ(grid.YResolution(), 3);
  ASSERT_EQ(grid.ZResolution(), 4);
  // The file runs through z first, so the reader has to reorder the values: sample (1, 2, 3) is
  // number (1 * 3 + 2) * 4 + 3 = 23.
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 3; j++)
      for (int k = 0; k < 4; k++) EXPECT_EQ(grid.GridValue(i, j, k), (i * 3 + j) * 4 + k);
  R3Point p = grid.WorldPosition(1, 2, 3);
  // Each coordinate is the origin plus index times delta: -1 + 0.25, 0.5 + 2 * 0.5 and 2 + 3 * 2.
  EXPECT_NEAR(p.X(), -0.75, 1e-12);
  EXPECT_NEAR(p.Y(), 1.5, 1e-12);
  EXPECT_NEAR(p.Z(), 8, 1e-12);
  remove(path.c_str());
}
