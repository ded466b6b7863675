// An in-memory raster image of 8-bit channels with its file formats (BMP, PPM, JPEG, PFM, RAW
// and GRD). Row 0 is the bottom row of the picture; pixel (x, y) starts at byte
// y * RowSize() + x * NComponents(), and a channel byte b stands for the value b / 255.
#ifndef SIGMESH_PLANAR_R2IMAGE_H
#define SIGMESH_PLANAR_R2IMAGE_H

#include "foundation/RNBasics.h"

class R2Image {
 public:
  // An empty image: no pixels, every size 0.
  R2Image();
  // An image of the size with every byte 0. ncomponents is 1 (grey), 2 (grey, alpha), 3 (red,
  // green, blue) or 4 (red, green, blue, alpha). A zero width or height gives an image without
  // pixels; negative sizes, other channel counts, more than INT_MAX bytes and arrays that
  // cannot be allocated are reported through RNFail and give an empty image.
  R2Image(int width, int height, int ncomponents);
  // The same, with Height() * RowSize() bytes copied from data (all 0 when data is null).
  R2Image(int width, int height, int ncomponents, const unsigned char* data);
  R2Image(const R2Image& image);
  // An empty image, then Read(filename).
  explicit R2Image(const char* filename);
  ~R2Image();
  // An exact copy; when the array cannot be allocated this image becomes empty.
  R2Image& operator=(const R2Image& image);

  int Width() const { return width; }
  int Height() const { return height; }
  int NComponents() const { return ncomponents; }
  // Bytes per row: Width() * NComponents() rounded up to a multiple of 4.
  int RowSize() const { return rowsize; }
  // Height() * RowSize() bytes; null for an image without pixels.
  unsigned char* Pixels() { return pixels; }
  const unsigned char* Pixels() const { return pixels; }
  // The first byte of row y, and of pixel (x, y); coordinates are not checked.
  unsigned char* Pixels(int y) { return pixels + (size_t)y * rowsize; }
  const unsigned char* Pixels(int y) const { return pixels + (size_t)y * rowsize; }
  unsigned char* Pixel(int x, int y) { return Pixels(y) + (size_t)x * ncomponents; }
  const unsigned char* Pixel(int x, int y) const { return Pixels(y) + (size_t)x * ncomponents; }

  // The colour of pixel (x, y) with channels in [0, 1]: one or two channels give
  // (g, g, g); coordinates are not checked.
  RNRgb PixelRGB(int x, int y) const;
  // The grey of a colour, 0.3 r + 0.59 g + 0.11 b, computed in hundredths so that white gives
  // exactly 1.
  static double Grey(const RNRgb& rgb) {
    return (30 * rgb.R() + 59 * rgb.G() + 11 * rgb.B()) / 100;
  }
  // One channel: the grey of the colour; two: that grey and alpha 255; three: r,
  // g, b; four: those and alpha 255. Each value v becomes the byte (int)(v * 255), with values
  // below 0 (and NaN) stored as 0 and values above 1 as 255.
  void SetPixelRGB(int x, int y, const RNRgb& rgb);

  // Every byte becomes min(a + b, 255).
  void Add(const R2Image& image);
  // Every byte becomes a - b + 128 clamped to 0 ... 255.
  // Both need an image of the same width, height and channels; otherwise the mismatch is
  // reported through RNFail and nothing changes.
  void Subtract(const R2Image& image);

  // Files, chosen by the text from the last full stop of the name: ".bmp", ".ppm" (written in
  // ASCII), ".pfm" and ".grd" (read only), ".jpg" or ".jpeg", ".raw"; ".tif" and ".tiff" are
  // not supported. Read first empties the image. Both return the reader's or writer's result:
  // nonzero on success, 0 after the failure has been reported.
  int Read(const char* filename);
  int Write(const char* filename) const;

  // The single formats. A failed reader leaves the image as it was. Images without pixels
  // are not written (reported through RNFail, 0). The writers of formats
  // with three channels (BMP, PPM) write the grey of one- and two-channel images in all three
  // and drop the alpha of four-channel images; JPEG stores grey images as grey and drops alpha.
  // BMP: uncompressed 24-bit files, and 32-bit files (the fourth byte is alpha unless it is 0
  // everywhere), bottom-up or top-down; always written in 24 bits. Returns 1.
  int ReadBMP(const char* filename);
  int WriteBMP(const char* filename) const;
  // PPM: P3 (ASCII) and P6 (binary) with a maximum value from 1 to 255. Read returns 1; write
  // returns Width() * Height() * NComponents().
  int ReadPPM(const char* filename);
  int WritePPM(const char* filename, int ascii) const;
  // JPEG: grey and colour files; quality 75 when written. Returns 1.
  int ReadJPEG(const char* filename);
  int WriteJPEG(const char* filename) const;
  // PFM and GRD: a grey-scale float or double field, shown as three equal channels over the
  // range of its known values (values other than -321) around their mean. In a PFM file -321
  // is shown as the colour (64, 32, 0). Returns Height() * RowSize().
  int ReadPFM(const char* filename);
  int ReadGRD(const char* filename);
  // RAW: a header of four int32 (54321, width, height, channels), then one plane of binary32
  // values byte / 255 per channel, row 0 first. Read clamps values to [0, 1] (NaN counts as
  // 0). Returns Width() * Height() * NComponents() * 4.
  int ReadRAW(const char* filename);
  int WriteRAW(const char* filename) const;
  // Not supported: reported through RNFail, 0.
  int ReadTIFF(const char* filename);
  int WriteTIFF(const char* filename) const;

 private:
  // Takes ownership of data, an array of height * RowSize(width, ncomponents) bytes.
  void Install(int width, int height, int ncomponents, unsigned char* data);
  void Release();
  bool SameSize(const R2Image& image, const char* operation) const;
  // Writers refuse images without pixels, which no reader accepts.
  bool IsWritable(const char* filename) const;
  template <typename Value>
  int InstallGreyLevels(const Value* values, int width, int height, bool mark_unknown);

  int width;
  int height;
  int ncomponents;
  int rowsize;
  unsigned char* pixels;
};

#endif
