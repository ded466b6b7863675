// Raster images: storage and pixels, the two-image operations, dispatch by extension and
// every format's bytes and round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "planar/R2Image.h"
#include "tests/planar/R2ImageTestFiles.h"

using namespace planar_test;

namespace {

// An image whose every byte differs from its neighbours', so that swapped channels, rows or
// columns show.
R2Image Pattern(int width, int height, int ncomponents) {
  // Neighbouring channels differ by 50, columns by 13 and rows by 31. Sums above 255 wrap in the
  // cast: channel 2 of pixel (5, 2) is 7 + 100 + 65 + 62 = 234, and one row further up 265 becomes
  // 9.
  R2Image image(width, height, ncomponents);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      for (int c = 0; c < ncomponents; c++)
        image.Pixel(x, y)[c] = (uint8_t)(7 + 50 * c + 13 * x + 31 * y);
    }
  }
  return image;
}

// Every channel of every pixel, without the row padding.
std::vector<int> Channels(const R2Image& image) {
  // Row 0 comes first, then columns, then channels, so channel c of pixel (x, y) is entry (y *
  // width + x) * ncomponents + c. The expected lists below use this order.
  std::vector<int> bytes;
  for (int y = 0; y < image.Height(); y++) {
    for (int x = 0; x < image.Width(); x++) {
      for (int c = 0; c < image.NComponents(); c++) bytes.push_back(image.Pixel(x, y)[c]);
    }
  }
  return bytes;
}

// Returns what Read returned: 1 for BMP, PPM and JPEG, a larger number for PFM and RAW, and 0 for
// failure. Tests that do not depend on the number only compare it with 0.
int ReadImage(R2Image* image, const std::string& path, std::string* messages) {
  return Capturing([&] { return image->Read(path.c_str()); }, messages);
}

int WriteImage(const R2Image& image, const std::string& path, std::string* messages) {
  return Capturing([&] { return image.Write(path.c_str()); }, messages);
}

// A hand-made file and the channels its reading must give.
struct FileCase {
  const char* name;
  std::string file;
  std::vector<int> channels;
};

void ExpectChannels(const FileCase& c, const char* filename, int ncomponents) {
  std::string path = TempPath(filename), messages;
  WriteBytes(path, c.file);
  R2Image image;
  ASSERT_EQ(ReadImage(&image, path, &messages), 1) << c.name << ": " << messages;
  EXPECT_EQ(image.NComponents(), ncomponents) << c.name;
  EXPECT_EQ(Channels(image), c.channels) << c.name;
  remove(path.c_str());
}

}  // namespace

TEST(R2Image, RowsArePaddedToFourBytes) {
  // Row bytes round up to a multiple of 4: 3 * 3 = 9 gives 12, 4 * 3 = 12 stays 12, 5 gives 8 and
  // 2 gives 4.
  R2Image a(3, 2, 3), b(4, 2, 3), c(5, 1, 1), d(1, 1, 2);
  EXPECT_EQ(a.RowSize(), 12);
  EXPECT_EQ(b.RowSize(), 12);
  EXPECT_EQ(c.RowSize(), 8);
  EXPECT_EQ(d.RowSize(), 4);
  for (int k = 0; k < 2 * a.RowSize(); k++) EXPECT_EQ(a.Pixels()[k], 0);
  // Pixel (x, y) starts at y * rowsize + x * ncomponents.
  EXPECT_EQ(a.Pixel(2, 1) - a.Pixels(), 12 + 6);
}

