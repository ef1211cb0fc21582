// SPDX-License-Identifier: MIT
#pragma once

// The NEON tier's vector: 16 bytes, one lane, with the operations kernels_generic.h lists.
// NEON is part of every AArch64 processor, so kernels_neon.cc needs no target region.

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "text/kernel_tiers.h"

namespace flip::kernels::neon {

struct Vector {
  static constexpr std::size_t kSize = 16;
  uint8x16_t v;

  FLIP_INLINE static Vector load(const char* p) {
    return {vld1q_u8(reinterpret_cast<const std::uint8_t*>(p))};
  }
  FLIP_INLINE void store(char* p) const { vst1q_u8(reinterpret_cast<std::uint8_t*>(p), v); }
  FLIP_INLINE static Vector splat(std::uint8_t b) { return {vdupq_n_u8(b)}; }
  FLIP_INLINE static Vector lanes(const std::uint8_t (&t)[16]) { return {vld1q_u8(t)}; }
  FLIP_INLINE friend Vector operator|(Vector a, Vector b) { return {vorrq_u8(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator&(Vector a, Vector b) { return {vandq_u8(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator^(Vector a, Vector b) { return {veorq_u8(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator+(Vector a, Vector b) { return {vaddq_u8(a.v, b.v)}; }
  FLIP_INLINE friend Vector operator-(Vector a, Vector b) { return {vsubq_u8(a.v, b.v)}; }
  FLIP_INLINE static Vector greater(Vector a, Vector b) {
    return {vcgtq_s8(vreinterpretq_s8_u8(a.v), vreinterpretq_s8_u8(b.v))};
  }
  FLIP_INLINE static Vector equal(Vector a, Vector b) { return {vceqq_u8(a.v, b.v)}; }
  FLIP_INLINE Vector saturating_sub(Vector b) const { return {vqsubq_u8(v, b.v)}; }
  FLIP_INLINE Vector high_nibbles() const { return {vshrq_n_u8(v, 4)}; }
  // Indices of 16 and above give 0, which covers those with the high bit set.
  FLIP_INLINE Vector lookup(Vector i) const { return {vqtbl1q_u8(v, i.v)}; }
  // The 48 bytes as one table, indexed from 16 bytes before the lane: one instruction.
  FLIP_INLINE static Vector lookup_around(Vector before, Vector a, Vector after, Vector i) {
    const uint8x16x3_t around = {{before.v, a.v, after.v}};
    return {vqtbl3q_u8(around, vaddq_u8(i.v, vdupq_n_u8(16)))};
  }
  FLIP_INLINE Vector reversed() const {
    const uint8x16_t in_halves = vrev64q_u8(v);
    return {vextq_u8(in_halves, in_halves, 8)};
  }
  // Each byte of the mask keeps its own bit; adding the bytes of each half gathers them.
  FLIP_INLINE std::uint32_t bits() const {
    constexpr std::uint8_t kBit[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t own = vandq_u8(v, vld1q_u8(kBit));
    return vaddv_u8(vget_low_u8(own)) | (std::uint32_t{vaddv_u8(vget_high_u8(own))} << 8);
  }
  // The two halves as 64-bit words: two moves to general registers, cheaper than a reduction
  // across the vector.
  FLIP_INLINE std::uint64_t either_half() const {
    const uint64x2_t halves = vreinterpretq_u64_u8(v);
    return vgetq_lane_u64(halves, 0) | vgetq_lane_u64(halves, 1);
  }
  FLIP_INLINE bool is_ascii() const { return (either_half() & 0x8080808080808080u) == 0; }
  FLIP_INLINE bool is_zero() const { return either_half() == 0; }
  FLIP_INLINE static Vector lane_before(Vector before, Vector) { return before; }
  FLIP_INLINE static Vector lane_after(Vector, Vector after) { return after; }
  template <int N>
  FLIP_INLINE static Vector join(Vector lo, Vector hi) {
    return {vextq_u8(lo.v, hi.v, N)};
  }
};

}  // namespace flip::kernels::neon
