// Files of the 2D grid: dispatch, the bytes and round trips of GRD, RAW, PFM and images, and
// hostile or truncated files for every reader.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "planar/R2Grid.h"
#include "planar/R2Image.h"
#include "tests/planar/R2ImageTestFiles.h"

using namespace planar_test;

namespace {

// Exact comparison with this value works in these tests even after a trip through floats, because
// -321 is a whole number that binary32 holds without rounding.
const double U = R2_GRID_UNKNOWN_VALUE;

// 4 x 3 values with an unknown sample, a negative one and one that binary32 rounds.
R2Grid Sample() {
  // The box gives a mapping other than the identity: 4 samples span 3 steps over 6 world units and
  // 3 samples span 2 steps over 4, so one grid step is 2 units on both axes.
  R2Grid grid(4, 3, R2Box(-1, -2, 5, 2));
  const double values[12] = {0, 1.5, -2, U, 4, 5, 6.25, 7, 8, 9, 10, 0.1};
  // Indices run along the rows, so index 3, the unknown value, is sample (3, 0) and index 11, the
  // 0.1, is sample (3, 2).
  for (int k = 0; k < 12; k++) grid.SetGridValue(k, values[k]);
  return grid;
}

// Copies the samples, so the result stays valid when the argument is a temporary such as Sample().
std::vector<double> ValuesOf(const R2Grid& grid) {
  return std::vector<double>(grid.GridValues(), grid.GridValues() + grid.NEntries());
}

// Passes on the result of Read: the number of samples for GRD, RAW and PFM, 1 for an image and 0
// on failure. Each call replaces the contents of messages, so a test can compare the whole text
// even after earlier calls.
int ReadGrid(R2Grid* grid, const std::string& path, std::string* messages) {
  return Capturing([&] { return grid->Read(path.c_str()); }, messages);
}

int WriteGrid(const R2Grid& grid, const std::string& path, std::string* messages) {
  return Capturing([&] { return grid.Write(path.c_str()); }, messages);
}

// Takes up 80 bytes: two 4-byte resolutions and the nine doubles of an identity matrix. The caller
// appends the samples, as many or as few as its case needs.
std::string GrdHeader(int xres, int yres) {
  return LEInts({xres, yres}) + LEDoubles({1, 0, 0, 0, 1, 0, 0, 0, 1});
}

}  // namespace

TEST(R2GridFiles, GrdKeepsValuesAndMapping) {
  R2Grid grid = Sample();
  std::string path = TempPath("sample.grd"), messages;
  ASSERT_EQ(WriteGrid(grid, path, &messages), 12) << messages;
  std::string bytes = ReadBytes(path);
  // Resolutions take 8 bytes, the 3 x 3 matrix 72 and the 12 doubles 96. Stopping here on a
  // mismatch keeps the substr calls below within the string.
  ASSERT_EQ(bytes.size(), 8u + 72 + 96);
  EXPECT_EQ(bytes.substr(0, 8), LEInts({4, 3}));
  const R3Matrix& m = grid.WorldToGridTransformation().Matrix();
  // The x translation sits in m[0][2], so a matrix stored by columns would show m[2][0] there and
  // fail.
  EXPECT_EQ(bytes.substr(8, 24), LEDoubles({m[0][0], m[0][1], m[0][2]})) << "by rows";
  EXPECT_EQ(bytes.substr(80 + 8, 8), LEDoubles({1.5}));
  R2Grid back;
  ASSERT_EQ(ReadGrid(&back, path, &messages), 12) << messages;
  EXPECT_EQ(ValuesOf(back), ValuesOf(grid));
  EXPECT_EQ(back.WorldToGridTransformation().Matrix(), m);
  // The file has room for one matrix only, so the inverse and the scale factor have to be derived
  // from it. These checks catch a reader that sets the matrix and leaves the other two stale.
  EXPECT_FALSE(back.GridToWorldTransformation().IsMirrored());
  EXPECT_DOUBLE_EQ(back.WorldToGridScaleFactor(), grid.WorldToGridScaleFactor());
  // At 2 units per step from the corner (-1, -2), the point (1.25, -0.5) lies at grid position
  // (1.125, 0.75) and has to come back through the inverse.
  R2Point world = back.WorldPosition(back.GridPosition(1.25, -0.5));
  EXPECT_NEAR(world.X(), 1.25, 1e-12);
  EXPECT_NEAR(world.Y(), -0.5, 1e-12);
  remove(path.c_str());
}

