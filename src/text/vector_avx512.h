// SPDX-License-Identifier: MIT
#pragma once

// The AVX-512 tier's vector: 64 bytes in four lanes, with the operations kernels_generic.h
// lists. Compiled in the "avx512f,avx512bw,avx512vbmi" target region of kernels_avx512.cc;
// VBMI's byte permutes reach across the lanes. Where an operation has a form that takes a mask
// of the lanes to keep, that form is used with all of them kept: g++ 12 warns that the plain
// form's unused source is not initialised.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "text/kernel_tiers.h"

namespace flip::kernels::avx512 {

struct Vector {
  static constexpr std::size_t kSize = 64;
  __m512i v;

  // Half a vector, which moves the lines of 32 to 128 bytes in four blocks, as the AVX2 tier's
  // vector does: a branch for each whole-vector length among such lines mispredicts.
  struct Half {
    static constexpr std::size_t kSize = 32;
    __m256i v;
    FLIP_INLINE static Half load(const char* p) {
      return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
    }
    FLIP_INLINE void store(char* p) const { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    FLIP_INLINE Half reversed() const {
      const __m256i in_lanes =
          _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11,
                           10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
      return {_mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, in_lanes), 0x4E)};
    }
  };

  // 0 to 63, each byte its own place.
  FLIP_INLINE static __m512i iota() {
    return _mm512_set_epi64(0x3F3E3D3C3B3A3938, 0x3736353433323130, 0x2F2E2D2C2B2A2928,
                            0x2726252423222120, 0x1F1E1D1C1B1A1918, 0x1716151413121110,
                            0x0F0E0D0C0B0A0908, 0x0706050403020100);
  }

  FLIP_INLINE static Vector load(const char* p) { return {_mm512_loadu_si512(p)}; }
  FLIP_INLINE void store(char* p) const { _mm512_storeu_si512(p, v); }
  FLIP_INLINE static Vector splat(std::uint8_t b) {
    return {_mm512_set1_epi8(static_cast<char>(b))};
  }
  // Set from the table's words, which the compiler folds into one constant for a constant
  // table: a broadcast from it would be done again in every loop that uses the table.
  FLIP_INLINE static Vector lanes(const std::uint8_t (&t)[16]) {
    struct Words {
      int w[4];
    };
    const Words words = std::bit_cast<Words>(t);
    return {_mm512_set4_epi32(words.w[3], words.w[2], words.w[1], words.w[0])};
  }
  FLIP_INLINE friend Vector operator|(Vector a, Vector b) { return {_mm512_or_si512(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator&(Vector a, Vector b) { return {_mm512_and_si512(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator^(Vector a, Vector b) { return {_mm512_xor_si512(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator+(Vector a, Vector b) { return {_mm512_add_epi8(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator-(Vector a, Vector b) { return {_mm512_sub_epi8(a.v, b.v)}; }
  FLIP_INLINE static Vector greater(Vector a, Vector b) {
    return {_mm512_movm_epi8(_mm512_cmpgt_epi8_mask(a.v, b.v))};
  }
  FLIP_INLINE static Vector equal(Vector a, Vector b) {
    return {_mm512_movm_epi8(_mm512_cmpeq_epi8_mask(a.v, b.v))};
  }
  // The comparison's own mask, which the vector of equal() would be turned back into.
  FLIP_INLINE static std::uint64_t equal_bits(Vector a, Vector b) {
    return _mm512_cmpeq_epi8_mask(a.v, b.v);
  }
  FLIP_INLINE Vector saturating_sub(Vector b) const { return {_mm512_subs_epu8(v, b.v)}; }
  FLIP_INLINE Vector high_nibbles() const {
    return {_mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F))};
  }
  FLIP_INLINE Vector lookup(Vector i) const { return {_mm512_shuffle_epi8(v, i.v)}; }
  // 0 to 15 become 0x70 to 0x7F, whose low four bits name the byte; the rest get the high bit.
  FLIP_INLINE static Vector lookup_index(Vector i) {
    return {_mm512_adds_epu8(i.v, _mm512_set1_epi8(0x70))};
  }
  // One permute across the lanes (VBMI).
  FLIP_INLINE Vector reversed() const {
    return {_mm512_maskz_permutexvar_epi8(~std::uint64_t{0},
                                          _mm512_sub_epi8(_mm512_set1_epi8(63), iota()), v)};
  }
  // The index is a's own place plus d, 0 to 127 over a followed by a vector whose first lane
  // is c's and whose last lane is b's: the places before a wrap round to 125 to 127 (VBMI).
  FLIP_INLINE static Vector permute_near(Vector b, Vector a, Vector c, Vector d) {
    const __m512i ends = _mm512_mask_blend_epi64(0xC0, c.v, b.v);
    return {_mm512_permutex2var_epi8(a.v, _mm512_add_epi8(iota(), d.v), ends)};
  }
  FLIP_INLINE std::uint64_t bits() const { return _mm512_movepi8_mask(v); }
  FLIP_INLINE bool is_ascii() const { return _mm512_movepi8_mask(v) == 0; }
  FLIP_INLINE bool is_zero() const { return _mm512_test_epi64_mask(v, v) == 0; }
  // The last lane of `before` and the first three of `a`: the lane before each lane of `a`.
  FLIP_INLINE static Vector lane_before(Vector before, Vector a) {
    return {_mm512_maskz_alignr_epi64(0xFF, a.v, before.v, 6)};
  }
  FLIP_INLINE static Vector lane_after(Vector a, Vector after) {
    return {_mm512_maskz_alignr_epi64(0xFF, after.v, a.v, 2)};
  }
  template <int N>
  FLIP_INLINE static Vector join(Vector lo, Vector hi) {
    return {_mm512_alignr_epi8(hi.v, lo.v, N)};
  }
};

}  // namespace flip::kernels::avx512
