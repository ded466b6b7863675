// Hostile and broken grid files of every format: each read fails with its reader's message,
// asks for no more memory than the file justifies, leaves the grid as it was and never takes
// the process down.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "grid/R3Grid.h"
#include "support/test_alarm.h"
#include "support/counted_new.h"
#include "tests/grid/GridFileFixtures.h"

using fixtures::Float32;
using fixtures::Floats;
using fixtures::Int32;
using fixtures::Record;

namespace {

// A quiet NaN and an infinity for the PHI scale and centre cases. The expected messages spell them
// "nan" and "inf", as printf-style output does.
const float kNaN = __builtin_nanf("");
const float kInf = __builtin_inff();

// Builds the 76 bytes that open a grid file: three counts of 4 bytes, then a 4 x 4 float matrix.
// Counts go in unchecked, so a caller can promise any size and append as few values as it likes.
// Cutting the result at 40 bytes keeps the counts and 7 of the 16 matrix entries.
std::string GrdHeader(int32_t x, int32_t y, int32_t z) {
  std::string s = Int32(x) + Int32(y) + Int32(z);
  // Indices 0, 5, 10 and 15 are the diagonal of a row of 16, so the matrix is the identity.
  for (int i = 0; i < 16; i++) s += Float32(i % 5 == 0 ? 1 : 0);
  return s;
}

// Builds a CCP4 map whose header and payload are independent: nvalues is the number of floats
// really written, whatever nc, nr and ns promise. With the default of 0 the file ends without map
// values, which is enough for cases refused on the header alone. The axis defaults 1, 2, 3 are a
// valid order, so a case breaks just what it names.
std::string CCP4(int32_t nc, int32_t nr, int32_t ns, int32_t mode = 2, int32_t nsymbt = 0,
                 int32_t mapc = 1, int32_t mapr = 2, int32_t maps = 3, size_t nvalues = 0) {
  fixtures::CCP4Map map;
  fixtures::Set3<int32_t>(map.counts, nc, nr, ns);
  fixtures::Set3<int32_t>(map.axes, mapc, mapr, maps);
  map.mode = mode;
  // The fixture is built with a count of zero and the requested one is patched into the finished
  // bytes, at offset 92, the 24th four-byte word of the header. A huge or negative count therefore
  // never reaches the fixture's own code.
  map.nsymbt = 0;
  map.values.assign(nvalues, 1.0f);
  std::string bytes = map.Bytes();
  // The symmetry byte count is written as given, without the bytes it promises.
  bytes.replace(92, 4, Int32(nsymbt));
  return bytes;
}

const float kCentre[3] = {0, 0, 0};
// 65 * 65 * 65 = 274625 values, the total that the cut_values.phi message quotes. They are made
// once because Phi is called for several cases.
const std::vector<float> kPhiValues(65 * 65 * 65, 1.0f);

// A full-sized PHI file in which scale, centre and igrid can each be spoiled alone. The igrid
// argument changes the number written, not the number of values, so 64 still comes with 65 cubed
// values.
std::string Phi(float scale, const float centre[3] = kCentre, int32_t igrid = 65) {
  return fixtures::PhiMap(kPhiValues, scale, centre, igrid);
}

// The arguments are intervals, and an axis has one sample more than it has intervals: 1, 1, 1
// describes a 2 x 2 x 2 grid of 8 values. Returned unserialized so that a case can alter a field
// or take the header alone.
fixtures::InsightGrid Insight(int32_t nx, int32_t ny, int32_t nz) {
  fixtures::InsightGrid ins;
  fixtures::Set3<int32_t>(ins.intervals, nx, ny, nz);
  return ins;
}

// As with the CCP4 helper, nvalues is set apart from the intervals, so a header may promise a grid
// that the payload lacks.
std::string InsightBytes(int32_t nx, int32_t ny, int32_t nz, size_t nvalues) {
  fixtures::InsightGrid ins = Insight(nx, ny, nz);
  ins.values.assign(nvalues, 2.0f);
  return ins.Bytes();
}

// A valid 2 x 2 x 2 header up to the last delta line. Ending here gives the missing object 2 case;
// appending kDxObjects gives a file that lacks nothing but its values.
const char kDxHeader[] =
    "object 1 class gridpositions counts 2 2 2\norigin 0 0 0\n"
    "delta 1 0 0\ndelta 0 1 0\ndelta 0 0 1\n";
const char kDxObjects[] =
    "object 2 class gridconnections counts 2 2 2\n"
    "object 3 class array type double rank 0 items 8 data follows\n";

// Takes the counts as text so that words, fractions and numbers too long for an integer can be
// written. Just three values follow, so counts that pass the size check, such as 1290 cubed, still
// fail when the values run out.
std::string DxCounts(const std::string& counts) {
  return "object 1 class gridpositions counts " + counts +
         "\norigin 0 0 0\ndelta 1 0 0\ndelta 0 1 0\ndelta 0 0 1\n" + kDxObjects + "1 2 3\n";
}

// One case of the table. The bytes are a std::string because binary formats hold zero bytes, which
// would end a C string early. The message is searched for as a substring, so it can stop before
// the file's path.
struct BadFile {
  const char* name;  // file name, whose extension picks the reader
  std::string bytes;
  const char* message;  // what the reader must say
};

// Builds the table that four of the tests share. One of them keeps the files on disk together, so
// names must stay distinct or a later case would overwrite an earlier one.
std::vector<BadFile> BadFiles() {
  // The largest 32-bit integer. As an Insight interval count it expects 2147483648 samples in the
  // message, so the added one must be computed in a wider type.
  const int32_t big = 2147483647;
  // A valid file to cut or patch by offset. Bytes 106 to 109 hold the size of the values record
  // and the values start at 110, so keeping 110 + 4000 bytes plus one more leaves 1000 whole
  // floats and a fragment, and value 1000 is the one that fails.
  std::string phi = Phi(2);
  // A valid file of 8 values. Dropping its last 6 bytes removes the closing 4-byte record size and
  // half of the last float, hence the failure at value 7 of 8.
  std::string ins = InsightBytes(1, 1, 1, 8);
  // The size cases expect two message forms. A product that is zero or negative is shown itself:
  // -1 * 5 * 5 gives -25. When two negatives make a positive product, or the product is too large,
  // the three factors are shown. 1290 cubed is 2146689000, just under the 32-bit limit, so it
  // passes the size check and must fail on the missing values instead; 65536 cubed is 2^48, which
  // would wrap to 0 in 32 bits.
  return {
      // Grid format
      {"empty.grd", "", "Unable to read resolution from file"},
      {"cut_resolution.grd", Int32(2) + Int32(2), "Unable to read resolution from file"},
      {"zero.grd", GrdHeader(0, 5, 5), "Invalid grid size (0) in file"},
      {"negative.grd", GrdHeader(-1, 5, 5), "Invalid grid size (-25) in file"},
      {"two_negative.grd", GrdHeader(-1, -1, 5), "Invalid grid size (-1 x -1 x 5) in file"},
      {"huge.grd", GrdHeader(big, big, big),
       "Invalid grid size (2147483647 x 2147483647 x 2147483647) in file"},
      {"huge_payload.grd", GrdHeader(1290, 1290, 1290) + Floats({1, 2, 3}),
       "Unable to read grid value 3 of 2146689000 from file"},
      {"cut_matrix.grd", GrdHeader(2, 2, 2).substr(0, 40),
       "Unable to read transformation matrix value to file"},
      {"cut_values.grd", GrdHeader(2, 2, 2) + Floats({1, 2, 3, 4, 5}) + "ab",
       "Unable to read grid value 5 of 8 from file"},
      // CCP4
      {"empty.map", "", "Unable to read header from CCP4 file: "},
      {"cut_header.map", CCP4(2, 2, 2).substr(0, 1000), "Unable to read header from CCP4 file: "},
      {"zero.map", CCP4(0, 2, 2), "Invalid dimensions (0 2 2) in CCP4 file: "},
      {"negative.map", CCP4(2, -2, -2), "Invalid dimensions (2 -2 -2) in CCP4 file: "},
      {"mode0.map", CCP4(2, 2, 2, 0, 0, 1, 2, 3, 8),
       "Invalid mode (0 rather than 2) in CCP4 file: "},
      {"mode6.map", CCP4(2, 2, 2, 6), "Invalid mode (6 rather than 2) in CCP4 file: "},
      {"negative_symmetry.map", CCP4(2, 2, 2, 2, -4),
       "Invalid number of symmetry bytes (-4) in CCP4 file: "},
      {"huge_symmetry.map", CCP4(2, 2, 2, 2, big, 1, 2, 3, 8),
       "Unable to read map from CCP4 file: "},
      {"repeated_axis.map", CCP4(2, 2, 2, 2, 0, 1, 1, 3, 8),
       "Invalid axis order (1 1 3) in CCP4 file: "},
      {"zero_axis.map", CCP4(2, 2, 2, 2, 0, 0, 2, 3, 8),
       "Invalid axis order (0 2 3) in CCP4 file: "},
      {"axis_int_min.map", CCP4(2, 2, 2, 2, 0, INT32_MIN, 2, 3, 8),
       "Invalid axis order (-2147483648 2 3) in CCP4 file: "},
      {"axis_four.map", CCP4(2, 2, 2, 2, 0, 4, 2, 1, 8),
       "Invalid axis order (4 2 1) in CCP4 file: "},
      {"huge.map", CCP4(65536, 65536, 65536), "Invalid grid size (65536 x 65536 x 65536) in file"},
      {"huge_payload.map", CCP4(1290, 1290, 1290, 2, 0, 1, 2, 3, 3),
       "Unable to read map from CCP4 file: "},
      {"cut_values.map", CCP4(2, 2, 2, 2, 0, 1, 2, 3, 7), "Unable to read map from CCP4 file: "},
      // PHI
      {"empty.phi", "", "Unable to read uplbl_record_size from delphi file: "},
      {"wrong_label.phi", Int32(21) + phi.substr(4),
       "Wrong uplbl record size (21) in delphi file: "},
      {"wrong_values.phi", phi.substr(0, 106) + Int32(-4) + phi.substr(110),
       "Wrong values record size (-4) in delphi file: "},
      {"cut_values.phi", phi.substr(0, 110 + 4000) + "x",
       "Unable to read grid value 1000 of 274625 from file"},
      {"cut_scale.phi", phi.substr(0, phi.size() - 12), "Unable to read center from delphi file"},
      {"igrid.phi", Phi(2, kCentre, 64), "Phi grid file has invalid igrid: 64"},
      {"zero_scale.phi", Phi(0), "Invalid scale (0) in delphi file: "},
      {"nan_scale.phi", Phi(kNaN), "Invalid scale (nan) in delphi file: "},
      {"infinite_scale.phi", Phi(kInf), "Invalid scale (inf) in delphi file: "},
      {"nan_centre.phi", Phi(2, std::vector<float>{0, kNaN, 0}.data()),
       "Invalid center (0 nan 0) in delphi file: "},
      {"extra.phi", phi + "x", "1 bytes of extra data at end of delphi file "},
      // Insight
      {"empty.ins", "", "Unable to read toplbl_record_size from insight file: "},
      {"wrong_title.ins", Int32(59) + ins.substr(4),
       "Wrong toplbl record size (59) in insight file: "},
      {"cut_header.ins", ins.substr(0, 90), "Unable to read extent from insight file"},
      {"nbyte.ins",
       [] {
         // A lambda called on the spot, so that one header field can be altered inside the
         // initializer list. The payload is complete, which leaves nbyte as the sole cause of
         // failure.
         fixtures::InsightGrid g = Insight(1, 1, 1);
         g.nbyte = 8;
         g.values.assign(8, 1.0f);
         return g.Bytes();
       }(),
       "Problem with header info in insight file: 0 8 0 (should be 0 4 0 90 90 90)"},
      {"no_samples.ins", InsightBytes(-1, 1, 1, 0), "Invalid grid size (0) in file"},
      {"negative.ins", InsightBytes(-5, 1, 1, 0), "Invalid grid size (-16) in file"},
      {"int_max.ins", InsightBytes(big, 0, 0, 0), "Invalid grid size (2147483648 x 1 x 1) in file"},
      {"huge.ins", InsightBytes(65535, 65535, 65535, 0),
       "Invalid grid size (65536 x 65536 x 65536) in file"},
      {"huge_payload.ins", InsightBytes(1289, 1289, 1289, 0),
       "Unable to read row_record_size from insight file: "},
      {"wrong_row.ins", Insight(1, 1, 1).Header() + Record(Floats({1, 2, 3})),
       "Wrong row record size (12) in insight file: "},
      {"cut_row.ins", ins.substr(0, ins.size() - 6), "Unable to read grid value 7 of 8 from file"},
      {"extra.ins", ins + "xy", "2 bytes of extra data at end of insight file "},
      // OpenDX
      {"empty.dx", "", "Error reading comments in "},
      {"comments.dx", "# one\n#" + std::string(3000, 'c') + "\n", "Error reading comments in "},
      {"no_counts.dx", "object 1 class gridpositions\n", "Unable to read dimensions in "},
      {"letters.dx", DxCounts("2 two 2"), "Unable to read dimensions in "},
      {"fraction.dx", DxCounts("2 2.5 2"), "Unable to read dimensions in "},
      {"zero.dx", DxCounts("2 0 2"), "Invalid grid size (0) in file"},
      {"negative.dx", DxCounts("-2 -2 2"), "Invalid grid size (-2 x -2 x 2) in file"},
      {"huge.dx", DxCounts("100000 100000 100000"),
       "Invalid grid size (100000 x 100000 x 100000) in file"},
      {"beyond_long.dx", DxCounts("2 2 99999999999999999999"), "Unable to read dimensions in "},
      {"huge_payload.dx", DxCounts("1290 1290 1290"), "Error reading grid values from "},
      {"no_origin.dx", "object 1 class gridpositions counts 2 2 2\n", "Unable to read origin in "},
      {"bad_origin.dx", "object 1 class gridpositions counts 2 2 2\norigin 0 zero 0\n",
       "Unable to parse origin in "},
      {"no_delta.dx", "object 1 class gridpositions counts 2 2 2\norigin 0 0 0\ndelta 1 0 0\n",
       "Unable to read delta in "},
      {"bad_delta.dx",
       "object 1 class gridpositions counts 2 2 2\norigin 0 0 0\ndelta 1 0 0\ndelta 0 1\n",
       "Unable to parse delta in "},
      {"no_object2.dx", kDxHeader, "Unable to read object 2 line in "},
      {"no_object3.dx", std::string(kDxHeader) + "\nobject 2 class gridconnections\n\n",
       "Unable to read object 3 line in "},
      {"cut_values.dx", std::string(kDxHeader) + kDxObjects + "1 2 3 4 5 6 7",
       "Error reading grid values from "},
      {"letter_value.dx", std::string(kDxHeader) + kDxObjects + "1 2 3 x 5 6 7 8",
       "Error reading grid values from "},
  };
}

// The grid every read starts from; a failed read must leave it so.
R3Grid Original() {
  // 2 * 3 * 2 gives 12 entries holding 0.5 to 11.5. The files carry whole numbers, so a value that
  // leaked in from a failed read would differ from the one expected here. Halves are exact in
  // binary, which lets the checks compare for equality.
  R3Grid grid(2, 3, 2, R3Box(0, 0, 0, 1, 2, 1));
  for (int i = 0; i < grid.NEntries(); i++) grid.SetGridValue(i, i + 0.5);
  return grid;
}

void ExpectUnchanged(const R3Grid& grid, const std::string& name) {
  R3Grid original = Original();
  // An assertion rather than an expectation, since the loop below indexes by entry count. It
  // leaves this helper only; the calling test goes on with its next file. With 12 entries and the
  // first two resolutions confirmed, the third can only be 2.
  ASSERT_EQ(grid.NEntries(), original.NEntries()) << name;
  EXPECT_EQ(grid.XResolution(), 2) << name;
  EXPECT_EQ(grid.YResolution(), 3) << name;
  for (int i = 0; i < grid.NEntries(); i++) EXPECT_EQ(grid.GridValue(i), i + 0.5) << name;
  EXPECT_EQ(grid.WorldToGridTransformation().Matrix(),
            original.WorldToGridTransformation().Matrix())
      << name;
}

// Returns the reader's result along with what it printed on either stream, stderr first. Callers
// check both after the capture has ended, because a failure reported during it would be swallowed
// into the captured text. GoogleTest allows one capture per stream at a time, so each must be
// closed before the next read.
int ReadCapturing(R3Grid* grid, const std::string& path, std::string* messages) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = grid->ReadFile(path.c_str());
  *messages = testing::internal::GetCapturedStderr();
  *messages += testing::internal::GetCapturedStdout();
  return result;
}

