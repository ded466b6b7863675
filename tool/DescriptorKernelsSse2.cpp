// The descriptor kernels on two lanes: the baseline instruction set of every x86-64 machine.
#include "tool/DescriptorLanes.h"

const SamplingKernels kSse2SamplingKernels = LaneKernels<2>();