TEST(R2Image, ConstructionCopiesAndAssigns) {
  // The constructor takes rows with their padding: bytes 3 and 7 fill up the two rows, so pixel
  // (0, 1) starts at byte 4 and its channel 2 is byte 6.
  const unsigned char data[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  R2Image image(1, 2, 3, data);
  EXPECT_EQ(image.Pixel(0, 1)[2], 6);
  R2Image copy(image);
  copy.Pixel(0, 0)[0] = 9;
  EXPECT_EQ(image.Pixel(0, 0)[0], 1);
  R2Image assigned;
  assigned = copy;
  EXPECT_EQ(assigned.Width(), 1);
  EXPECT_EQ(assigned.Height(), 2);
  EXPECT_EQ(assigned.Pixel(0, 0)[0], 9);
  R2Image empty;
  EXPECT_EQ(empty.Pixels(), nullptr);
  EXPECT_EQ(empty.Width() + empty.Height() + empty.NComponents() + empty.RowSize(), 0);
}

TEST(R2Image, InvalidSizesGiveAnEmptyImage) {
  struct Case {
    // The row of (1 << 30) * 4 bytes is 2^32, which wraps to 0 in 32 bits, so the row size itself
    // has to be checked before the rows are multiplied in.
    int width, height, ncomponents;
  } cases[] = {{-1, 2, 3}, {2, -1, 3}, {2, 2, 0}, {2, 2, 5}, {70000, 70000, 3}, {1 << 30, 1, 4}};
  for (const Case& c : cases) {
    std::string messages;
    R2Image* image = nullptr;
    Capturing(
        [&] {
          image = new R2Image(c.width, c.height, c.ncomponents);
          return 0;
        },
        &messages);
    EXPECT_EQ(image->Pixels(), nullptr) << c.width << " x " << c.height << " x " << c.ncomponents;
    EXPECT_EQ(image->Width(), 0);
    EXPECT_NE(messages.find("Invalid image size"), std::string::npos) << messages;
    delete image;
  }
  // Zero sizes are an image without pixels, not an error.
  std::string messages;
  Capturing(
      [&] {
        // Zero components pass here since there are no pixels to hold them, while 2 x 2 x 0 above
        // is refused. The row size is still worked out for an image without rows: 4 * 3 = 12.
        R2Image no_rows(4, 0, 3), nothing(0, 0, 0);
        EXPECT_EQ(no_rows.Pixels(), nullptr);
        EXPECT_EQ(no_rows.RowSize(), 12);
        EXPECT_EQ(nothing.Pixels(), nullptr);
        return 0;
      },
      &messages);
  EXPECT_EQ(messages, "");
}

TEST(R2Image, PixelColoursFollowTheChannels) {
  R2Image grey(1, 1, 1), grey_alpha(1, 1, 2), rgb(1, 1, 3), rgba(1, 1, 4);
  // Conversion truncates: 0.5 * 255 = 127.5 is stored as 127.
  rgb.SetPixelRGB(0, 0, RNRgb(1.0, 0.5, 0.0));
  EXPECT_EQ(Channels(rgb), (std::vector<int>{255, 127, 0}));
  // Setting a colour also makes the pixel opaque, which is where the fourth value 255 comes from.
  rgba.SetPixelRGB(0, 0, RNRgb(0.2, 0.4, 0.6));
  EXPECT_EQ(Channels(rgba), (std::vector<int>{51, 102, 153, 255}));
  // Grey is (int)((0.3 r + 0.59 g + 0.11 b) * 255): 0.3 * 255 = 76.5, and white stays 255.
  grey.SetPixelRGB(0, 0, RNRgb(1, 0, 0));
  EXPECT_EQ(Channels(grey), (std::vector<int>{76}));
  grey_alpha.SetPixelRGB(0, 0, RNRgb(1, 1, 1));
  EXPECT_EQ(Channels(grey_alpha), (std::vector<int>{255, 255}));
  RNRgb colour = grey_alpha.PixelRGB(0, 0);
  EXPECT_EQ(colour, RNRgb(1, 1, 1));
  EXPECT_EQ(rgba.PixelRGB(0, 0), RNRgb(51 / 255.0, 102 / 255.0, 153 / 255.0));
  EXPECT_EQ(R2Image().Width(), 0);
}

TEST(R2Image, ColourValuesOutsideTheUnitRangeAreClamped) {
  // A value just above 1 is white, not the near-black that wrapping modulo 256 would give,
  // and values that no int holds are defined too.
  R2Image image(1, 1, 3);
  // 1.01 * 255 = 257.55, and 257 modulo 256 would be 1. NaN compares false with both limits, so it
  // needs a defined result, here 0.
  image.SetPixelRGB(0, 0, RNRgb(1.01, -0.2, NAN));
  EXPECT_EQ(Channels(image), (std::vector<int>{255, 0, 0}));
  image.SetPixelRGB(0, 0, RNRgb(1e300, -1e300, INFINITY));
  EXPECT_EQ(Channels(image), (std::vector<int>{255, 0, 255}));
}

TEST(R2Image, AddAndSubtractClampEveryByte) {
  R2Image a(2, 1, 3), b(2, 1, 3);
  for (int k = 0; k < 6; k++) {
    a.Pixels()[k] = 200;
    b.Pixels()[k] = (unsigned char)(k == 0 ? 200 : 10);
  }
  R2Image difference(a);
  // Subtract centres the result on 128, so equal bytes give 128 and a darker image goes below it:
  // 10 - 200 + 128 = -62 is clamped to 0. Add has no such offset: 200 + 200 = 400 becomes 255 and
  // 200 + 10 stays 210.
  difference.Subtract(a);
  for (int v : Channels(difference)) EXPECT_EQ(v, 128);
  R2Image sum(a);
  sum.Add(b);
  EXPECT_EQ(Channels(sum), (std::vector<int>{255, 210, 210, 210, 210, 210}));
  R2Image low(b);
  low.Subtract(a);
  EXPECT_EQ(Channels(low), (std::vector<int>{128, 0, 0, 0, 0, 0}));
}

TEST(R2Image, TwoImageOperationsRefuseOtherSizes) {
  // The other image's bytes would otherwise be read past their end.
  R2Image big(4, 4, 3), small(1, 1, 3), grey(4, 4, 1);
  // A Subtract that went ahead would turn this 7 into 7 - 0 + 128 = 135.
  big.Pixels()[0] = 7;
  for (const R2Image* other : {&small, &grey}) {
    std::string messages;
    Capturing(
        [&] {
          big.Add(*other);
          big.Subtract(*other);
          return 0;
        },
        &messages);
    EXPECT_NE(messages.find("needs images of the same size"), std::string::npos) << messages;
    EXPECT_EQ(big.Pixels()[0], 7);
  }
}

TEST(R2Image, ExtensionsChooseTheFormat) {
  // PFM and GRD can be read but not written, and the extension is compared with its case, so .BMP
  // is not recognised.
  struct Case {
    const char* name;
    bool read;
    const char* message;
  } cases[] = {
      {"picture.gif", true, "Unrecognized image file extension"},
      {"picture.gif", false, "Unrecognized image file extension"},
      {"picture.tiff", true, "TIFF not supported"},
      {"picture.tif", false, "TIFF not supported"},
      {"picture", true, "Input file has no extension (e.g., .jpg).\n"},
      {"picture", false, "Input file has no extension (e.g., .jpg).\n"},
      {"picture.pfm", false, "Unrecognized image file extension"},
      {"picture.grd", false, "Unrecognized image file extension"},
      {"picture.BMP", true, "Unrecognized image file extension"},
  };
  // The first case reads and thereby empties this image. The later writes pass it on empty and
  // still have to report the extension, so that check comes before the one for pixels.
  R2Image image = Pattern(2, 2, 3);
  for (const Case& c : cases) {
    std::string path = TempPath(c.name), messages;
    int result = c.read ? ReadImage(&image, path, &messages) : WriteImage(image, path, &messages);
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
  }
  // Read empties the image before it dispatches.
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Pixels(), nullptr);
  // The first four characters decide: ".bmpx" is a BMP file.
  std::string path = TempPath("picture.bmpx"), messages;
  EXPECT_EQ(WriteImage(Pattern(2, 2, 3), path, &messages), 1);
  EXPECT_EQ(ReadBytes(path).substr(0, 2), "BM");
  remove(path.c_str());
}

