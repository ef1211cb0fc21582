// SPDX-License-Identifier: MIT
#pragma once

// The AVX2 tier's vector: 32 bytes in two lanes, with the operations kernels_generic.h lists.
// Compiled in the "avx2" target region of kernels_avx2.cc.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "text/kernel_tiers.h"

namespace flip::kernels::avx2 {

// Wraps one 256-bit register in the byte-wise operations that the generic kernels are written
// against. Shuffles and joins act on each 16-byte lane separately, so tables are copied into both
// lanes, and whatever must cross the middle goes through a lane permutation first. Comparisons
// yield FF or 00 per byte, which bits() condenses to one bit each, the lowest for the first byte
// in memory. Loads and stores accept any alignment but always touch 32 bytes.
struct Vector {
  static constexpr std::size_t kSize = 32;
  __m256i v;

  FLIP_INLINE static Vector load(const char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
  }
  FLIP_INLINE void store(char* p) const { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  FLIP_INLINE static Vector splat(std::uint8_t b) {
    return {_mm256_set1_epi8(static_cast<char>(b))};
  }
  FLIP_INLINE static Vector lanes(const std::uint8_t (&t)[16]) {
    return {_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)))};
  }
  FLIP_INLINE friend Vector operator|(Vector a, Vector b) { return {_mm256_or_si256(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator&(Vector a, Vector b) { return {_mm256_and_si256(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator^(Vector a, Vector b) { return {_mm256_xor_si256(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator+(Vector a, Vector b) { return {_mm256_add_epi8(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator-(Vector a, Vector b) { return {_mm256_sub_epi8(a.v, b.v)}; }
  // The comparison is signed: bytes 80 to FF count as negative, below all ASCII.
  FLIP_INLINE static Vector greater(Vector a, Vector b) { return {_mm256_cmpgt_epi8(a.v, b.v)}; }
  FLIP_INLINE static Vector equal(Vector a, Vector b) { return {_mm256_cmpeq_epi8(a.v, b.v)}; }
  FLIP_INLINE Vector saturating_sub(Vector b) const { return {_mm256_subs_epu8(v, b.v)}; }
  // The shift works on 16-bit units and pulls in bits of the neighbouring byte, which the mask
  // clears.
  FLIP_INLINE Vector high_nibbles() const {
    return {_mm256_and_si256(_mm256_srli_epi16(v, 4), _mm256_set1_epi8(0x0F))};
  }
  // An index with its high bit set gives 0; otherwise its low four bits choose within the same
  // lane.
  FLIP_INLINE Vector lookup(Vector i) const { return {_mm256_shuffle_epi8(v, i.v)}; }
  // 0 to 15 become 0x70 to 0x7F, whose low four bits name the byte; the rest get the high bit.
  FLIP_INLINE static Vector lookup_index(Vector i) {
    // Saturation matters: 0x10 becomes 0x80, and 0xFF stays 0xFF instead of wrapping round to a
    // valid index.
    return {_mm256_adds_epu8(i.v, _mm256_set1_epi8(0x70))};
  }
  FLIP_INLINE Vector reversed() const {
    const __m256i in_lanes = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                              15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    // The shuffle reverses each lane in place; 0x4E then swaps the two lanes.
    return {_mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, in_lanes), 0x4E)};
  }
  FLIP_INLINE std::uint32_t bits() const {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
  }
  FLIP_INLINE bool is_ascii() const { return _mm256_movemask_epi8(v) == 0; }
  FLIP_INLINE bool is_zero() const { return _mm256_testz_si256(v, v) != 0; }
  FLIP_INLINE static Vector lane_before(Vector before, Vector a) {
    // Selects the high lane of `before` and the low lane of `a`, the 16 bytes preceding each lane
    // of `a`.
    return {_mm256_permute2x128_si256(before.v, a.v, 0x21)};
  }
  FLIP_INLINE static Vector lane_after(Vector a, Vector after) {
    return {_mm256_permute2x128_si256(a.v, after.v, 0x21)};
  }
  template <int N>
  FLIP_INLINE static Vector join(Vector lo, Vector hi) {
    // Each lane takes 16 bytes from offset N of lo followed by hi. With lo from lane_before() and
    // N = 15, every byte is replaced by its predecessor.
    return {_mm256_alignr_epi8(hi.v, lo.v, N)};
  }
};

}  // namespace flip::kernels::avx2
