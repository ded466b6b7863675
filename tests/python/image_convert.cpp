// Converts an image file into another format through R2Image, so that the Python tests can
// check the project's files against an independent library.
//   image_convert [-binary] input output
// -binary writes a PPM output in its binary form. The exit status is 0 on success.
#include <cstdio>
#include <cstring>

#include "planar/R2Image.h"

int main(int argc, char** argv) {
  bool binary = argc == 4 && !strcmp(argv[1], "-binary");
  if (argc != 3 + (binary ? 1 : 0)) {
    fprintf(stderr, "Usage: image_convert [-binary] input output\n");
    return 1;
  }
  const char* input = argv[argc - 2];
  const char* output = argv[argc - 1];
  R2Image image;
  if (!image.Read(input)) return 1;
  int written = binary ? image.WritePPM(output, 0) : image.Write(output);
  return written ? 0 : 1;
}