TEST(R2Image, BmpFileOfTwoRedPixels) {
  R2Image image(2, 1, 3);
  image.SetPixelRGB(0, 0, RNRgb(1, 0, 0));
  image.SetPixelRGB(1, 0, RNRgb(1, 0, 0));
  std::string path = TempPath("red.bmp"), messages;
  ASSERT_EQ(WriteImage(image, path, &messages), 1) << messages;
  // The file has 54 header bytes and one row of 8, hence 62. Two pixels take 6 bytes, each as
  // blue, green, red (00 00 ff), and two zero bytes pad the row to a multiple of 4.
  std::string expected = std::string("BM") + LE32(62) + LE32(0) + LE32(54) + LE32(40) + LE32(2) +
                         LE32(1) + LE16(1) + LE16(24) + LE32(0) + LE32(8) + LE32(2925) +
                         LE32(2925) + LE32(0) + LE32(0) + std::string("\0\0\xff\0\0\xff\0\0", 8);
  EXPECT_EQ(ReadBytes(path), expected);
  remove(path.c_str());
}

TEST(R2Image, BmpRoundTripKeepsPixelsAndRowOrder) {
  R2Image image = Pattern(5, 3, 3);
  std::string path = TempPath("pattern.bmp"), messages;
  ASSERT_EQ(WriteImage(image, path, &messages), 1) << messages;
  // Row 0 is first in the file, blue byte first.
  std::string bytes = ReadBytes(path);
  EXPECT_EQ((uint8_t)bytes[54], image.Pixel(0, 0)[2]);
  EXPECT_EQ((uint8_t)bytes[56], image.Pixel(0, 0)[0]);
  R2Image back;
  ASSERT_EQ(ReadImage(&back, path, &messages), 1) << messages;
  EXPECT_EQ(back.NComponents(), 3);
  EXPECT_EQ(Channels(back), Channels(image));
  remove(path.c_str());
}

