/*
 * Starts the foundation basics before the circle module, giving up with 0 at the first failure,
 * and stops them in the opposite order.
 */
#include "geometry/R3Shapes.h"

int R3InitShapes() {
  if (!RNInitBasics()) return 0;
  if (!R3InitCircle()) return 0;
  return 1;
}

void R3StopShapes() {
  R3StopCircle();
  RNStopBasics();
}
