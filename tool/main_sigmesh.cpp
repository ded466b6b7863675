#include <cstdio>

int main(int argc, char** argv)
{
  (void)argv;
  if (argc < 3) {
    printf("Usage: sigmesh meshfile shdfile [-points pointsfile] [-v]\n");
    return 0;
  }
  return 255;
}