// 32-bit pixels of a hand-made BMP file: blue, green, red, alpha bytes per pixel.
std::string Bmp32(int width, int height, const std::string& pixel_bytes, uint32_t compression = 0,
                  const std::string& masks = "") {
  // Channel masks sit between the header and the pixels, so three masks of 4 bytes move the pixel
  // data from 54 to 66.
  uint32_t offset = 54 + (uint32_t)masks.size();
  // Rows of 4-byte pixels need no padding. A negative height is stored in two's complement and
  // marks a file whose top row comes first.
  return std::string("BM") + LE32(offset + (uint32_t)pixel_bytes.size()) + LE32(0) + LE32(offset) +
         LE32(40) + LE32((uint32_t)width) + LE32((uint32_t)height) + LE16(1) + LE16(32) +
         LE32(compression) + LE32((uint32_t)pixel_bytes.size()) + LE32(2835) + LE32(2835) +
         LE32(0) + LE32(0) + masks + pixel_bytes;
}

TEST(R2Image, Bmp32BitFilesKeepTheirAlpha) {
  // One nonzero fourth byte in the picture makes all of them alpha, so the 0 in the first case is
  // kept; a picture whose fourth bytes are all 0 becomes opaque. For the top-down file the second
  // row in the file becomes row 0.
  const FileCase cases[] = {
      // Bottom-up: the first pixel in the file is (0, 0).
      {"alpha",
       Bmp32(2, 1, std::string("\x01\x02\x03\x80\x04\x05\x06\x00", 8)),
       {3, 2, 1, 128, 6, 5, 4, 0}},
      // A fourth byte that is 0 everywhere is padding: opaque.
      {"padding", Bmp32(1, 1, std::string("\x01\x02\x03\x00", 4)), {3, 2, 1, 255}},
      // Top-down: the first row in the file is the top one.
      {"top-down", Bmp32(1, -2, "\x01\x02\x03\xff\x04\x05\x06\xff"), {6, 5, 4, 255, 3, 2, 1, 255}},
      {"bitfields without alpha",
       Bmp32(1, 1, std::string("\x01\x02\x03\x00", 4), 3,
             LE32(0xFF0000) + LE32(0xFF00) + LE32(0xFF)),
       {3, 2, 1, 255}},
  };
  for (const FileCase& c : cases) ExpectChannels(c, "32.bmp", 4);
}

