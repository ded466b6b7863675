// The descriptor kernels on four lanes, compiled for AVX2. Everything this source includes
// comes before the target switch, so that no inline function of a shared header is compiled
// for AVX2; the kernels themselves run only after the run-time check of the CPU.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grid/R3Grid.h"
#include "tool/DescriptorKernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "tool/DescriptorLanes.h"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const SamplingKernels kAvx2SamplingKernels = LaneKernels<4>();
