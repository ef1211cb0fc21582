// SPDX-License-Identifier: MIT
#pragma once

// The vector tiers for x86-64, one file each; kernels_x86.cc offers those this processor runs.
// Each kernel hands the last few bytes to the portable ones.

#include "text/kernels.h"

namespace flip::kernels::x86 {

extern const Kernels kSsse3;  // kernels_ssse3.cc
extern const Kernels kAvx2;   // kernels_avx2.cc

}  // namespace flip::kernels::x86