TEST(R2Image, ThreeByteWritersConvertOtherChannelCounts) {
  // Grey images write their grey in all three channels, alpha is dropped; nothing past the
  // pixels of a narrow image is read (the sanitizer build would see it).
  R2Image grey = Pattern(3, 2, 1), grey_alpha = Pattern(3, 2, 2), rgba = Pattern(3, 2, 4);
  for (const char* name : {"convert.bmp", "convert.ppm"}) {
    for (const R2Image* image : {&grey, &grey_alpha, &rgba}) {
      std::string path = TempPath(name), messages;
      ASSERT_NE(WriteImage(*image, path, &messages), 0) << messages;
      R2Image back;
      ASSERT_EQ(ReadImage(&back, path, &messages), 1) << messages;
      ASSERT_EQ(back.NComponents(), 3);
      for (int y = 0; y < 2; y++) {
        for (int x = 0; x < 3; x++) {
          const unsigned char* p = image->Pixel(x, y);
          // With one or two channels the grey is p[0], and p[2] may lie outside: in the 3 x 2 grey
          // image pixel (2, 1) starts at byte 6 of 8. The conditions keep the test itself from
          // reading there.
          int expected[3] = {p[0], image->NComponents() > 2 ? p[1] : p[0],
                             image->NComponents() > 2 ? p[2] : p[0]};
          for (int c = 0; c < 3; c++) EXPECT_EQ(back.Pixel(x, y)[c], expected[c]) << name;
        }
      }
      remove(path.c_str());
    }
  }
}

TEST(R2Image, AsciiPpmPutsFourPixelsOnALine) {
  R2Image image(5, 2, 3);
  image.SetPixelRGB(4, 1, RNRgb(1, 0, 0));
  image.Pixel(0, 0)[1] = 12;
  std::string path = TempPath("five.ppm"), messages;
  // The result counts the numbers written, 5 * 2 * 3 = 30, not bytes. Write with this extension
  // chooses the ASCII form.
  EXPECT_EQ(WriteImage(image, path, &messages), 30) << messages;
  // Each value is padded to three columns and followed by a space, with one more space after each
  // pixel: 4 + 4 + 4 + 1 = 13 characters.
  std::string zero = "0   0   0    ";
  // The top row (row 1) comes first.
  std::string expected = "P3\n5 2\n255\n" + zero + zero + zero + zero + "\n" + "255 0   0    \n" +
                         "0   12  0    " + zero + zero + zero + "\n" + zero + "\n\n";
  EXPECT_EQ(ReadBytes(path), expected);
  remove(path.c_str());
}

TEST(R2Image, PpmRoundTripsInBothForms) {
  R2Image image = Pattern(6, 3, 3);
  for (int ascii : {1, 0}) {
    std::string path = TempPath("pattern.ppm"), messages;
    ASSERT_EQ(Capturing([&] { return image.WritePPM(path.c_str(), ascii); }, &messages), 54);
    std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.substr(0, 3), ascii ? "P3\n" : "P6\n");
    // The header P6, 6 3, 255 takes 3 + 4 + 4 = 11 bytes with its newlines, so byte 11 is the
    // first sample.
    if (!ascii) {
      EXPECT_EQ((uint8_t)bytes[11], image.Pixel(0, 2)[0]) << "top row first";
    }
    R2Image back;
    ASSERT_EQ(ReadImage(&back, path, &messages), 1) << messages;
    EXPECT_EQ(Channels(back), Channels(image)) << "ascii " << ascii;
    remove(path.c_str());
  }
}

