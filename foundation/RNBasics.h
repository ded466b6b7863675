// The foundation: error reports, scalars and tolerances, timing, small value types,
// containers and the singular value decomposition.
#ifndef SIGMESH_FOUNDATION_RNBASICS_H
#define SIGMESH_FOUNDATION_RNBASICS_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>

#include "foundation/RNError.h"
#include "foundation/RNScalar.h"
#include "foundation/RNTime.h"
#include "foundation/RNInterval.h"
#include "foundation/RNRgb.h"
#include "foundation/RNFlags.h"
#include "foundation/RNClassType.h"
#include "foundation/RNMem.h"
#include "foundation/RNArray.h"
#include "foundation/RNQueue.h"
#include "foundation/RNHeap.h"
#include "foundation/RNSvd.h"

// Initialises every foundation module; returns 1.
int RNInitBasics();
void RNStopBasics();

#endif
