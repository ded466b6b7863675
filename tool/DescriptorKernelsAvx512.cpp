// The descriptor kernels on eight lanes, compiled for AVX-512 (F, DQ, VL, BW). As for AVX2,
// everything included comes before the target switch, so that no inline function of a shared
// header is compiled for AVX-512; the kernels run only after the run-time check of the CPU.
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "grid/R3Grid.h"
#include "tool/DescriptorKernels.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl,avx512bw")
// GCC 12 takes the deliberately undefined pass-through operand of the AVX-512 intrinsics for
// an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "tool/DescriptorLanes.h"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

const SamplingKernels kAvx512SamplingKernels = LaneKernels<8>();