TEST(R2Image, PpmValuesScaleByTheMaximumAndSkipComments) {
  // A value v becomes v * 255 / maximum: 7 * 255 / 15 = 119 and 1 * 255 / 3 = 85. The binary file
  // states its length, 22, because its last byte is 0 and a plain literal would lose it.
  const FileCase cases[] = {
      {"ascii", "P3\n# a comment\n1 1\n15\n15 7 0\n", {255, 119, 0}},
      {"binary", std::string("P6\n1 1\n# comment\n3\n\x03\x01\x00", 22), {255, 85, 0}},
      {"tokens on one line", "P3 2 1 255 1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}},
  };
  for (const FileCase& c : cases) ExpectChannels(c, "scaled.ppm", 3);
}

TEST(R2Image, JpegRoundTripIsCloseAndUpright) {
  // Smooth colours survive quality 75 within a few levels; the top rows are red and the
  // bottom rows blue, so a flipped picture fails by far more than the tolerance.
  R2Image image(16, 16, 3);
  for (int y = 0; y < 16; y++) {
    for (int x = 0; x < 16; x++) {
      double t = y / 15.0;
      // Row 0 is the bottom, so the colour runs from blue below to red at the top. Green moves by
      // only 0.02 a column, which keeps the picture smooth enough for lossy coding.
      image.SetPixelRGB(x, y, RNRgb(t, 0.25 + 0.02 * x, 1 - t));
    }
  }
  std::string path = TempPath("smooth.jpg"), messages;
  ASSERT_EQ(WriteImage(image, path, &messages), 1) << messages;
  R2Image back;
  ASSERT_EQ(ReadImage(&back, path, &messages), 1) << messages;
  ASSERT_EQ(back.Width(), 16);
  ASSERT_EQ(back.Height(), 16);
  ASSERT_EQ(back.NComponents(), 3);
  std::vector<int> a = Channels(image), b = Channels(back);
  int worst = 0, total = 0;
  for (size_t k = 0; k < a.size(); k++) {
    worst = std::max(worst, std::abs(a[k] - b[k]));
    total += std::abs(a[k] - b[k]);
  }
  // No channel may be off by more than 20, and the next limit holds the mean error to 4 levels. A
  // flipped picture would differ by about 255 in the red of row 0.
  EXPECT_LE(worst, 20);
  EXPECT_LE(total, 4 * (int)a.size());
  remove(path.c_str());
}

TEST(R2Image, JpegStoresGreyAsGreyAndDropsAlpha) {
  for (int ncomponents : {1, 2, 4}) {
    R2Image image(8, 8, ncomponents);
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 8; x++) image.SetPixelRGB(x, y, RNRgb(0.5, 0.5, 0.5));
    }
    std::string path = TempPath("grey.jpeg"), messages;
    ASSERT_EQ(WriteImage(image, path, &messages), 1) << ncomponents << ": " << messages;
    R2Image back;
    ASSERT_EQ(ReadImage(&back, path, &messages), 1) << messages;
    EXPECT_EQ(back.NComponents(), ncomponents <= 2 ? 1 : 3);
    for (int v : Channels(back)) EXPECT_NEAR(v, 127, 2);
    remove(path.c_str());
  }
}

TEST(R2Image, JpegFailuresReturnToTheCaller) {
  // libjpeg's own handler would end the process; each of these returns 0 with a message.
  std::string good = TempPath("good.jpg"), messages;
  ASSERT_EQ(WriteImage(Pattern(16, 16, 3), good, &messages), 1);
  std::string bytes = ReadBytes(good);
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"not a JPEG", "GIF89a and more"},
      {"empty", ""},
      {"header only", bytes.substr(0, 200)},
      {"cut before the end", bytes.substr(0, bytes.size() - 40)},
  };
  for (const Case& c : cases) {
    std::string path = TempPath("bad.jpg");
    WriteBytes(path, c.file);
    R2Image image;
    EXPECT_EQ(ReadImage(&image, path, &messages), 0) << c.name;
    EXPECT_NE(messages.find("Unable to read JPEG file"), std::string::npos) << c.name << messages;
    EXPECT_EQ(image.Pixels(), nullptr);
    remove(path.c_str());
  }
  // A picture wider than the format allows is refused by the library, not by an exit.
  EXPECT_EQ(WriteImage(R2Image(70000, 1, 1), good, &messages), 0);
  // JPEG keeps width and height in 16 bits, so 70000 cannot be stored.
  EXPECT_NE(messages.find("Unable to write JPEG file"), std::string::npos) << messages;
  remove(good.c_str());
}

