// JPEG files through libjpeg. The library's standard error handler ends the process; the
// handler here returns to the reader or writer instead, which reports the library's message
// and fails. Between setjmp and a jump back, only the C library's frames run and no object
// with a destructor is created, so the jump skips nothing that must be destroyed.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "planar/R2Image.h"
#include "planar/R2ImageIO.h"

namespace {

struct JpegError {
  jpeg_error_mgr manager;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  JpegError* error = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->message);
  longjmp(error->jump, 1);
}

// A file that ends before its image data does is a failure, not a picture filled with grey;
// other warnings of damaged data are passed on and the picture is kept.
void JpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(cinfo);
  // One report per picture: damaged data tends to repeat its warning block after block.
  if (cinfo->err->num_warnings++ > 0) return;
  char message[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, message);
  RNWarning("%s", message);
}

void InstallErrorHandler(JpegError* error) {
  jpeg_std_error(&error->manager);
  error->manager.error_exit = JpegErrorExit;
  error->manager.emit_message = JpegEmitMessage;
  error->message[0] = '\0';
}

// Decoded pictures larger than this many bytes per byte of file, beyond a fixed allowance,
// are refused before anything is allocated: a sequential file holds at least two bits per
// block of 64 samples, so only the progressive and arithmetic forms of nearly uniform
// pictures come near it, while a hostile header would otherwise claim gigabytes.
const long long kMaxBytesPerFileByte = 1024;
const long long kFreeBytes = 16LL << 20;

// Reads the picture after the header into rows from the top down; 0 when the picture is
// refused. The caller owns *data (allocated with new[]), also after a jump back.
int DecodeJpeg(jpeg_decompress_struct* cinfo, long long file_bytes, const char* filename,
               unsigned char* volatile* data, int* width, int* height, int* ncomponents) {
  jpeg_read_header(cinfo, TRUE);
  if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) {
    RNFail("Unable to read JPEG file %s: CMYK pictures are not supported", filename);
    return 0;
  }
  if (cinfo->jpeg_color_space != JCS_GRAYSCALE) cinfo->out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(cinfo);
  int w = (int)cinfo->output_width, h = (int)cinfo->output_height;
  int n = cinfo->output_components;
  long long limit = INT_MAX;
  if (file_bytes >= 0) limit = std::min(limit, kFreeBytes + kMaxBytesPerFileByte * file_bytes);
  long long rowsize = ((long long)w * n + 3) / 4 * 4;
  if (n < 1 || n > 4 || R2CheckedCount(rowsize, h, 1, limit) < 0) {
    RNFail("Unable to read JPEG file %s: picture of %d x %d pixels too large for the file",
           filename, w, h);
    return 0;
  }
  unsigned char* pixels = new (std::nothrow) unsigned char[(size_t)rowsize * h];
  *data = pixels;
  if (!pixels) {
    RNFail("Unable to allocate image of %d x %d pixels", w, h);
    return 0;
  }
  jpeg_start_decompress(cinfo);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = pixels + (size_t)(h - 1 - (int)cinfo->output_scanline) * rowsize;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  *width = w;
  *height = h;
  *ncomponents = n;
  return 1;
}

// Compresses rows from the top down; row_buffer holds Width() * 3 bytes for the pixels that
// the file stores differently from the image (grey with alpha, or alpha dropped).
void EncodeJpeg(jpeg_compress_struct* cinfo, const R2Image& image, unsigned char* row_buffer) {
  int n = image.NComponents();
  cinfo->image_width = image.Width();
  cinfo->image_height = image.Height();
  cinfo->input_components = n <= 2 ? 1 : 3;
  cinfo->in_color_space = n <= 2 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, 75, TRUE);
  cinfo->optimize_coding = TRUE;
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    int y = image.Height() - 1 - (int)cinfo->next_scanline;
    const unsigned char* pixels = image.Pixels(y);
    JSAMPROW row = const_cast<JSAMPROW>(pixels);
    if (n == 2 || n == 4) {
      int keep = n == 2 ? 1 : 3;
      for (int x = 0; x < image.Width(); x++) memcpy(row_buffer + x * keep, pixels + x * n, keep);
      row = row_buffer;
    }
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
}

}  // namespace

int R2Image::ReadJPEG(const char* filename) {
  R2File file(filename, "rb");
  if (!file.IsOpen()) {
    RNFail("Unable to open image file: %s", filename);
    return 0;
  }
  long long file_bytes = file.RemainingBytes();
  jpeg_decompress_struct cinfo;
  JpegError error;
  InstallErrorHandler(&error);
  cinfo.err = &error.manager;
  // Written before the jump and read after it, so kept out of registers.
  unsigned char* volatile data = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&cinfo);
    delete[] data;
    RNFail("Unable to read JPEG file %s: %s", filename, error.message);
    return 0;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file.Stream());
  int w = 0, h = 0, n = 0;
  int ok = DecodeJpeg(&cinfo, file_bytes, filename, &data, &w, &h, &n);
  jpeg_destroy_decompress(&cinfo);
  if (!ok) {
    delete[] data;
    return 0;
  }
  Install(w, h, n, data);
  return 1;
}

int R2Image::WriteJPEG(const char* filename) const {
  if (!IsWritable(filename)) return 0;
  R2File file(filename, "wb");
  if (!file.IsOpen()) {
    RNFail("Unable to open image file: %s", filename);
    return 0;
  }
  std::unique_ptr<unsigned char[]> row_buffer(new (std::nothrow) unsigned char[3 * (size_t)width]);
  if (!row_buffer) {
    RNFail("Unable to write JPEG file %s: out of memory", filename);
    return 0;
  }
  jpeg_compress_struct cinfo;
  JpegError error;
  InstallErrorHandler(&error);
  cinfo.err = &error.manager;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    RNFail("Unable to write JPEG file %s: %s", filename, error.message);
    return 0;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file.Stream());
  EncodeJpeg(&cinfo, *this, row_buffer.get());
  jpeg_destroy_compress(&cinfo);
  if (!file.Close()) {
    RNFail("Unable to write JPEG file %s", filename);
    return 0;
  }
  return 1;
}
