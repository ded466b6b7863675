/*
 * Starts the foundation modules in order, giving up at the first failure.
 */
#include "foundation/RNBasics.h"

int RNInitBasics() {
  if (!RNInitError()) return 0;
  if (!RNInitScalar()) return 0;
  if (!RNInitTime()) return 0;
  if (!RNInitClassType()) return 0;
  if (!RNInitMem()) return 0;
  return 1;
}

void RNStopBasics() {
  // Reverse of the start order, error reporting last.
  RNStopMem();
  RNStopClassType();
  RNStopTime();
  RNStopScalar();
  RNStopError();
}
