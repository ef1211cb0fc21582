// SPDX-License-Identifier: MIT
// The NEON tier: the generic kernels over the vector of vector_neon.h. Every AArch64 processor
// runs it, so it needs no target region and no question to the processor.

#include "text/kernel_tiers.h"
#include "text/kernels_generic.h"
#include "text/vector_neon.h"

namespace flip::kernels::neon {

const Kernels kKernels = generic::kernels<Vector>;

}  // namespace flip::kernels::neon