// One extension per reader, so that each format meets the same set of special paths.
const char* const kExtensions[] = {".grd", ".map", ".phi", ".ins", ".dx"};

}  // namespace

TEST(BadGridInput, EveryBrokenFileFailsWithItsMessage) {
  for (const BadFile& bad : BadFiles()) {
    std::string path = fixtures::TempPath(bad.name);
    fixtures::WriteBytes(path, bad.bytes);
    // A fresh grid for each file, so damage done by one read cannot be blamed on the next.
    R3Grid grid = Original();
    std::string messages;
    EXPECT_EQ(ReadCapturing(&grid, path, &messages), 0) << bad.name;
    EXPECT_NE(messages.find(bad.message), std::string::npos)
        << bad.name << " printed: " << messages;
    ExpectUnchanged(grid, bad.name);
    remove(path.c_str());
  }
}

// What a broken file shows is the reader's finding, never the text of a system call that did
// not fail: a stale errno from before the read stays out of the prefix line, and no read of
// these files fails in a system call.
TEST(BadGridInput, MessagesCarryNoStaleSystemText) {
  for (const BadFile& bad : BadFiles()) {
    std::string path = fixtures::TempPath(bad.name);
    fixtures::WriteBytes(path, bad.bytes);
    R3Grid grid = Original();
    std::string messages;
    // Set after the file is written, since that work may change errno itself.
    errno = ENOTTY;
    EXPECT_EQ(ReadCapturing(&grid, path, &messages), 0) << bad.name;
    EXPECT_EQ(messages.find(strerror(ENOTTY)), std::string::npos) << bad.name << ": " << messages;
    // This is the text glibc gives for error number 0, which would show that an error string was
    // printed though no call had failed.
    EXPECT_EQ(messages.find("Success"), std::string::npos) << bad.name << ": " << messages;
    EXPECT_EQ(messages.find("TALM ERROR:"), std::string::npos) << bad.name << ": " << messages;
    remove(path.c_str());
  }
}

