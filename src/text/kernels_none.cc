// SPDX-License-Identifier: MIT
// Processors without vector kernels in this build run the portable ones only.

#include "text/kernels.h"

namespace flip::kernels {

const Kernels* vector_kernels(KernelPath) {
  return nullptr;
}

}  // namespace flip::kernels
