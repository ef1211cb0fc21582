// SPDX-License-Identifier: MIT
// The AVX-512 tier: the generic kernels over the vector of vector_avx512.h, compiled for x86-64
// processors with AVX-512 F, BW and VBMI (kernels_x86.cc asks whether this one has them, and
// AVX2, BMI1 and BMI2, which come with them).

#include <immintrin.h>

#include "text/kernel_tiers.h"

FLIP_BEGIN_TARGET("avx512f,avx512bw,avx512vbmi,avx2,bmi,bmi2")
#include "text/kernels_generic.h"
#include "text/vector_avx512.h"
FLIP_END_TARGET

namespace flip::kernels::avx512 {

const Kernels kKernels = generic::kernels<Vector>;

}  // namespace flip::kernels::avx512
