// Hostile and broken image files of every format: each read fails with its reader's message,
// allocates no more than the file justifies, leaves the image empty and never takes the
// process down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "planar/R2Image.h"
#include "tests/planar/R2ImageTestFiles.h"

using namespace planar_test;

namespace {

// Far more than any of the small files below justifies, far less than their headers claim.
const size_t kAllocationBound = 1 << 20;

// The extension selects the reader, and message is a fragment that its output must contain. The
// name only labels failed checks.
struct BadFile {
  const char* name;
  const char* extension;
  std::string bytes;
  const char* message;
};

// A BMP header for a width x height picture of the depth and compression, pixel data at 54.
std::string BmpHeader(int width, int height, int bits = 24, uint32_t compression = 0,
                      uint32_t info_size = 40, uint32_t offset = 54) {
  // The fields add up to 54 bytes: 14 of file header and 40 of information header. A different
  // info_size changes only the size claimed, not the layout, and negative dimensions keep their
  // two's complement bits through the casts.
  return std::string("BM") + LE32(0) + LE32(0) + LE32(offset) + LE32(info_size) +
         LE32((uint32_t)width) + LE32((uint32_t)height) + LE16(1) + LE16((uint32_t)bits) +
         LE32(compression) + LE32(0) + LE32(0) + LE32(0) + LE32(0) + LE32(0);
}

// Four ints, 16 bytes, with the samples left to the caller as floats.
std::string RawHeader(int magic, int width, int height, int channels) {
  return LEInts({magic, width, height, channels});
}

// The 80 bytes before the samples: two resolutions and an identity matrix of nine doubles.
std::string GrdHeader(int xres, int yres) {
  return LEInts({xres, yres}) + LEDoubles({1, 0, 0, 0, 1, 0, 0, 0, 1});
}

// A valid JPEG file of our own, with its frame header's height and width replaced.
std::string JpegClaiming(int width, int height) {
  // The compressed data still describes 8 x 8 pixels, so a large claimed frame has almost nothing
  // behind it.
  std::string path = TempPath("claim.jpg");
  R2Image(8, 8, 3).Write(path.c_str());
  std::string bytes = ReadBytes(path);
  remove(path.c_str());
  // FF C0 is the baseline frame marker. Two length bytes and one precision byte follow it, which
  // puts the height at offsets 5 and 6 and the width at 7 and 8, high byte first: 30000 is stored
  // as 75 30 in hex.
  size_t sof = bytes.find("\xff\xc0");
  // Without the marker the file comes back unchanged and readable, so the case using it fails
  // visibly.
  if (sof == std::string::npos) return bytes;
  bytes[sof + 5] = (char)(height >> 8);
  bytes[sof + 6] = (char)height;
  bytes[sof + 7] = (char)(width >> 8);
  bytes[sof + 8] = (char)width;
  return bytes;
}

// A 1 x 1 picture at 24 or 32 bits needs 4 bytes of pixel data. These 12 are more than enough, so
// the cases with a bad header field cannot fail merely for lack of pixels.
const std::string kCorner = std::string(12, '\x10');

void ExpectRefused(const BadFile& c) {
  // The image starts out with pixels, so the null pointer checked below shows that a failed read
  // dropped them. R2Grid::Read behaves differently and keeps the old samples.
  R2Image image(2, 2, 3);
  std::string messages;
  size_t requested;
  int result = ReadCounting(
      c.bytes, std::string("bad") + c.extension, [&](const char* path) { return image.Read(path); },
      &messages, &requested);
  EXPECT_EQ(result, 0) << c.name;
  EXPECT_NE(messages.find(c.message), std::string::npos)
      << c.name << ": expected \"" << c.message << "\", got \"" << messages << "\"";
  // The next message starts on a line of its own.
  EXPECT_TRUE(!messages.empty() && messages.back() == '\n') << c.name << ": " << messages;
  EXPECT_EQ(image.Pixels(), nullptr) << c.name;
  EXPECT_LT(requested, kAllocationBound) << c.name;
}

}  // namespace

