// SPDX-License-Identifier: MIT
#include "text/line_breaks.h"

#include "text/kernels.h"

namespace flip {

// Passes `before` through to the active kernel, so a pair split between two buffers still counts.
std::uint64_t crlf_pairs(std::string_view bytes, char before) {
  return kernels::active().crlf_pairs(bytes.data(), bytes.size(), before);
}

}  // namespace flip