TEST(R2Image, PfmValuesBecomeGreyLevels) {
  // Values 0, 1, 2, 3 and -321: the range 0 ... 3 is within three deviations of the mean, so
  // the grey is (int)(v * 255 / 3); -321 is shown in its own colour.
  std::string file = "Pf\n5 1\n-1.0\n" + LEFloats({0, 1, 2, 3, -321});
  std::string path = TempPath("values.pfm"), messages;
  WriteBytes(path, file);
  R2Image image;
  ASSERT_EQ(ReadImage(&image, path, &messages), 16) << messages;
  EXPECT_EQ(image.RowSize(), 16);
  EXPECT_EQ(Channels(image),
            (std::vector<int>{0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255, 64, 32, 0}));
  remove(path.c_str());
}

TEST(R2Image, PfmBigEndianAndNonFiniteValues) {
  // A positive scale says big-endian; NaN and infinities get defined grey levels.
  std::string big;
  for (float f : {0.0f, 2.0f, NAN, INFINITY}) {
    std::string le = LEFloats({f});
    // Reversing the four little-endian bytes gives the big-endian form of the value.
    big += std::string(le.rbegin(), le.rend());
  }
  std::string path = TempPath("big.pfm"), messages;
  WriteBytes(path, "Pf\n2 2\n1.0\n" + big);
  R2Image image;
  ASSERT_NE(ReadImage(&image, path, &messages), 0) << messages;
  std::vector<int> channels = Channels(image);
  // The finite values 0 and 2 set the range, so 2 is white. NaN becomes 0 and infinity is clamped
  // to 255. Three equal channels per pixel put the four pixels at entries 0, 3, 6 and 9.
  EXPECT_EQ(channels[0], 0);
  EXPECT_EQ(channels[3], 255);
  EXPECT_EQ(channels[6], 0);
  EXPECT_EQ(channels[9], 255);
  remove(path.c_str());
}

TEST(R2Image, GrdValuesScaleTheUnknownValueLikeAnyOther) {
  // The unknown value takes no part in the range but is scaled (and clamped) like a value.
  std::string file =
      LEInts({3, 1}) + LEDoubles({1, 0, 0, 0, 1, 0, 0, 0, 1}) + LEDoubles({10, 20, -321});
  std::string path = TempPath("values.grd"), messages;
  WriteBytes(path, file);
  R2Image image;
  ASSERT_NE(ReadImage(&image, path, &messages), 0) << messages;
  // The known values 10 and 20 span the range. The unknown value scales to (-321 - 10) * 255 / 10,
  // far below 0, and is clamped to black; unlike in the PFM case it gets no colour of its own.
  EXPECT_EQ(Channels(image), (std::vector<int>{0, 0, 0, 255, 255, 255, 0, 0, 0}));
  remove(path.c_str());
}

