// The descriptor kernels on four lanes, compiled for AVX2. Everything this source includes
// comes before the target switch, so that no inline function of a shared header is compiled
// for AVX2; the kernels themselves run only after the run-time check of the CPU.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grid/R3Grid.h"
#include "tool/DescriptorKernels.h"

#pragma GCC push_options
#pragma GCC target("avx2")
#include "tool/DescriptorLanes.h"
#pragma GCC pop_options

const SamplingKernels kAvx2SamplingKernels = LaneKernels<4>();
