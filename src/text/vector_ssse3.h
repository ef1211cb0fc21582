// SPDX-License-Identifier: MIT
#pragma once

// The SSSE3 tier's vector: 16 bytes, one lane, with the operations kernels_generic.h lists.
// Compiled in the "ssse3" target region of kernels_ssse3.cc.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "text/kernel_tiers.h"

namespace flip::kernels::ssse3 {

// Wraps one SSE register so that code written against these operation names handles 16 bytes at a
// time. Comparisons give 0xFF or 0x00 per byte, which the bitwise operators can combine and bits()
// gathers into one bit per byte, byte 0 lowest. Loads and stores accept unaligned addresses but
// touch a full 16 bytes. Indices of 16 and above need lookup_index before lookup if they are to
// give 0.
struct Vector {
  static constexpr std::size_t kSize = 16;
  __m128i v;

  FLIP_INLINE static Vector load(const char* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  FLIP_INLINE void store(char* p) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  FLIP_INLINE static Vector splat(std::uint8_t b) { return {_mm_set1_epi8(static_cast<char>(b))}; }
  FLIP_INLINE static Vector lanes(const std::uint8_t (&t)[16]) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(t))};
  }
  FLIP_INLINE friend Vector operator|(Vector a, Vector b) { return {_mm_or_si128(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator&(Vector a, Vector b) { return {_mm_and_si128(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator^(Vector a, Vector b) { return {_mm_xor_si128(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator+(Vector a, Vector b) { return {_mm_add_epi8(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator-(Vector a, Vector b) { return {_mm_sub_epi8(a.v, b.v)}; }
  // The comparison is signed: 0x80 to 0xFF count as -128 to -1, so 0x80 is not greater than 0x7F.
  FLIP_INLINE static Vector greater(Vector a, Vector b) { return {_mm_cmpgt_epi8(a.v, b.v)}; }
  FLIP_INLINE static Vector equal(Vector a, Vector b) { return {_mm_cmpeq_epi8(a.v, b.v)}; }
  FLIP_INLINE Vector saturating_sub(Vector b) const { return {_mm_subs_epu8(v, b.v)}; }
  FLIP_INLINE Vector high_nibbles() const {
    // The shift works on 16-bit units, so the mask drops bits that came from the neighbouring
    // byte: 0x1234 becomes 0x0123, then 0x0103.
    return {_mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F))};
  }
  FLIP_INLINE Vector lookup(Vector i) const { return {_mm_shuffle_epi8(v, i.v)}; }
  // 0 to 15 become 0x70 to 0x7F, whose low four bits name the byte; the rest get the high bit.
  FLIP_INLINE static Vector lookup_index(Vector i) {
    // Saturation keeps 0xFF at 0xFF; wrapping would give 0x6F, which selects byte 15.
    return {_mm_adds_epu8(i.v, _mm_set1_epi8(0x70))};
  }
  FLIP_INLINE Vector reversed() const {
    return {
        _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0))};
  }
  FLIP_INLINE std::uint32_t bits() const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(v));
  }
  FLIP_INLINE bool is_ascii() const { return _mm_movemask_epi8(v) == 0; }
  FLIP_INLINE bool is_zero() const {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
  }
  FLIP_INLINE static Vector lane_before(Vector before, Vector) { return before; }
  FLIP_INLINE static Vector lane_after(Vector, Vector after) { return after; }
  template <int N>
  FLIP_INLINE static Vector join(Vector lo, Vector hi) {
    // Starts at byte N of `lo` and runs on into `hi`: N = 15 gives the last byte of `lo` and the
    // first 15 of `hi`.
    return {_mm_alignr_epi8(hi.v, lo.v, N)};
  }
};

}  // namespace flip::kernels::ssse3