TEST(R2Image, RawRoundTripsEveryChannelCount) {
  for (int ncomponents = 1; ncomponents <= 4; ncomponents++) {
    R2Image image = Pattern(3, 2, ncomponents);
    std::string path = TempPath("pattern.raw"), messages;
    // The result counts the sample bytes, 4 for each channel of each pixel, without the 16 bytes
    // of header.
    ASSERT_EQ(WriteImage(image, path, &messages), 3 * 2 * ncomponents * 4) << messages;
    std::string bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 16u + 24 * ncomponents);
    EXPECT_EQ(bytes.substr(0, 16), LEInts({54321, 3, 2, ncomponents}));
    // Plane by plane: the second value is pixel (1, 0) of channel 0.
    EXPECT_EQ(bytes.substr(20, 4), LEFloats({(float)(image.Pixel(1, 0)[0] / 255.0)}));
    R2Image back;
    ASSERT_EQ(ReadImage(&back, path, &messages), 3 * 2 * ncomponents * 4) << messages;
    EXPECT_EQ(back.NComponents(), ncomponents);
    EXPECT_EQ(Channels(back), Channels(image));
    remove(path.c_str());
  }
  // Every byte value survives the trip through binary32.
  R2Image all(256, 1, 1);
  for (int x = 0; x < 256; x++) all.Pixel(x, 0)[0] = (unsigned char)x;
  std::string path = TempPath("all.raw"), messages;
  ASSERT_NE(WriteImage(all, path, &messages), 0);
  R2Image back;
  ASSERT_NE(ReadImage(&back, path, &messages), 0);
  EXPECT_EQ(Channels(back), Channels(all));
  remove(path.c_str());
}

TEST(R2Image, RawValuesOutsideTheUnitRangeAreClamped) {
  std::string file =
      LEInts({54321, 6, 1, 1}) + LEFloats({2.0f, -1.0f, NAN, INFINITY, -INFINITY, 0.5f});
  std::string path = TempPath("clamp.raw"), messages;
  WriteBytes(path, file);
  R2Image image;
  ASSERT_NE(ReadImage(&image, path, &messages), 0) << messages;
  // Infinities go to the limit of their sign and NaN to 0, while 0.5 truncates to 127.
  EXPECT_EQ(Channels(image), (std::vector<int>{255, 0, 0, 255, 0, 127}));
  remove(path.c_str());
}

TEST(R2Image, WritersRefuseImagesWithoutPixels) {
  for (const char* name : {"empty.bmp", "empty.ppm", "empty.jpg", "empty.raw"}) {
    std::string path = TempPath(name), messages;
    // The check for pixels has to come before the file is opened, because opening for writing
    // creates or empties it.
    EXPECT_EQ(WriteImage(R2Image(), path, &messages), 0) << name;
    EXPECT_NE(messages.find("has no pixels"), std::string::npos) << messages;
    EXPECT_EQ(ReadBytes(path), "") << "no file is made";
  }
}

TEST(R2Image, UnopenableFilesAreReported) {
  std::string dir = testing::TempDir() + "no_such_dir/";
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"a.bmp", "Unable to open image file: "},
      {"a.ppm", "Unable to open image file: "},
      {"a.jpg", "Unable to open image file: "},
      {"a.raw", "Unable to open raw image file "},
  };
  R2Image image = Pattern(2, 2, 3);
  for (const Case& c : cases) {
    std::string messages;
    EXPECT_EQ(WriteImage(image, dir + c.name, &messages), 0);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    R2Image back;
    EXPECT_EQ(ReadImage(&back, dir + c.name, &messages), 0);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
  std::string messages;
  R2Image back;
  EXPECT_EQ(ReadImage(&back, dir + "a.pfm", &messages), 0);
  EXPECT_NE(messages.find("Unable to open image: "), std::string::npos) << messages;
  EXPECT_EQ(ReadImage(&back, dir + "a.grd", &messages), 0);
  EXPECT_NE(messages.find("Unable to open file "), std::string::npos) << messages;
}

TEST(R2Image, FailedWritesAreFailures) {
  // A full disk: every byte written to /dev/full fails when it is flushed.
  R2Image image = Pattern(40, 30, 3);
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {
      {"full.bmp", "Unable to write image file"},
      {"full.ppm", "Unable to write image file"},
      {"full.jpg", "Unable to write JPEG file"},
      {"full.raw", "Unable to write data to raw image file"},
  };
  for (const Case& c : cases) {
    std::string path = TempPath(c.name), messages;
    // A link left by an earlier run would make symlink fail, as it does not replace an existing
    // name.
    remove(path.c_str());
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    EXPECT_EQ(WriteImage(image, path, &messages), 0) << c.name;
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
    remove(path.c_str());
  }
}
