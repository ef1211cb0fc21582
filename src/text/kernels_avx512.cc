// SPDX-License-Identifier: MIT
// The AVX-512 tier: the generic kernels over the vector of vector_avx512.h, compiled for x86-64
// processors with AVX-512 F, BW and VBMI (kernels_x86.cc asks whether this one has them, and
// AVX2, BMI1 and BMI2, which come with them), but the line reversal, which is the AVX2 tier's.

#include <immintrin.h>

#include "text/kernel_tiers.h"

FLIP_BEGIN_TARGET("avx512f,avx512bw,avx512vbmi,avx2,bmi,bmi2")
#include "text/kernels_generic.h"
#include "text/vector_avx512.h"
FLIP_END_TARGET

namespace flip::kernels::avx512 {

// Lines of text are mostly shorter than this tier's vector, which moves them a word at a time:
// the AVX2 tier moves those of 32 bytes and more as vectors, and reverses lines faster.
constexpr Kernels with_lines_of_avx2(Kernels k) {
  k.reverse_lines = avx2::reverse_lines;
  return k;
}
const Kernels kKernels = with_lines_of_avx2(generic::kernels<Vector>);

}  // namespace flip::kernels::avx512