// A count from the file must not drive an allocation: what a read of a broken file asks for
// stays within a fixed allowance plus a multiple of the file's size (a double per byte of
// text, with room to spare), whatever the header promises.
TEST(BadGridInput, ReadsAskForMemoryInProportionToTheFile) {
  for (const BadFile& bad : BadFiles()) {
    std::string path = fixtures::TempPath(bad.name);
    fixtures::WriteBytes(path, bad.bytes);
    R3Grid grid = Original();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // Counting starts once the captures are set up and stops before their text is fetched, because
    // both allocate memory that is not the reader's.
    StartCountingNew();
    // The result is ignored here; the first test already demands failure for the same files.
    grid.ReadFile(path.c_str());
    size_t requested = StopCountingNew();
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
    // For huge_payload.grd, 88 bytes long, the limit is 1048576 + 64 * 88 = 1054208 bytes. The
    // 2146689000 values its header promises would need over 8 GB even at four bytes each.
    EXPECT_LE(requested, (1u << 20) + 64 * bad.bytes.size()) << bad.name;
    remove(path.c_str());
  }
}

// Paths that are no regular file: directories, devices that never end or give nothing, and
// pipes (whose open would wait for a writer) are refused by name; a file in a directory that
// does not exist is named by the reader's open.
TEST(BadGridInput, OnlyRegularFilesAreRead) {
  TestAlarm alarm;
  for (const char* ext : kExtensions) {
    std::vector<std::string> paths;
    std::string directory = fixtures::TempPath(std::string("dir") + ext);
    // A directory left by an earlier run serves as well, so EEXIST is accepted.
    ASSERT_TRUE(mkdir(directory.c_str(), 0755) == 0 || errno == EEXIST) << directory;
    paths.push_back(directory);
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
      // The extension picks the reader, so a device is reached through a link named after it, for
      // example zero.grd for /dev/zero. The check must therefore look at what the link points to.
      std::string link = fixtures::TempPath(std::string(strrchr(device, '/') + 1) + ext);
      // A leftover from an interrupted run would make symlink fail. Removing the link leaves the
      // device alone; the pipe below is cleared for the same reason.
      remove(link.c_str());
      ASSERT_EQ(symlink(device, link.c_str()), 0) << link;
      paths.push_back(link);
    }
    std::string pipe = fixtures::TempPath(std::string("pipe") + ext);
    remove(pipe.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << pipe;
    paths.push_back(pipe);
    // Nothing creates no_dir, so this path fails at the open and is exempt from the "Not a regular
    // file" check below.
    std::string missing = fixtures::TempPath(std::string("no_dir/grid") + ext);
    paths.push_back(missing);
    for (const std::string& path : paths) {
      R3Grid grid = Original();
      std::string messages;
      EXPECT_EQ(ReadCapturing(&grid, path, &messages), 0) << path;
      EXPECT_NE(messages.find(path), std::string::npos) << path << " printed: " << messages;
      if (path != missing) {
        EXPECT_NE(messages.find("Not a regular file: " + path), std::string::npos) << messages;
      }
      ExpectUnchanged(grid, path);
      // For the missing path the removal simply fails, and its result is not looked at.
      if (path == directory)
        rmdir(path.c_str());
      else
        remove(path.c_str());
    }
  }
}