TEST(R2GridFiles, RawAndPfmStoreBinary32Rows) {
  R2Grid grid = Sample();
  for (const char* name : {"sample.raw", "sample.pfm"}) {
    std::string path = TempPath(name), messages;
    ASSERT_EQ(WriteGrid(grid, path, &messages), 12) << messages;
    bool raw = std::string(name).find(".raw") != std::string::npos;
    // RAW starts with four ints, 16 bytes; PFM starts with 12 bytes of text, whose negative scale
    // marks little-endian data. With 12 floats of 4 bytes the files come to 64 and 60 bytes.
    std::string header = raw ? LEInts({54321, 4, 3, 1}) : std::string("Pf\n4 3\n-1.0\n");
    std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, header.size()), header) << name;
    EXPECT_EQ(bytes.size(), header.size() + 48) << name;
    R2Grid back;
    ASSERT_EQ(ReadGrid(&back, path, &messages), 12) << name << ": " << messages;
    EXPECT_EQ(back.XResolution(), 4);
    EXPECT_EQ(back.YResolution(), 3);
    std::vector<double> values = ValuesOf(grid), read = ValuesOf(back);
    // Of the sample values only 0.1 changes when narrowed. Rounding the expected value the same
    // way allows an exact comparison for all of them.
    for (size_t k = 0; k < values.size(); k++) EXPECT_EQ(read[k], (double)(float)values[k]) << k;
    EXPECT_EQ(read[3], U);
    // Neither header has a field for the mapping, so the world box of Sample() is lost and world
    // and grid coordinates coincide after the read.
    EXPECT_TRUE(back.WorldToGridTransformation().IsIdentity()) << name;
    EXPECT_EQ(back.WorldToGridScaleFactor(), 1);
    if (!raw) {
      EXPECT_EQ(messages, "12 12\n") << "the read reports its count";
    }
    remove(path.c_str());
  }
}

TEST(R2GridFiles, ReadersRestoreTheUnknownValue) {
  // Within RN_EPSILON of -321 becomes exactly -321.
  std::string path = TempPath("near.grd"), messages;
  // The first two values lie 4e-7 to either side of -321 and must snap to it; the third is 0.01
  // away and must survive as an ordinary value.
  WriteBytes(path, GrdHeader(3, 1) + LEDoubles({-321.0000004, -320.9999996, -321.01}));
  R2Grid grid;
  ASSERT_EQ(ReadGrid(&grid, path, &messages), 3) << messages;
  EXPECT_EQ(ValuesOf(grid), (std::vector<double>{U, U, -321.01}));
  remove(path.c_str());
}

TEST(R2GridFiles, BigEndianPfmAndValuesBeyondBinary32) {
  std::string big;
  for (float f : {1.0f, -2.5f}) {
    std::string le = LEFloats({f});
    // Each float is reversed by itself. Reversing the finished string would also swap the order of
    // the two samples.
    big += std::string(le.rbegin(), le.rend());
  }
  std::string path = TempPath("big.pfm"), messages;
  // A positive scale in the third line announces big-endian samples.
  WriteBytes(path, "Pf\n2 1\n1.0\n" + big);
  R2Grid grid;
  ASSERT_EQ(ReadGrid(&grid, path, &messages), 2) << messages;
  EXPECT_EQ(ValuesOf(grid), (std::vector<double>{1.0, -2.5}));
  // Doubles beyond the float range are stored as infinities.
  R2Grid huge(2, 1);
  huge.SetGridValue(0, 1e300);
  huge.SetGridValue(1, -1e300);
  ASSERT_EQ(WriteGrid(huge, path, &messages), 2);
  ASSERT_EQ(ReadGrid(&grid, path, &messages), 2);
  EXPECT_EQ(ValuesOf(grid), (std::vector<double>{INFINITY, -INFINITY}));
  remove(path.c_str());
}

