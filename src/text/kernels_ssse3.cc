// SPDX-License-Identifier: MIT
// The SSSE3 tier: the generic kernels over the vector of vector_ssse3.h, compiled for x86-64
// processors with SSSE3 (kernels_x86.cc asks whether this one has it).

#include <immintrin.h>

#include "text/kernel_tiers.h"

FLIP_BEGIN_TARGET("ssse3")
#include "text/kernels_generic.h"
#include "text/vector_ssse3.h"
FLIP_END_TARGET

namespace flip::kernels::ssse3 {

const Kernels kKernels = generic::kernels<Vector>;

}  // namespace flip::kernels::ssse3
