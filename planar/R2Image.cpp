#include "planar/R2Image.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "planar/R2ImageIO.h"

namespace {

// Bytes per row for width pixels of ncomponents channels, rounded up to a multiple of 4; -1
// beyond the int range.
long long RowSizeOf(long long width, long long ncomponents) {
  // The sum is done in long long so that a large width cannot overflow before the range test. Five
  // pixels of 3 channels take 15 bytes, and (15 + 3) / 4 * 4 gives 16.
  long long bytes = (width * ncomponents + 3) / 4 * 4;
  return bytes > INT_MAX ? -1 : bytes;
}

// True when an image of the size can exist: positive dimensions, 1 to 4 channels and at most
// INT_MAX bytes, so that every byte offset fits an int.
bool IsValidSize(int width, int height, int ncomponents) {
  if (width <= 0 || height <= 0 || ncomponents < 1 || ncomponents > 4) return false;
  long long rowsize = RowSizeOf(width, ncomponents);
  // The -1 for an oversized row has to be caught before the multiplication by height. A 30000 x
  // 30000 image of 3 channels needs 2,700,000,000 bytes and is refused, while 20000 x 20000 needs
  // 1,200,000,000 and passes.
  return rowsize > 0 && R2CheckedCount(rowsize, height, 1, INT_MAX) > 0;
}

// A zeroed array for an image of a valid size, or null after reporting that it cannot be had.
unsigned char* AllocatePixels(int width, int height, int ncomponents) {
  // The size must have passed IsValidSize: a row size of -1 would turn into a huge size_t here.
  size_t bytes = (size_t)RowSizeOf(width, ncomponents) * (size_t)height;
  unsigned char* data = new (std::nothrow) unsigned char[bytes];
  if (!data) {
    RNFail("Unable to allocate image of %d x %d pixels", width, height);
    return nullptr;
  }
  // Zeroing also covers the padding at the row ends, which the decoders that read unpadded rows do
  // not write.
  memset(data, 0, bytes);
  return data;
}

using PixelArray = std::unique_ptr<unsigned char[]>;

// (int)scaled clamped to 0 ... 255; NaN gives 0. Converting first would be undefined for
// values beyond the int range.
unsigned char ClampedByte(double scaled) {
  // Written as a negated comparison because NaN fails every comparison and so ends up here too.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  // The fraction is cut off, not rounded: 0.5 * 255 = 127.5 becomes 127.
  return (unsigned char)(int)scaled;
}

// The byte for a channel value in [0, 1].
unsigned char ChannelByte(double value) { return ClampedByte(value * 255.0); }

// The first three bytes of a pixel as red, green, blue: grey images repeat their grey.
void PixelBytesRGB(const unsigned char* pixel, int ncomponents, unsigned char rgb[3]) {
  if (ncomponents >= 3) {
    rgb[0] = pixel[0];
    rgb[1] = pixel[1];
    rgb[2] = pixel[2];
  } else {
    // With two channels the second byte is alpha, so only the first one is used as grey.
    rgb[0] = rgb[1] = rgb[2] = pixel[0];
  }
}

enum ImageFormat {
  FORMAT_NONE,  // no full stop in the name
  FORMAT_UNKNOWN,
  FORMAT_BMP,
  FORMAT_PPM,
  FORMAT_PFM,
  FORMAT_JPEG,
  FORMAT_TIFF,
  FORMAT_RAW,
  FORMAT_GRD,
};

// Extensions compare on their first four characters (five for ".jpeg" and ".tiff").
ImageFormat FormatOf(const char* filename) {
  // The last full stop counts, so "a.b.ppm" is a PPM file. One in a directory name counts as well:
  // "dir.v2/image" yields ".v2/image", which is unknown rather than missing.
  const char* extension = strrchr(filename, '.');
  if (!extension) return FORMAT_NONE;
  struct Entry {
    const char* text;
    ImageFormat format;
  };
  static const Entry kEntries[] = {
      {".bmp", FORMAT_BMP},   {".ppm", FORMAT_PPM},   {".pfm", FORMAT_PFM},
      {".jpg", FORMAT_JPEG},  {".jpeg", FORMAT_JPEG}, {".tif", FORMAT_TIFF},
      {".tiff", FORMAT_TIFF}, {".raw", FORMAT_RAW},   {".grd", FORMAT_GRD},
  };
  for (const Entry& entry : kEntries) {
    // A case-sensitive prefix test: ".ppm2" is taken as PPM, but ".PPM" is unknown.
    if (!strncmp(extension, entry.text, strlen(entry.text))) return entry.format;
  }
  return FORMAT_UNKNOWN;
}

// Like the three helpers after it, returns 0 so that a caller can report the failure and return it
// in one statement.
int NoExtension() {
  fprintf(stderr, "Input file has no extension (e.g., .jpg).\n");
  return 0;
}

int UnknownExtension() {
  fprintf(stderr, "Unrecognized image file extension\n");
  return 0;
}

int OpenFailure(const char* filename) {
  RNFail("Unable to open image file: %s", filename);
  return 0;
}

int WriteFailure(const char* filename) {
  RNFail("Unable to write image file %s", filename);
  return 0;
}

uint32_t LittleEndian32(const unsigned char* b) {
  // Putting the value together from bytes gives the same result on any host byte order. Each byte
  // is widened to unsigned before the shift, since a byte of 128 or more shifted by 24 would
  // overflow an int.
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

void PutLittleEndian32(unsigned char* b, uint32_t value) {
  for (int k = 0; k < 4; k++) b[k] = (unsigned char)(value >> (8 * k));
}

}  // namespace

R2Image::R2Image() : width(0), height(0), ncomponents(0), rowsize(0), pixels(nullptr) {}

// Delegating to the default constructor first gives pixels a null value, which Install needs
// because it deletes the old array. After an invalid size or a failed allocation the image stays 0
// x 0. Non-null data must hold height * rowsize bytes, row padding included.
R2Image::R2Image(int width_, int height_, int ncomponents_, const unsigned char* data) : R2Image() {
  if ((width_ == 0 || height_ == 0) && width_ >= 0 && height_ >= 0 && ncomponents_ >= 0 &&
      ncomponents_ <= 4) {
    // A picture without pixels; its other sizes still say what it would hold.
    width = width_;
    height = height_;
    ncomponents = ncomponents_;
    rowsize = (int)RowSizeOf(width_, ncomponents_);
    return;
  }
  if (!IsValidSize(width_, height_, ncomponents_)) {
    RNFail("Invalid image size %d x %d x %d", width_, height_, ncomponents_);
    return;
  }
  unsigned char* array = AllocatePixels(width_, height_, ncomponents_);
  if (!array) return;
  Install(width_, height_, ncomponents_, array);
  if (data) memcpy(pixels, data, (size_t)height * rowsize);
}

R2Image::R2Image(int width_, int height_, int ncomponents_)
    : R2Image(width_, height_, ncomponents_, nullptr) {}

R2Image::R2Image(const R2Image& image)
    : R2Image(image.width, image.height, image.ncomponents, image.pixels) {}

// The result of Read is dropped here, so a caller learns of a failure from the empty image.
R2Image::R2Image(const char* filename) : R2Image() { Read(filename); }

R2Image::~R2Image() { delete[] pixels; }

R2Image& R2Image::operator=(const R2Image& image) {
  if (this == &image) return *this;
  // The copy is made before anything is changed, and its destructor frees the old pixels after the
  // swaps. If the copy cannot be allocated it is empty, and this image becomes empty too.
  R2Image copy(image);
  std::swap(width, copy.width);
  std::swap(height, copy.height);
  std::swap(ncomponents, copy.ncomponents);
  std::swap(rowsize, copy.rowsize);
  std::swap(pixels, copy.pixels);
  return *this;
}

// Takes ownership of data, which must come from new[] and have the padded size for these
// dimensions, as AllocatePixels provides. It must not be the current pixels array, because that is
// deleted first. The size is not checked again, so callers validate it beforehand.
void R2Image::Install(int width_, int height_, int ncomponents_, unsigned char* data) {
  delete[] pixels;
  width = width_;
  height = height_;
  ncomponents = ncomponents_;
  rowsize = (int)RowSizeOf(width_, ncomponents_);
  pixels = data;
}

void R2Image::Release() {
  delete[] pixels;
  pixels = nullptr;
  // The sizes go to 0 together with the pointer, so no loop over rows or bytes can run on a null
  // array.
  width = height = ncomponents = rowsize = 0;
}

RNRgb R2Image::PixelRGB(int x, int y) const {
  const unsigned char* p = Pixel(x, y);
  switch (ncomponents) {
    case 1:
    case 2:
      return RNRgb(p[0] / 255.0, p[0] / 255.0, p[0] / 255.0);
    case 3:
    case 4:
      return RNRgb(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0);
    default:
      return RNRgb(0, 0, 0);
  }
}

void R2Image::SetPixelRGB(int x, int y, const RNRgb& rgb) {
  unsigned char* p = Pixel(x, y);
  switch (ncomponents) {
    case 1:
    case 2:
      // Setting a colour on a grey image stores its grey level, so reading the pixel back gives
      // equal red, green and blue.
      p[0] = ChannelByte(Grey(rgb));
      // A pixel set by colour becomes opaque, here and in the four-channel case below.
      if (ncomponents == 2) p[1] = 255;
      break;
    case 3:
    case 4:
      p[0] = ChannelByte(rgb.R());
      p[1] = ChannelByte(rgb.G());
      p[2] = ChannelByte(rgb.B());
      if (ncomponents == 4) p[3] = 255;
      break;
    default:
      break;
  }
}

// Equal width and channel count also mean equal row sizes, which lets Add and Subtract walk both
// arrays with one index. Two images without pixels can match as well, so callers still test for
// null pixels.
bool R2Image::SameSize(const R2Image& image, const char* operation) const {
  if (image.width == width && image.height == height && image.ncomponents == ncomponents)
    return true;
  RNFail("Image %s needs images of the same size (%d x %d x %d and %d x %d x %d)", operation, width,
         height, ncomponents, image.width, image.height, image.ncomponents);
  return false;
}

bool R2Image::IsWritable(const char* filename) const {
  if (pixels) return true;
  RNFail("Unable to write image file %s: the image has no pixels", filename);
  return false;
}

void R2Image::Add(const R2Image& image) {
  if (!SameSize(image, "addition") || !pixels) return;
  size_t n = (size_t)height * rowsize;
  for (size_t k = 0; k < n; k++) {
    // The sum is formed as an int and saturates instead of wrapping: 200 + 100 gives 255, not 44.
    // Alpha bytes are added like the others.
    int sum = pixels[k] + image.pixels[k];
    pixels[k] = (unsigned char)(sum > 255 ? 255 : sum);
  }
}

void R2Image::Subtract(const R2Image& image) {
  if (!SameSize(image, "subtraction") || !pixels) return;
  size_t n = (size_t)height * rowsize;
  for (size_t k = 0; k < n; k++) {
    // The offset of 128 keeps negative differences visible: equal bytes give 128, and 10 - 200 +
    // 128 = -62 is clamped to 0. This holds for alpha and row padding too, so two opaque images
    // give an alpha of 128 and zero padding turns into 128.
    int difference = pixels[k] - image.pixels[k] + 128;
    pixels[k] = (unsigned char)(difference < 0 ? 0 : (difference > 255 ? 255 : difference));
  }
}

int R2Image::Read(const char* filename) {
  // Done before the extension is even looked at, so an unknown name also loses the old picture.
  Release();
  // Success is any nonzero value, and its meaning depends on the format: BMP and PPM give 1, while
  // PFM, GRD and RAW give a byte count.
  switch (FormatOf(filename)) {
    case FORMAT_NONE:
      return NoExtension();
    case FORMAT_BMP:
      return ReadBMP(filename);
    case FORMAT_PPM:
      return ReadPPM(filename);
    case FORMAT_PFM:
      return ReadPFM(filename);
    case FORMAT_JPEG:
      return ReadJPEG(filename);
    case FORMAT_TIFF:
      return ReadTIFF(filename);
    case FORMAT_RAW:
      return ReadRAW(filename);
    case FORMAT_GRD:
      return ReadGRD(filename);
    case FORMAT_UNKNOWN:
      break;
  }
  return UnknownExtension();
}

int R2Image::Write(const char* filename) const {
  switch (FormatOf(filename)) {
    case FORMAT_NONE:
      return NoExtension();
    case FORMAT_BMP:
      return WriteBMP(filename);
    case FORMAT_PPM:
      // Through Write, PPM files come out in the decimal text form; the byte form needs a direct
      // call with ascii 0.
      return WritePPM(filename, 1);
    case FORMAT_JPEG:
      return WriteJPEG(filename);
    case FORMAT_TIFF:
      return WriteTIFF(filename);
    case FORMAT_RAW:
      return WriteRAW(filename);
    // These two formats can be read but not written, so they are reported like an unknown
    // extension.
    case FORMAT_PFM:
    case FORMAT_GRD:
    case FORMAT_UNKNOWN:
      break;
  }
  return UnknownExtension();
}

int R2Image::ReadTIFF(const char*) {
  RNFail("TIFF not supported");
  return 0;
}

int R2Image::WriteTIFF(const char*) const {
  RNFail("TIFF not supported");
  return 0;
}

// BMP: a 14-byte file header and an information header of at least 40 bytes, then rows of
// pixels padded to multiples of 4 bytes, bottom-up when the height is positive.
namespace {

// 14 bytes of file header plus the 40 bytes that every accepted information header has.
const int kBmpHeaderSize = 54;
const int kBmpRgb = 0;        // no compression
const int kBmpBitfields = 3;  // no compression, channel masks after the header

// Returns 1 when the channel masks after a 32-bit header are the byte order that the
// uncompressed 32-bit form has (blue, green, red, alpha), with *has_alpha telling whether
// the fourth byte is alpha.
int ReadBmpMasks(FILE* fp, uint32_t info_size, bool* has_alpha) {
  unsigned char masks[16] = {0};
  // An information header of 56 bytes or more has an alpha mask as well. Otherwise only three
  // masks are read, and the zeros left in the array make alpha 0, which means no alpha channel.
  size_t n = info_size >= 56 ? 16 : 12;
  if (fread(masks, 1, n, fp) != n) return 0;
  uint32_t red = LittleEndian32(masks), green = LittleEndian32(masks + 4);
  uint32_t blue = LittleEndian32(masks + 8), alpha = LittleEndian32(masks + 12);
  // Other mask orders are refused because ReadBMP only swaps the first and third byte. Read as
  // little-endian, the red mask 0x00FF0000 selects the third byte of a pixel and the blue mask the
  // first.
  if (red != 0x00FF0000u || green != 0x0000FF00u || blue != 0x000000FFu) return 0;
  if (alpha != 0 && alpha != 0xFF000000u) return 0;
  *has_alpha = alpha != 0;
  return 1;
}

}  // namespace

int R2Image::ReadBMP(const char* filename) {
  R2File file(filename, "rb");
  if (!file.IsOpen()) return OpenFailure(filename);
  FILE* fp = file.Stream();
  unsigned char header[kBmpHeaderSize];
  if (fread(header, 1, kBmpHeaderSize, fp) != kBmpHeaderSize) {
    RNFail("Error while reading BMP file %s", filename);
    return 0;
  }
  if (header[0] != 'B' || header[1] != 'M') {
    RNFail("Invalid BMP file %s: no BM signature", filename);
    return 0;
  }
  uint32_t offset = LittleEndian32(header + 10);
  uint32_t info_size = LittleEndian32(header + 14);
  int file_width = (int)LittleEndian32(header + 18);
  int file_height = (int)LittleEndian32(header + 22);
  int bits = header[28] | header[29] << 8;
  uint32_t compression = LittleEndian32(header + 30);
  if (info_size < 40) {
    RNFail("Unsupported BMP file %s: information header of %u bytes", filename, info_size);
    return 0;
  }
  bool decodable = (bits == 24 && compression == kBmpRgb) ||
                   (bits == 32 && (compression == kBmpRgb || compression == kBmpBitfields));
  if (!decodable) {
    RNFail("Unsupported BMP file %s: %d bits per pixel, compression %u", filename, bits,
           compression);
    return 0;
  }
  // Only 32-bit uncompressed files and masks without alpha lack an alpha channel of their own.
  bool has_alpha = true, alpha_from_file = compression == kBmpBitfields;
  uint32_t masks_end = kBmpHeaderSize;
  if (compression == kBmpBitfields) {
    if (fseek(fp, 14 + 40, SEEK_SET) != 0 || !ReadBmpMasks(fp, info_size, &has_alpha)) {
      RNFail("Unsupported BMP file %s: channel masks other than blue, green, red, alpha", filename);
      return 0;
    }
    // With a 40-byte header the three masks follow it and end at byte 66, so pixel data may not
    // start earlier. In longer headers they lie inside the header, and the test of offset against
    // info_size covers them.
    if (info_size == 40) masks_end += 12;
  }
  // A negative height stores the rows top-down.
  bool top_down = file_height < 0;
  int ncomponents_ = bits / 8;
  // INT_MIN is tested first because negating it overflows an int.
  if (file_height == INT_MIN ||
      !IsValidSize(file_width, top_down ? -file_height : file_height, ncomponents_)) {
    RNFail("Invalid image size %d x %d in BMP file %s", file_width, file_height, filename);
    return 0;
  }
  int height_ = top_down ? -file_height : file_height;
  // The unsigned long long constant keeps the sum from wrapping around when info_size is close to
  // the 32-bit limit.
  if (offset < 14ULL + info_size || offset < masks_end || fseek(fp, offset, SEEK_SET) != 0) {
    RNFail("Invalid pixel data offset %u in BMP file %s", offset, filename);
    return 0;
  }
  // Rows of both decoded depths have the image's own row size.
  long long row_bytes = RowSizeOf(file_width, ncomponents_);
  // Comparing with the file length before allocating means that a header promising too much costs
  // no memory.
  if (file.IsShorterThan(height_, row_bytes)) {
    RNFail("Error while reading BMP file %s", filename);
    return 0;
  }
  PixelArray data(AllocatePixels(file_width, height_, ncomponents_));
  if (!data) return 0;
  for (int row = 0; row < height_; row++) {
    // The first row of a top-down file is the top of the picture and goes to the highest index:
    // with 3 rows, row 0 is stored at y = 2.
    int y = top_down ? height_ - 1 - row : row;
    if (fread(data.get() + (size_t)y * row_bytes, 1, row_bytes, fp) != (size_t)row_bytes) {
      RNFail("Error while reading BMP file %s", filename);
      return 0;
    }
  }
  // Blue, green, red (alpha) becomes red, green, blue (alpha).
  bool any_alpha = false;
  for (int y = 0; y < height_; y++) {
    unsigned char* p = data.get() + (size_t)y * row_bytes;
    for (int x = 0; x < file_width; x++, p += ncomponents_) {
      std::swap(p[0], p[2]);
      if (ncomponents_ == 4 && p[3]) any_alpha = true;
    }
  }
  // A fourth byte that is 0 everywhere is padding, not a transparent picture.
  if (ncomponents_ == 4 && (!has_alpha || (!alpha_from_file && !any_alpha))) {
    for (int y = 0; y < height_; y++) {
      unsigned char* p = data.get() + (size_t)y * row_bytes;
      for (int x = 0; x < file_width; x++, p += 4) p[3] = 255;
    }
  }
  Install(file_width, height_, ncomponents_, data.release());
  return 1;
}

int R2Image::WriteBMP(const char* filename) const {
  if (!IsWritable(filename)) return 0;
  R2File file(filename, "wb");
  if (!file.IsOpen()) return OpenFailure(filename);
  // Always 24 bits, so the file's rows have a size of their own.
  int file_rowsize = (int)RowSizeOf(width, 3);
  uint32_t data_size = (uint32_t)((long long)height * file_rowsize);
  // The fields not set below stay 0, among them the compression, which means uncompressed.
  unsigned char header[kBmpHeaderSize] = {'B', 'M'};
  PutLittleEndian32(header + 2, data_size + kBmpHeaderSize);
  PutLittleEndian32(header + 10, kBmpHeaderSize);
  PutLittleEndian32(header + 14, 40);
  PutLittleEndian32(header + 18, (uint32_t)width);
  // A positive height declares the rows bottom-up, which matches writing from y = 0 upwards.
  PutLittleEndian32(header + 22, (uint32_t)height);
  header[26] = 1;
  header[28] = 24;
  PutLittleEndian32(header + 34, data_size);
  PutLittleEndian32(header + 38, 2925);
  PutLittleEndian32(header + 42, 2925);
  if (!file.Write(header, 1, kBmpHeaderSize)) return WriteFailure(filename);
  // The empty parentheses zero the buffer, so the padding at the end of each row is written as
  // zeros.
  PixelArray row(new (std::nothrow) unsigned char[file_rowsize > 0 ? file_rowsize : 1]());
  if (!row) return WriteFailure(filename);
  for (int y = 0; y < height; y++) {
    const unsigned char* p = Pixels(y);
    for (int x = 0; x < width; x++, p += ncomponents) {
      unsigned char rgb[3];
      PixelBytesRGB(p, ncomponents, rgb);
      row[3 * x] = rgb[2];
      row[3 * x + 1] = rgb[1];
      row[3 * x + 2] = rgb[0];
    }
    if (!file.Write(row.get(), 1, file_rowsize)) return WriteFailure(filename);
  }
  // Closing is checked as well, because buffered data may reach the disk only then.
  if (!file.Close()) return WriteFailure(filename);
  return 1;
}

// PPM: a magic id (P3 for decimal text, P6 for bytes), width, height and the maximum value,
// separated by white space and comments, then the rows from the top down.
namespace {

// Skips white space and, in the header, comments from '#' to the end of the line.
void SkipPpmSpace(FILE* fp, bool comments) {
  int c;
  while ((c = getc(fp)) != EOF) {
    if (comments && c == '#') {
      while ((c = getc(fp)) != EOF && c != '\n') continue;
    } else if (!isspace(c)) {
      // The first character that is not space goes back to the stream, so that the caller can read
      // it as the start of a number.
      ungetc(c, fp);
      return;
    }
  }
}

// A decimal number without sign; values beyond INT_MAX read as INT_MAX. The character after
// the digits is consumed when it is white space, as the binary form needs.
int ReadPpmNumber(FILE* fp, bool comments, int* value) {
  SkipPpmSpace(fp, comments);
  int c = getc(fp);
  // A sign, a letter or the end of the file fails here, and *value is left unset.
  if (!isdigit(c)) {
    if (c != EOF) ungetc(c, fp);
    return 0;
  }
  long long v = 0;
  for (; isdigit(c); c = getc(fp)) {
    // Growth stops once v has passed INT_MAX, so v stays below about ten times that and cannot
    // overflow, while the remaining digits are still consumed.
    if (v <= INT_MAX) v = v * 10 + (c - '0');
  }
  // Exactly one white-space character is taken after the digits. In a P6 file the pixels start
  // right behind the one after the maximum value, and a first byte of 10 or 32 would be lost if
  // more were skipped.
  if (c != EOF && !isspace(c)) ungetc(c, fp);
  *value = v > INT_MAX ? INT_MAX : (int)v;
  return 1;
}

}  // namespace

namespace {

// A sample of a binary PPM whose maximum is above 255: two bytes, most significant first.
int TwoByteSample(const unsigned char* bytes) { return (bytes[0] << 8) | bytes[1]; }

}  // namespace

int R2Image::ReadPPM(const char* filename) {
  R2File file(filename, "rb");
  if (!file.IsOpen()) return OpenFailure(filename);
  FILE* fp = file.Stream();
  char magic[3] = {0};
  if (fread(magic, 1, 2, fp) != 2) {
    fprintf(stderr, "Unable to read magic id in PPM file\n");
    return 0;
  }
  // P3 and P6 hold three channels, P2 and P5 one (grey); P5 and P6 are the binary forms.
  bool binary = !strcmp(magic, "P6") || !strcmp(magic, "P5");
  bool grey = !strcmp(magic, "P2") || !strcmp(magic, "P5");
  if ((!binary && !grey && strcmp(magic, "P3") != 0) || !isspace(getc(fp))) {
    RNFail("Unsupported magic id %.2s in PPM file %s (P2, P3, P5 and P6 are read)", magic,
           filename);
    return 0;
  }
  const int channels = grey ? 1 : 3;
  int width_, height_, max_value;
  if (!ReadPpmNumber(fp, true, &width_) || !ReadPpmNumber(fp, true, &height_)) {
    fprintf(stderr, "Unable to read width and height in PPM file\n");
    return 0;
  }
  if (!ReadPpmNumber(fp, true, &max_value)) {
    fprintf(stderr, "Unable to read max_value in PPM file\n");
    return 0;
  }
  if (max_value < 1 || max_value > 65535) {
    RNFail("Invalid max_value %d in PPM file %s (1 to 65535 are read)", max_value, filename);
    return 0;
  }
  if (!IsValidSize(width_, height_, channels)) {
    RNFail("Invalid image size %d x %d in PPM file %s", width_, height_, filename);
    return 0;
  }
  // One or two bytes per sample, or a number of a digit and a separator each (the very last
  // separator may be missing).
  const int bytes_per_sample = max_value > 255 ? 2 : 1;
  const long long pixel_bytes = (long long)channels * bytes_per_sample;
  long long samples = (long long)channels * width_ * height_;
  long long remaining = file.RemainingBytes();
  long long needed = binary ? samples * bytes_per_sample : 2 * samples - 1;
  if (remaining >= 0 && remaining < needed) {
    long long readable = binary ? remaining / pixel_bytes : (remaining + 1) / (2 * channels);
    fprintf(stderr, "Unable to read data at (%d,%d) in PPM file\n", (int)(readable % width_),
            height_ - 1 - (int)(readable / width_));
    return 0;
  }
  PixelArray data(AllocatePixels(width_, height_, channels));
  if (!data) return 0;
  int rowsize_ = (int)RowSizeOf(width_, channels);
  const int row_samples = channels * width_;
  // Bytes are read a row at a time, into the row itself; two-byte samples a block at a time.
  unsigned char block[4096];
  const int block_samples = (int)sizeof(block) / 2;
  int next = 0, available = 0, read = 0;
  unsigned char* row = nullptr;
  // Sample k of the row; false when it cannot be read.
  auto sample = [&](int k, int* value) {
    if (k < read) {
      *value = row[k];
      return true;
    }
    if (!binary) return ReadPpmNumber(fp, false, value) != 0;
    if (bytes_per_sample == 1) return false;  // the row came short
    if (next == available) {
      available = (int)fread(block, 2, std::min(block_samples, row_samples - k), fp);
      next = 0;
      if (available == 0) return false;
    }
    *value = TwoByteSample(block + 2 * (size_t)next++);
    return true;
  };
  for (int y = height_ - 1; y >= 0; y--) {
    row = data.get() + (size_t)y * rowsize_;
    read = 0;
    if (binary && bytes_per_sample == 1) {
      read = (int)fread(row, 1, row_samples, fp);
      if (max_value == 255 && read == row_samples) continue;
    }
    for (int k = 0; k < row_samples; k++) {
      int value;
      if (!sample(k, &value)) {
        fprintf(stderr, "Unable to read data at (%d,%d) in PPM file\n", k / channels, y);
        return 0;
      }
      if (value > max_value) {
        RNFail("Value %d above max_value %d at (%d,%d) in PPM file %s", value, max_value,
               k / channels, y, filename);
        return 0;
      }
      row[k] = (unsigned char)((long)value * 255 / max_value);
    }
  }
  Install(width_, height_, channels, data.release());
  return 1;
}

int R2Image::WritePPM(const char* filename, int ascii) const {
  if (!IsWritable(filename)) return 0;
  R2File file(filename, ascii ? "w" : "wb");
  if (!file.IsOpen()) return OpenFailure(filename);
  FILE* fp = file.Stream();
  fprintf(fp, "%s\n%d %d\n255\n", ascii ? "P3" : "P6", width, height);
  for (int y = height - 1; y >= 0; y--) {
    const unsigned char* p = Pixels(y);
    for (int x = 0; x < width; x++, p += ncomponents) {
      unsigned char rgb[3];
      PixelBytesRGB(p, ncomponents, rgb);
      if (!ascii) {
        fwrite(rgb, 1, 3, fp);
        continue;
      }
      fprintf(fp, "%-3d %-3d %-3d  ", rgb[0], rgb[1], rgb[2]);
      // Each pixel takes 13 characters, so a line of four has 52. A width of 6 breaks after 4 and
      // after 6 pixels, while a width of 8 needs no extra break at the row end.
      if ((x + 1) % 4 == 0) fputc('\n', fp);
    }
    if (ascii && width % 4 != 0) fputc('\n', fp);
  }
  if (ascii) fputc('\n', fp);
  if (!file.Close()) return WriteFailure(filename);
  // Counts the channels of the image, not the three written per pixel: a 10 x 10 grey image
  // returns 100.
  return R2SaturatedCount((long long)width * height * ncomponents);
}

// PFM and GRD: value fields shown as grey levels.
template <typename Value>
int R2Image::InstallGreyLevels(const Value* values, int width_, int height_, bool mark_unknown) {
  // Compared exactly, which works for float input too because this whole number has an exact
  // binary32 form.
  const double unknown = -321.0;
  long long n = (long long)width_ * height_;
  // The statistics skip the unknown value and what is not finite; the mean divides by the
  // number of all values.
  double minimum = HUGE_VAL, maximum = -HUGE_VAL, sum = 0;
  for (long long k = 0; k < n; k++) {
    double v = values[k];
    if (v == unknown || !std::isfinite(v)) continue;
    if (v < minimum) minimum = v;
    if (v > maximum) maximum = v;
    sum += v;
  }
  double mean = sum / (double)n;
  double squares = 0;
  for (long long k = 0; k < n; k++) {
    double v = values[k];
    if (v == unknown || !std::isfinite(v)) continue;
    squares += (v - mean) * (v - mean);
  }
  double deviation = sqrt(squares);
  double low = std::max(minimum, mean - 3 * deviation);
  double high = std::min(maximum, mean + 3 * deviation);
  double scale = 1, offset = 0;
  // Stays false when all values are equal or none is usable, since minimum and maximum are then
  // still infinite the wrong way round. The values are then shown unshifted, so a field of 0.5
  // throughout becomes 127.
  if (high - low > 0) {
    scale = 1 / (high - low);
    offset = low;
  }
  PixelArray data(AllocatePixels(width_, height_, 3));
  if (!data) return 0;
  int rowsize_ = (int)RowSizeOf(width_, 3);
  for (int y = 0; y < height_; y++) {
    unsigned char* p = data.get() + (size_t)y * rowsize_;
    for (int x = 0; x < width_; x++, p += 3) {
      double v = values[(size_t)y * width_ + x];
      if (mark_unknown && v == unknown) {
        p[0] = 64;
        p[1] = 32;
        p[2] = 0;
      } else {
        // With low 2 and high 6, a value of 4 gives (4 - 2) * 255 / 4 = 127.5, stored as 127.
        // Values outside the range are clamped and NaN becomes black.
        p[0] = p[1] = p[2] = ClampedByte((v - offset) * 255 * scale);
      }
    }
  }
  Install(width_, height_, 3, data.release());
  // These are the members Install has just set, so the result is the byte size of the new picture.
  return height * rowsize;
}

int R2Image::ReadPFM(const char* filename) {
  R2File file(filename, "rb");
  int width_, height_;
  bool big_endian;
  if (!R2ReadPfmHeader(&file, filename, &width_, &height_, &big_endian)) return 0;
  // The file has one value per pixel, but the picture gets three channels, so the size is checked
  // for 3. This also bounds n in the lines below.
  if (!IsValidSize(width_, height_, 3)) {
    RNFail("Invalid image size %d x %d in PFM file %s", width_, height_, filename);
    return 0;
  }
  size_t n = (size_t)width_ * height_;
  if (file.IsShorterThan((long long)n, sizeof(float))) {
    fprintf(stderr, "read error\n");
    return 0;
  }
  std::unique_ptr<float[]> values(new (std::nothrow) float[n]);
  if (!values) {
    RNFail("Unable to allocate %zu values for PFM file %s", n, filename);
    return 0;
  }
  if (file.Read(values.get(), sizeof(float), n) != n) {
    fprintf(stderr, "read error\n");
    return 0;
  }
  // Must come before the statistics, which would otherwise be taken from scrambled numbers.
  // Swapping only big-endian files presumes a little-endian host.
  if (big_endian) R2SwapBytes32(values.get(), n);
  return InstallGreyLevels(values.get(), width_, height_, true);
}

int R2Image::ReadGRD(const char* filename) {
  R2File file(filename, "rb");
  int resolution[2];
  double matrix[9];
  if (!R2ReadGrdHeader(&file, filename, resolution, matrix)) return 0;
  if (!IsValidSize(resolution[0], resolution[1], 3)) {
    RNFail("Invalid image size %d x %d in grid file %s", resolution[0], resolution[1], filename);
    return 0;
  }
  size_t n = (size_t)resolution[0] * resolution[1];
  std::unique_ptr<double[]> values = R2ReadGrdValues(&file, n);
  if (!values) {
    RNFail("Unable to read %d grid values from file", (int)n);
    return 0;
  }
  // Passing false gives cells with the unknown value no colour of their own; they go through the
  // grey scale like other numbers, though the statistics still skip them.
  return InstallGreyLevels(values.get(), resolution[0], resolution[1], false);
}

// RAW: the header 54321, width, height, channels as int32, then per channel the rows from
// row 0 up as binary32 values in [0, 1].
int R2Image::ReadRAW(const char* filename) {
  R2File file(filename, "rb");
  int header[4];
  if (!R2ReadRawHeader(&file, filename, "Unable to read header to raw image file %s", header))
    return 0;
  int width_ = header[1], height_ = header[2], ncomponents_ = header[3];
  if (ncomponents_ < 1 || ncomponents_ > 4) {
    RNFail("Invalid number of channels (%d) in raw image file %s", ncomponents_, filename);
    return 0;
  }
  if (!IsValidSize(width_, height_, ncomponents_)) {
    RNFail("Invalid image size %d x %d in raw image file %s", width_, height_, filename);
    return 0;
  }
  long long nvalues = (long long)width_ * height_ * ncomponents_;
  std::unique_ptr<float[]> row;
  PixelArray data;
  if (!file.IsShorterThan(nvalues, sizeof(float))) {
    row.reset(new (std::nothrow) float[width_]);
    data.reset(AllocatePixels(width_, height_, ncomponents_));
  }
  if (!row || !data) {
    fprintf(stderr, "Unable to read data from raw image file %s\n", filename);
    return 0;
  }
  int rowsize_ = (int)RowSizeOf(width_, ncomponents_);
  for (int c = 0; c < ncomponents_; c++) {
    for (int y = 0; y < height_; y++) {
      if (file.Read(row.get(), sizeof(float), width_) != (size_t)width_) {
        fprintf(stderr, "Unable to read data from raw image file %s\n", filename);
        return 0;
      }
      unsigned char* p = data.get() + (size_t)y * rowsize_ + c;
      for (int x = 0; x < width_; x++, p += ncomponents_) *p = ChannelByte(row[x]);
    }
  }
  Install(width_, height_, ncomponents_, data.release());
  return R2SaturatedCount(nvalues * 4);
}

int R2Image::WriteRAW(const char* filename) const {
  if (!IsWritable(filename)) return 0;
  R2File file(filename, "wb");
  if (!file.IsOpen()) {
    fprintf(stderr, "Unable to open raw image file %s\n", filename);
    return 0;
  }
  int header[4] = {R2_RAW_MAGIC, width, height, ncomponents};
  if (!file.Write(header, sizeof(int), 4)) {
    fprintf(stderr, "Unable to write header to raw image file %s\n", filename);
    return 0;
  }
  std::unique_ptr<float[]> row(new (std::nothrow) float[width > 0 ? width : 1]);
  if (!row) {
    fprintf(stderr, "Unable to write data to raw image file %s\n", filename);
    return 0;
  }
  for (int c = 0; c < ncomponents; c++) {
    for (int y = 0; y < height; y++) {
      const unsigned char* p = Pixels(y) + c;
      for (int x = 0; x < width; x++, p += ncomponents) row[x] = (float)(*p / 255.0);
      if (!file.Write(row.get(), sizeof(float), width)) {
        fprintf(stderr, "Unable to write data to raw image file %s\n", filename);
        return 0;
      }
    }
  }
  if (!file.Close()) {
    fprintf(stderr, "Unable to write data to raw image file %s\n", filename);
    return 0;
  }
  return R2SaturatedCount((long long)width * height * ncomponents * 4);
}