TEST(R2GridFiles, ImagesCarryGreyLevels) {
  // Written as (v - min) / (max - min) over the known values, read back as grey in [0, 1].
  R2Grid grid(3, 2);
  // The known values range from 10 to 50, so 20 becomes (20 - 10) / 40 = 0.25. The unknown value
  // must stay out of the range; scaled by it, -321 gives -8.275, which is stored as 0.
  const double values[6] = {10, 20, 30, 40, 50, U};
  for (int k = 0; k < 6; k++) grid.SetGridValue(k, values[k]);
  std::string path = TempPath("grid.bmp"), messages;
  ASSERT_EQ(WriteGrid(grid, path, &messages), 1) << messages;
  R2Image image;
  // Reading through R2Image checks the stored pixels apart from the grid's own conversion back to
  // values.
  ASSERT_EQ(Capturing([&] { return image.Read(path.c_str()); }, &messages), 1);
  EXPECT_EQ(image.Pixel(1, 0)[0], 63);  // (int)(0.25 * 255)
  EXPECT_EQ(image.Pixel(1, 1)[2], 255);
  EXPECT_EQ(image.Pixel(2, 1)[1], 0) << "the unknown value scales below the range";
  R2Grid back;
  ASSERT_EQ(ReadGrid(&back, path, &messages), 1) << messages;
  EXPECT_EQ(back.XResolution(), 3);
  EXPECT_EQ(back.YResolution(), 2);
  // The file keeps neither the range nor the fraction cut off, so the 20 returns as 63 / 255,
  // about 0.247, and not as 20 or 0.25.
  EXPECT_NEAR(back.GridValue(1, 0), 63 / 255.0, 1e-12);
  EXPECT_EQ(back.GridValue(1, 1), 1.0) << "white is exactly 1";
  // A grid without range is written as a black image.
  R2Grid flat(2, 2);
  // With equal values max - min is 0, so the scaling formula cannot be applied.
  flat.Clear(7);
  ASSERT_EQ(WriteGrid(flat, path, &messages), 1);
  ASSERT_EQ(ReadGrid(&back, path, &messages), 1);
  EXPECT_EQ(back.L1Norm(), 0);
  remove(path.c_str());
}

TEST(R2GridFiles, FailedWritesAreFailures) {
  // A full disk: every byte written to /dev/full fails when it is flushed.
  R2Grid grid(64, 64);
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"full.grd", "Unable to write grid values to file"},
      {"full.raw", "Unable to write grid values to file"},
      {"full.pfm", "Unable to write grid values to file"},
      {"full.bmp", "Unable to write image file"},
  };
  for (const Case& c : cases) {
    std::string path = TempPath(c.name), messages;
    // A link left behind by an aborted run would make symlink fail.
    remove(path.c_str());
    // The link's own name carries the extension that selects the writer. Opening it succeeds, so
    // the failure shows only once data is written out, and the writer must still return 0.
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    EXPECT_EQ(WriteGrid(grid, path, &messages), 0) << c.name;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
    remove(path.c_str());
  }
}

TEST(R2GridFiles, ExtensionsChooseTheFormat) {
  R2Grid grid = Sample();
  std::string messages;
  EXPECT_EQ(WriteGrid(grid, TempPath("grid"), &messages), 0);
  EXPECT_EQ(messages, "Output file has no extension (e.g., .pfm).\n");
  R2Grid back;
  EXPECT_EQ(ReadGrid(&back, TempPath("grid"), &messages), 0);
  EXPECT_EQ(messages, "Input file has no extension (e.g., .pfm).\n");
  // The first four characters decide.
  std::string path = TempPath("a.rawdata");
  // The count of 12 and the RAW magic number below show that ".rawdata" was taken as ".raw".
  ASSERT_EQ(WriteGrid(grid, path, &messages), 12);
  EXPECT_EQ(ReadBytes(path).substr(0, 4), LE32(54321));
  remove(path.c_str());
  EXPECT_EQ(WriteGrid(grid, TempPath("a.tif"), &messages), 0);
  EXPECT_NE(messages.find("TIFF not supported"), std::string::npos);
  // A default-constructed grid has no samples, and the write is refused with a message.
  EXPECT_EQ(WriteGrid(R2Grid(), TempPath("empty.grd"), &messages), 0);
  EXPECT_NE(messages.find("without samples"), std::string::npos) << messages;
}

