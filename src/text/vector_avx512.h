// SPDX-License-Identifier: MIT
#pragma once

// The AVX-512 tier's vector: 64 bytes in four lanes, with the operations kernels_generic.h
// lists. Compiled in the "avx512f,avx512bw" target region of kernels_avx512.cc. Where an
// operation has a form that takes a mask of the lanes to keep, that form is used with all of
// them kept: g++ 12 warns that the plain form's unused source is not initialised.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "text/kernel_tiers.h"

namespace flip::kernels::avx512 {

struct Vector {
  static constexpr std::size_t kSize = 64;
  __m512i v;

  FLIP_INLINE static Vector load(const char* p) { return {_mm512_loadu_si512(p)}; }
  FLIP_INLINE void store(char* p) const { _mm512_storeu_si512(p, v); }
  FLIP_INLINE static Vector splat(std::uint8_t b) {
    return {_mm512_set1_epi8(static_cast<char>(b))};
  }
  FLIP_INLINE static Vector lanes(const std::uint8_t (&t)[16]) {
    return {
        _mm512_maskz_broadcast_i32x4(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t)))};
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
  FLIP_INLINE Vector saturating_sub(Vector b) const { return {_mm512_subs_epu8(v, b.v)}; }
  FLIP_INLINE Vector high_nibbles() const {
    return {_mm512_and_si512(_mm512_srli_epi16(v, 4), _mm512_set1_epi8(0x0F))};
  }
  FLIP_INLINE Vector lookup(Vector i) const { return {_mm512_shuffle_epi8(v, i.v)}; }
  // 0 to 15 become 0x70 to 0x7F, whose low four bits name the byte; the rest get the high bit.
  FLIP_INLINE static Vector lookup_index(Vector i) {
    return {_mm512_adds_epu8(i.v, _mm512_set1_epi8(0x70))};
  }
  // Each lane's bytes reversed, then the lanes in reverse order.
  FLIP_INLINE Vector reversed() const {
    const __m512i in_lanes = _mm512_maskz_broadcast_i32x4(
        0xFFFF, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    return {_mm512_maskz_shuffle_i64x2(0xFF, _mm512_shuffle_epi8(v, in_lanes),
                                       _mm512_shuffle_epi8(v, in_lanes), 0x1B)};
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