// Sizes fail at two stages. A BMP of 40000 x 40000 at 3 bytes per pixel needs 4.8e9 bytes, beyond
// an int, and is refused as an invalid size. One of 20000 x 20000 needs 1.2e9, which fits, so the
// reader has to notice that the file is too short without first allocating for the claim.
TEST(R2ImageBadInput, HostileHeadersAreRefusedBeforeAllocation) {
  // Strings with embedded zero bytes are built with an explicit length, since a plain literal
  // would end at the first one. PPM data starts with the top row, so with one whole pixel present
  // the error names (1,19999). The bytes 03 E9 are 1001, just above the maximum of 1000.
  // Resolutions of -2 and -2 multiply to a harmless-looking 4, so the signs need a check of their
  // own.
  const BadFile cases[] = {
      // BMP
      {"bmp short header", ".bmp", "BM" + std::string(10, '\0'), "Error while reading BMP file"},
      {"bmp signature", ".bmp", "XY" + BmpHeader(1, 1).substr(2) + kCorner, "no BM signature"},
      {"bmp core header", ".bmp", BmpHeader(1, 1, 24, 0, 12) + kCorner,
       "information header of 12 bytes"},
      {"bmp 8 bits", ".bmp", BmpHeader(1, 1, 8) + kCorner, "8 bits per pixel"},
      {"bmp 16 bits", ".bmp", BmpHeader(1, 1, 16) + kCorner, "16 bits per pixel"},
      {"bmp run lengths", ".bmp", BmpHeader(1, 1, 24, 1) + kCorner, "compression 1"},
      {"bmp 24-bit masks", ".bmp", BmpHeader(1, 1, 24, 3) + kCorner, "compression 3"},
      {"bmp other masks", ".bmp",
       BmpHeader(1, 1, 32, 3, 40, 66) + LE32(0xFF) + LE32(0xFF00) + LE32(0xFF0000) + kCorner,
       "channel masks"},
      {"bmp zero width", ".bmp", BmpHeader(0, 1) + kCorner, "Invalid image size 0 x 1"},
      {"bmp negative width", ".bmp", BmpHeader(-4, 1) + kCorner, "Invalid image size -4 x 1"},
      {"bmp least height", ".bmp", BmpHeader(1, INT32_MIN) + kCorner, "Invalid image size"},
      {"bmp beyond int", ".bmp", BmpHeader(40000, 40000) + kCorner, "Invalid image size"},
      {"bmp beyond the file", ".bmp", BmpHeader(20000, 20000) + kCorner,
       "Error while reading BMP file"},
      {"bmp offset in the header", ".bmp", BmpHeader(1, 1, 24, 0, 40, 10) + kCorner,
       "Invalid pixel data offset 10"},
      {"bmp offset past the end", ".bmp", BmpHeader(1000, 1000, 24, 0, 40, 1u << 30) + kCorner,
       "Error while reading BMP file"},
      // PPM
      {"ppm empty", ".ppm", "", "Unable to read magic id in PPM file"},
      {"ppm bitmap magic", ".ppm", "P4\n1 1\n\x01", "Unsupported magic id P4"},
      {"ppm magic run on", ".ppm", "P61 1 255\n\x01\x01\x01", "Unsupported magic id P6"},
      {"ppm no size", ".ppm", "P3\n", "Unable to read width and height in PPM file"},
      {"ppm no height", ".ppm", "P3\n2\n", "Unable to read width and height in PPM file"},
      {"ppm negative width", ".ppm", "P3\n-2 2\n255\n", "Unable to read width and height"},
      {"ppm no maximum", ".ppm", "P3\n2 2\n", "Unable to read max_value in PPM file"},
      {"ppm maximum 0", ".ppm", "P3\n1 1\n0\n0 0 0\n", "Invalid max_value 0"},
      {"ppm maximum 65536", ".ppm", "P3\n1 1\n65536\n0 0 0\n", "Invalid max_value 65536"},
      {"ppm grey maximum 65536", ".ppm", std::string("P5\n1 1\n65536\n\0\0", 15),
       "Invalid max_value 65536"},
      {"ppm two-byte samples beyond the file", ".ppm",
       std::string("P6\n2 1\n65535\n\0\0\0\0\0\0\0\0\0", 22),
       "Unable to read data at (1,0) in PPM file"},
      {"ppm two-byte sample above the maximum", ".ppm", "P5\n1 1\n1000\n\x03\xe9",
       "Value 1001 above max_value 1000 at (0,0)"},
      {"ppm zero width", ".ppm", "P3\n0 1\n255\n", "Invalid image size 0 x 1"},
      {"ppm beyond int", ".ppm", "P6\n100000 100000\n255\n", "Invalid image size"},
      {"ppm width beyond int", ".ppm", "P6\n99999999999 1\n255\n", "Invalid image size"},
      {"ppm binary beyond the file", ".ppm", "P6\n20000 20000\n255\n\x01\x02\x03\x04",
       "Unable to read data at (1,19999) in PPM file"},
      {"ppm ascii beyond the file", ".ppm", "P3\n20000 20000\n255\n1 2 3\n",
       "Unable to read data at (1,19999) in PPM file"},
      // JPEG
      {"jpeg beyond the file", ".jpg", JpegClaiming(30000, 30000), "too large for the file"},
      {"jpeg largest frame", ".jpg", JpegClaiming(65500, 65500), "too large for the file"},
      {"jpeg empty frame", ".jpg", JpegClaiming(0, 8), "Unable to read JPEG file"},
      // PFM
      {"pfm colour magic", ".pfm", "PF\n1 1\n-1.0\n" + LEFloats({0, 0, 0}), "Bad magic keyword in"},
      {"pfm width character", ".pfm", "Pf\n2x 2\n-1.0\n", "Bad width character x in"},
      {"pfm height character", ".pfm", "Pf\n2 x\n-1.0\n", "Bad height character x in"},
      {"pfm empty width", ".pfm", "Pf\n\n2\n-1.0\n", "Error reading width in"},
      {"pfm long width", ".pfm", "Pf\n" + std::string(129, '1') + " 1\n-1.0\n",
       "Error reading width in"},
      {"pfm width beyond int", ".pfm", "Pf\n99999999999 1\n-1.0\n", "Error reading width in"},
      {"pfm zero height", ".pfm", "Pf\n1 0\n-1.0\n", "Error reading height in"},
      {"pfm endian character", ".pfm", "Pf\n1 1\n-1e0\n", "Bad endian character e in"},
      {"pfm empty endian", ".pfm", "Pf\n1 1\n\n", "Error reading endian in"},
      {"pfm beyond int", ".pfm", "Pf\n100000 100000\n-1.0\n", "Invalid image size"},
      {"pfm beyond the file", ".pfm", "Pf\n10000 10000\n-1.0\n" + LEFloats({1, 2}), "read error\n"},
      // RAW
      {"raw short header", ".raw", LEInts({54321, 1, 1}),
       "Unable to read header to raw image file"},
      {"raw magic", ".raw", RawHeader(12345, 1, 1, 1) + LEFloats({0}),
       "Invalid header in raw image file"},
      {"raw no channels", ".raw", RawHeader(54321, 1, 1, 0), "Invalid number of channels (0)"},
      {"raw five channels", ".raw", RawHeader(54321, 1, 1, 5), "Invalid number of channels (5)"},
      {"raw negative width", ".raw", RawHeader(54321, -1, 1, 1), "Invalid image size -1 x 1"},
      {"raw beyond int", ".raw", RawHeader(54321, 65536, 65536, 1), "Invalid image size"},
      {"raw beyond the file", ".raw", RawHeader(54321, 10000, 10000, 3) + LEFloats({0, 0}),
       "Unable to read data from raw image file"},
      // GRD
      {"grd short resolution", ".grd", LEInts({2}), "Unable to read resolution from grid file"},
      {"grd zero resolution", ".grd", GrdHeader(0, 5), "Invalid grid size (0) in file"},
      {"grd negative resolutions", ".grd", GrdHeader(-2, -2), "Invalid grid size (4) in file"},
      {"grd beyond int", ".grd", GrdHeader(100000, 100000),
       "Invalid grid size (10000000000) in file"},
      {"grd short matrix", ".grd", LEInts({1, 1}) + LEDoubles({1, 0, 0}),
       "Unable to read transformation matrix from file"},
      {"grd beyond the file", ".grd", GrdHeader(10000, 10000) + LEDoubles({1}),
       "Unable to read 100000000 grid values from file"},
  };
  // The cases do not depend on each other, since ExpectRefused builds a new image for each.
  for (const BadFile& c : cases) ExpectRefused(c);
}