TEST(R2GridFiles, HostileAndTruncatedFilesFail) {
  // The contents are a std::string because headers hold zero bytes. Two kinds of size are told
  // apart: 65536 x 65536 is 4294967296, beyond an int, while 20000 x 20000 is 400000000, which
  // fits, so only the missing data gives it away.
  struct Case {
    const char* name;
    const char* extension;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"grd short resolution", ".grd", LEInts({3}), "Unable to read resolution from grid file"},
      {"grd zero size", ".grd", GrdHeader(0, 4), "Invalid grid size (0) in file"},
      {"grd beyond int", ".grd", GrdHeader(65536, 65536), "Invalid grid size (4294967296) in file"},
      {"grd short matrix", ".grd", LEInts({1, 1}) + LEDoubles({1, 2}),
       "Unable to read transformation matrix from file"},
      {"grd beyond the file", ".grd", GrdHeader(20000, 20000) + LEDoubles({1}),
       "Unable to read pixels of"},
      {"grd short values", ".grd", GrdHeader(2, 2) + LEDoubles({1, 2, 3}),
       "Unable to read pixels of"},
      // RAW: failures give 0, not the -1 that callers testing for nonzero took as success.
      {"raw short header", ".raw", LEInts({54321, 1}), "Unable to header to raw image file"},
      {"raw magic", ".raw", LEInts({12345, 1, 1, 1}) + LEFloats({0}),
       "Invalid header in raw image file"},
      {"raw channels", ".raw", LEInts({54321, 1, 1, 3}) + LEFloats({0, 0, 0}),
       "Invalid number of channels (3)in raw image file"},
      {"raw negative", ".raw", LEInts({54321, -1, 5, 1}), "Invalid grid size -1 x 5"},
      {"raw beyond int", ".raw", LEInts({54321, 65536, 65536, 1}), "Invalid grid size"},
      {"raw beyond the file", ".raw", LEInts({54321, 20000, 20000, 1}) + LEFloats({1}),
       "Unable to read pixels from"},
      {"raw short values", ".raw", LEInts({54321, 2, 2, 1}) + LEFloats({1, 2, 3}),
       "Unable to read pixels from"},
      {"pfm magic", ".pfm", "P5\n1 1\n-1.0\n" + LEFloats({0}), "Bad magic keyword in"},
      {"pfm height character", ".pfm", "Pf\n1 x\n-1.0\n", "Bad height character x in"},
      {"pfm long height", ".pfm", "Pf\n1 " + std::string(200, '2') + "\n-1.0\n",
       "Error reading height in"},
      {"pfm beyond int", ".pfm", "Pf\n65536 65536\n-1.0\n", "Invalid grid size"},
      {"pfm beyond the file", ".pfm", "Pf\n20000 20000\n-1.0\n" + LEFloats({1}),
       "Unable to read pixels from"},
      {"image", ".bmp", "BM", "Error while reading BMP file"},
  };
  for (const Case& c : cases) {
    // A fresh grid for each case keeps one failure from affecting the next.
    R2Grid grid = Sample();
    std::string messages;
    size_t requested;
    int result = ReadCounting(
        c.bytes, std::string("bad") + c.extension,
        [&](const char* path) { return grid.Read(path); }, &messages, &requested);
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_NE(messages.find(c.message), std::string::npos)
        << c.name << ": expected \"" << c.message << "\", got \"" << messages << "\"";
    EXPECT_TRUE(!messages.empty() && messages.back() == '\n') << c.name << ": " << messages;
    // As doubles, 20000 x 20000 samples need 3.2 GB, so a reader that allocates what the header
    // claims exceeds this 1 MiB bound.
    EXPECT_LT(requested, 1u << 20) << c.name;
    // A failed read leaves the grid as it was.
    EXPECT_EQ(ValuesOf(grid), ValuesOf(Sample())) << c.name;
  }
}
