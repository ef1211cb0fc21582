// SPDX-License-Identifier: MIT
// The AVX2 tier: the generic kernels over the vector of vector_avx2.h, compiled for x86-64
// processors with AVX2 (kernels_x86.cc asks whether this one has it). Every such processor
// also has BMI1 and BMI2, whose tzcnt finds a line feed in a mask without a branch.

#include <immintrin.h>

#include "text/kernel_tiers.h"

FLIP_BEGIN_TARGET("avx2,bmi,bmi2")
#include "text/kernels_generic.h"
#include "text/vector_avx2.h"
FLIP_END_TARGET

namespace flip::kernels::avx2 {

const Kernels kKernels = generic::kernels<Vector>;

}  // namespace flip::kernels::avx2