TEST(R2ImageBadInput, TruncatedPayloadsFailInEveryFormat) {
  // Files of every binary format cut anywhere before their end; an ASCII PPM cut before its
  // last number.
  R2Image image(3, 2, 3);
  // A row has 9 bytes of colour padded to 12, so the index skips 3 bytes after the first row: k =
  // 8 goes to byte 8 and k = 9 to byte 12. Values above 255 wrap, as 260 does to 4.
  for (int k = 0; k < 18; k++) image.Pixels()[k + k / 9 * 3] = (unsigned char)(20 * k);
  struct Source {
    const char* extension;
    std::string bytes;
    // The largest number of leading bytes that must still be refused; the loop below includes it.
    size_t last_cut;
  };
  std::vector<Source> sources;
  for (const char* extension : {".bmp", ".jpg", ".raw"}) {
    std::string path = TempPath(std::string("whole") + extension);
    ASSERT_NE(image.Write(path.c_str()), 0) << extension;
    std::string bytes = ReadBytes(path);
    // Dropping one byte has to be enough. For JPEG that byte belongs to the end marker, so a
    // picture whose marker is incomplete counts as a failure too.
    sources.push_back({extension, bytes, bytes.size() - 1});
    remove(path.c_str());
  }
  std::string path = TempPath("whole.ppm");
  // The second argument selects the variant: 0 writes binary samples, 1 writes decimal text. Both
  // use the same path, so the first file is read into memory before the second replaces it.
  ASSERT_NE(image.WritePPM(path.c_str(), 0), 0);
  std::string p6 = ReadBytes(path);
  sources.push_back({".ppm", p6, p6.size() - 1});
  ASSERT_NE(image.WritePPM(path.c_str(), 1), 0);
  std::string p3 = ReadBytes(path);
  // The search finds the last digit, and stepping back 2 removes a final number of up to three
  // digits. A cut inside it would not do: 160 shortened to 16 is still a number, and the file
  // would read as complete.
  sources.push_back({".ppm", p3, p3.find_last_not_of(" \n") - 2});
  remove(path.c_str());
  // Built by hand from 12 bytes of header and four floats, 28 bytes in all.
  std::string pfm = "Pf\n2 2\n-1.0\n" + LEFloats({1, 2, 3, 4});
  sources.push_back({".pfm", pfm, pfm.size() - 1});
  // The header's 80 bytes and four doubles make 112.
  std::string grd = GrdHeader(2, 2) + LEDoubles({1, 2, 3, 4});
  sources.push_back({".grd", grd, grd.size() - 1});
  for (const Source& source : sources) {
    // A cut of 0 is an empty file. Small cuts end inside the header and later ones inside the
    // samples, so the error text varies, and the checks ask only for a result of 0 and a message
    // that ends its line.
    for (size_t cut = 0; cut <= source.last_cut; cut++) {
      R2Image back;
      std::string messages;
      size_t requested;
      int result = ReadCounting(
          source.bytes.substr(0, cut), std::string("cut") + source.extension,
          [&](const char* name) { return back.Read(name); }, &messages, &requested);
      EXPECT_EQ(result, 0) << source.extension << " cut at " << cut << " of "
                           << source.bytes.size();
      EXPECT_TRUE(!messages.empty() && messages.back() == '\n')
          << source.extension << " cut at " << cut << ": " << messages;
      // The bound holds for intact headers as well, where the claimed size is small and only the
      // samples are short.
      EXPECT_LT(requested, kAllocationBound);
    }
  }
}
