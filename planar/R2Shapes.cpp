/*
 * Brings up the basics before the circle module and shuts them down in reverse.
 */
#include "planar/R2Shapes.h"

int R2InitShapes() {
  if (!RNInitBasics()) return 0;
  if (!R2InitCircle()) return 0;
  return 1;
}

void R2StopShapes() {
  R2StopCircle();
  RNStopBasics();
}
