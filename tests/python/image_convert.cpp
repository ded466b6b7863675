// Converts an image or a 2D grid file into another format through R2Image or R2Grid, so that
// the Python tests can check the project's files against independent readers.
//   image_convert [-binary | -grid] input output
// -binary writes a PPM output in its binary form; -grid reads and writes through the 2D grid.
// The exit status is 0 on success.
#include <cstdio>
#include <cstring>

#include "planar/R2Grid.h"
#include "planar/R2Image.h"

int main(int argc, char** argv) {
  const char* option = argc == 4 ? argv[1] : "";
  bool binary = !strcmp(option, "-binary"), grid = !strcmp(option, "-grid");
  if (argc != 3 + (binary || grid ? 1 : 0)) {
    fprintf(stderr, "Usage: image_convert [-binary | -grid] input output\n");
    return 1;
  }
  const char* input = argv[argc - 2];
  const char* output = argv[argc - 1];
  if (grid) {
    R2Grid values;
    return values.Read(input) && values.Write(output) ? 0 : 1;
  }
  R2Image image;
  if (!image.Read(input)) return 1;
  int written = binary ? image.WritePPM(output, 0) : image.Write(output);
  return written ? 0 : 1;
}
