// SPDX-License-Identifier: MIT
#pragma once

// What the tiers share and the dispatch reads: the portable kernels that the vector tiers hand
// their ends to, each tier's kernels, and the target region a tier's file compiles the generic
// kernels in (kernels_generic.h):
//
//   #include "text/kernel_tiers.h"
//   FLIP_BEGIN_TARGET("avx2")
//   #include "text/vector_avx2.h"
//   #include "text/kernels_generic.h"
//   FLIP_END_TARGET
//
// Everything the generic kernels include is included here, before any target region, so that
// no inline function of the standard library is compiled for one tier's instruction set and
// then shared, by the linker, with code that runs on any processor.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text/kernels.h"
#include "text/reverse_lines_loop.h"
#include "text/utf8_lookup_tables.h"

#define FLIP_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define FLIP_BEGIN_TARGET(isa) \
  FLIP_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define FLIP_END_TARGET FLIP_PRAGMA(clang attribute pop)
#else
#define FLIP_BEGIN_TARGET(isa) FLIP_PRAGMA(GCC push_options) FLIP_PRAGMA(GCC target(isa))
#define FLIP_END_TARGET FLIP_PRAGMA(GCC pop_options)
#endif

// For the vector operations, which are one or two instructions each.
#define FLIP_INLINE [[gnu::always_inline]] inline

namespace flip::kernels {

namespace portable {
extern const Kernels kKernels;
void swap_reversed(char* front, char* back, std::size_t size);
std::uint64_t crlf_pairs(const char* bytes, std::size_t size, char before);
}  // namespace portable

// Writes the `size` bytes at `src`, fewer than 8, in reverse order to `dst`, which lies at or
// before `src` and may overlap it (a line moves left over the carriage returns dropped before
// it). Every tier moves such lines alike: all is read before anything is written.
inline void move_reversed_short(char* dst, const char* src, std::size_t size) {
  if (size >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + size - 4, 4);
    a = std::byteswap(a);
    b = std::byteswap(b);
    std::memcpy(dst, &b, 4);
    std::memcpy(dst + size - 4, &a, 4);
  } else if (size > 0) {
    const char first = src[0], middle = src[size / 2], last = src[size - 1];
    dst[0] = last;
    dst[size / 2] = middle;
    dst[size - 1] = first;
  }
}

// The vector tiers, each built only for its processor family (src/text/CMakeLists.txt).
namespace ssse3 {
extern const Kernels kKernels;
}
namespace avx2 {
extern const Kernels kKernels;
}
namespace avx512 {
extern const Kernels kKernels;
}
namespace neon {
extern const Kernels kKernels;
}

// Whether this x86-64 processor runs a tier, asked of it once (kernels_x86.cc).
namespace x86 {
bool has_ssse3();
bool has_avx2();
bool has_avx512();
}  // namespace x86

}  // namespace flip::kernels