// Every reader closes its file on every path: many failed and successful reads leave the
// process's count of open descriptors where it was.
TEST(BadGridInput, ReadersCloseTheirFiles) {
  // F_GETFD fails on a number that is not open, so this counts the open descriptors below 4096
  // without opening one itself.
  auto open_descriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 4096; fd++)
      if (fcntl(fd, F_GETFD) != -1) count++;
    return count;
  };
  std::vector<BadFile> files = BadFiles();
  std::vector<std::string> paths;
  for (const BadFile& bad : files) {
    paths.push_back(fixtures::TempPath(bad.name));
    fixtures::WriteBytes(paths.back(), bad.bytes);
  }
  R3Grid good = Original();
  // Successful reads are covered for the formats written here, beside the failed ones.
  for (const char* ext : {".grd", ".map", ".dx"}) {
    paths.push_back(fixtures::TempPath(std::string("good") + ext));
    ASSERT_NE(good.WriteFile(paths.back().c_str()), 0);
  }
  // Taken after the files are written, so the difference comes from the reads alone. A reader that
  // forgot one close would raise the count by one for each file that takes that path.
  int before = open_descriptors();
  for (const std::string& path : paths) {
    R3Grid grid;
    std::string messages;
    // The result is dropped because the list mixes good and broken files; capturing just keeps
    // their messages out of the test output.
    ReadCapturing(&grid, path, &messages);
  }
  EXPECT_EQ(open_descriptors(), before);
  for (const std::string& path : paths) remove(path.c_str());
}
