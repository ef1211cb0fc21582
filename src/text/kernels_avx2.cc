// SPDX-License-Identifier: MIT
// The AVX2 tier: 32-byte vectors, for x86-64 processors that have AVX2 (kernels_x86.cc looks).

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/kernels_x86.h"
#include "text/reverse_lines_loop.h"
#include "text/utf8_lookup_tables.h"

namespace flip::kernels::x86 {
namespace {

#define FLIP_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

FLIP_AVX2 __m256i load32(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
FLIP_AVX2 void store32(char* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
FLIP_AVX2 bool is_ascii32(__m256i v) {
  return _mm256_movemask_epi8(v) == 0;
}
FLIP_AVX2 __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
FLIP_AVX2 void store16(char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Reverses the bytes of each 16-byte half.
FLIP_AVX2 __m256i reverse_halves(__m256i v) {
  const __m256i in_halves =
      _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                       15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_shuffle_epi8(v, in_halves);
}

FLIP_AVX2 __m256i reverse32(__m256i v) {
  return _mm256_permute4x64_epi64(reverse_halves(v), 0x4E);
}

[[gnu::target("avx2")]] void swap_reversed_avx2(char* front, char* back, std::size_t size) {
  std::size_t i = 0;
  for (; size - i >= 32; i += 32) {
    char* const b = back + size - i - 32;
    const __m256i f = load32(front + i);
    store32(front + i, reverse32(load32(b)));
    store32(b, reverse32(f));
  }
  portable::swap_reversed(front + i, back, size - i);
}

// 32 bytes in reverse order: the halves are loaded swapped, so that one shuffle within each
// half completes it.
FLIP_AVX2 __m256i load_reversed32(const char* p) {
  return reverse_halves(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p),
                                            reinterpret_cast<const __m128i*>(p + 16)));
}

// Reverses a line of 32 to 32 * N bytes from `src` to `dst`. The N blocks at offsets 0, 32, ...
// (the last ones moved back to end at the line's end) are all read before anything is
// written, so that the two may overlap; a block at offset o goes to size - 32 - o, and blocks
// that overlap write the same bytes. Without a branch on the length, lines of every length up
// to 32 * N take the same path.
template <int N>
FLIP_AVX2 void move_reversed_blocks(char* dst, const char* src, std::size_t size) {
  __m256i v[N];
  for (int i = 0; i < N; ++i) {
    v[i] = load_reversed32(src + std::min<std::size_t>(32 * i, size - 32));
  }
  for (int i = 0; i < N; ++i) {
    store32(dst + size - 32 - std::min<std::size_t>(32 * i, size - 32), v[i]);
  }
}

FLIP_AVX2 __m128i reverse16(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

// Lines up to 256 bytes, which is nearly every line of text, go through registers.
[[gnu::target("avx2")]] void move_reversed_avx2(char* dst, const char* src, std::size_t size) {
  if (size >= 32) {
    if (size <= 128) {
      move_reversed_blocks<4>(dst, src, size);
    } else if (size <= 256) {
      move_reversed_blocks<8>(dst, src, size);
    } else {
      if (dst != src) std::memmove(dst, src, size);
      swap_reversed_avx2(dst, dst + (size + 1) / 2, size / 2);
    }
  } else if (size > 16) {
    const __m128i front = load16(src), back = load16(src + size - 16);
    store16(dst, reverse16(back));
    store16(dst + size - 16, reverse16(front));
  } else {
    portable::move_reversed(dst, src, size);
  }
}

FLIP_AVX2 __m256i continuations(__m256i v) {
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), v);  // 0x80..0xBF as signed bytes
}

// Byte-reversed text, 32 bytes at a time, with the bytes before and after it as they were
// before restoring. Output byte k is the byte at k + ahead(k) - behind(k), where ahead counts
// the continuation bytes from k up to the lead byte that ends its group and behind counts those
// just before k: that mirrors every group in place. Both look at most three bytes away, so
// the source of each half's bytes is in that half or in the 16 bytes on either side of it.
struct Blocks {
  __m256i before, bytes, after;
  __m256i cont_before, cont, cont_after;  // -1 where the byte is a continuation byte
};

FLIP_AVX2 __m256i restored(const Blocks& b) {
  // The 16 bytes before each half and after each half, lined up with the halves.
  const __m256i halves_before = _mm256_permute2x128_si256(b.before, b.bytes, 0x21);
  const __m256i halves_after = _mm256_permute2x128_si256(b.bytes, b.after, 0x21);
  const __m256i cont_halves_before = _mm256_permute2x128_si256(b.cont_before, b.cont, 0x21);
  const __m256i cont_halves_after = _mm256_permute2x128_si256(b.cont, b.cont_after, 0x21);
  // The masks are 0 or -1 per byte, so adding them counts down.
  const __m256i next1 = _mm256_and_si256(b.cont, _mm256_alignr_epi8(cont_halves_after, b.cont, 1));
  const __m256i next2 = _mm256_and_si256(next1, _mm256_alignr_epi8(cont_halves_after, b.cont, 2));
  const __m256i prev1 = _mm256_alignr_epi8(b.cont, cont_halves_before, 15);
  const __m256i prev2 = _mm256_and_si256(prev1, _mm256_alignr_epi8(b.cont, cont_halves_before, 14));
  const __m256i prev3 = _mm256_and_si256(prev2, _mm256_alignr_epi8(b.cont, cont_halves_before, 13));
  const __m256i iota = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1,
                                        2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i ahead = _mm256_add_epi8(_mm256_add_epi8(b.cont, next1), next2);
  const __m256i behind = _mm256_add_epi8(_mm256_add_epi8(prev1, prev2), prev3);
  const __m256i from = _mm256_add_epi8(_mm256_sub_epi8(iota, ahead), behind);  // -3 to 18
  // Indices with the high bit set give zero, so each source answers for its own range only.
  const __m256i fifteen = _mm256_set1_epi8(15);
  const __m256i in_before = _mm256_add_epi8(from, _mm256_set1_epi8(16));
  const __m256i in_bytes = _mm256_or_si256(from, _mm256_cmpgt_epi8(from, fifteen));
  const __m256i in_after = _mm256_sub_epi8(from, _mm256_set1_epi8(16));
  return _mm256_or_si256(
      _mm256_or_si256(
          _mm256_shuffle_epi8(b.bytes, in_bytes),
          _mm256_shuffle_epi8(halves_before,
                              _mm256_or_si256(in_before, _mm256_cmpgt_epi8(in_before, fifteen)))),
      _mm256_shuffle_epi8(halves_after, in_after));
}

// Moves the window on by one block.
FLIP_AVX2 void advance(Blocks& b, __m256i next) {
  b.before = b.bytes;
  b.cont_before = b.cont;
  b.bytes = b.after;
  b.cont = b.cont_after;
  b.after = next;
  b.cont_after = continuations(next);
}

[[gnu::target("avx2")]] void restore_groups_avx2(char* bytes, std::size_t size) {
  // The blocks around are read before the block is written. The range holds whole groups, so
  // the zero bytes before and after it in the padded tail change nothing.
  if (size == 0) return;
  const __m256i zero = _mm256_setzero_si256();
  Blocks b{zero, zero, zero, zero, zero, zero};
  std::size_t p = 0;
  if (size >= 32) advance(b, load32(bytes));
  // 128 bytes at a time, left as they are when they are ASCII and no group reaches into them
  // from before; a branch per block would be mispredicted on text that mixes the two.
  for (; size >= 160 && p <= size - 160; p += 128) {
    const __m256i n1 = load32(bytes + p + 32), n2 = load32(bytes + p + 64);
    const __m256i n3 = load32(bytes + p + 96), n4 = load32(bytes + p + 128);
    // Here b.after is the block at p and b.cont that of the block before.
    const bool unchanged =
        is_ascii32(_mm256_or_si256(_mm256_or_si256(b.after, n1), _mm256_or_si256(n2, n3))) &&
        (_mm256_movemask_epi8(b.cont) & (1u << 31)) == 0;
    advance(b, n1);
    if (!unchanged) store32(bytes + p, restored(b));
    advance(b, n2);
    if (!unchanged) store32(bytes + p + 32, restored(b));
    advance(b, n3);
    if (!unchanged) store32(bytes + p + 64, restored(b));
    advance(b, n4);
    if (!unchanged) store32(bytes + p + 96, restored(b));
  }
  for (; size >= 64 && p <= size - 64; p += 32) {
    advance(b, load32(bytes + p + 32));
    store32(bytes + p, restored(b));
  }
  // The last 32 to 63 bytes, or all of a shorter range, through a padded copy.
  alignas(32) char tail[128] = {};
  const std::size_t rest = size - p;
  std::memcpy(tail, bytes + p, rest);
  if (size < 32) advance(b, load32(tail));
  for (std::size_t q = 0; q < rest; q += 32) {
    advance(b, load32(tail + q + 32));
    store32(tail + q, restored(b));
  }
  std::memcpy(bytes + p, tail, rest);
}

// UTF-8 validation by table lookups (utf8_lookup_tables.h), 32 bytes at a time.
struct Utf8Check {
  __m256i error;
  __m256i previous;    // the block before, for the bytes that precede this one
  __m256i incomplete;  // nonzero where the block before ends inside a group
};

template <int N>
FLIP_AVX2 __m256i bytes_before(__m256i input, __m256i previous) {
  return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

FLIP_AVX2 __m256i table(const std::uint8_t (&t)[16]) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

FLIP_AVX2 void check_block(Utf8Check& s, __m256i input) {
  if (is_ascii32(input)) {
    s.error = _mm256_or_si256(s.error, s.incomplete);
  } else {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i prev1 = bytes_before<1>(input, s.previous);
    const __m256i byte_1_high = _mm256_shuffle_epi8(
        table(kByte1High), _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble));
    const __m256i byte_1_low =
        _mm256_shuffle_epi8(table(kByte1Low), _mm256_and_si256(prev1, nibble));
    const __m256i byte_2_high = _mm256_shuffle_epi8(
        table(kByte2High), _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble));
    const __m256i special =
        _mm256_and_si256(_mm256_and_si256(byte_1_high, byte_1_low), byte_2_high);
    // The byte two places back leads a group of three or four, or the one three places back
    // leads a group of four: then this byte must be a continuation byte following another.
    const __m256i third = _mm256_subs_epu8(bytes_before<2>(input, s.previous),
                                           _mm256_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m256i fourth = _mm256_subs_epu8(bytes_before<3>(input, s.previous),
                                            _mm256_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m256i must_follow =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    s.error = _mm256_or_si256(s.error, _mm256_xor_si256(must_follow, special));
    // The last three bytes: a lead byte that needs more bytes than the block has left.
    const __m256i open_limit =
        _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                         static_cast<char>(0xDF), static_cast<char>(0xBF));
    s.incomplete = _mm256_subs_epu8(input, open_limit);
  }
  s.previous = input;
}

[[gnu::target("avx2")]] bool validate_avx2(const char* bytes, std::size_t size) {
  Utf8Check s{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    const __m256i a = load32(bytes + i);
    const __m256i b = load32(bytes + i + 32);
    if (is_ascii32(_mm256_or_si256(a, b))) {
      s.error = _mm256_or_si256(s.error, s.incomplete);
      s.previous = b;
    } else {
      check_block(s, a);
      check_block(s, b);
    }
  }
  for (; size - i >= 32; i += 32) check_block(s, load32(bytes + i));
  // The rest padded with zero bytes: a group cut off by the end is followed by an ASCII byte
  // there, which the tables report.
  alignas(32) char last[32] = {};
  std::memcpy(last, bytes + i, size - i);
  check_block(s, load32(last));
  s.error = _mm256_or_si256(s.error, s.incomplete);
  return _mm256_testz_si256(s.error, s.error) != 0;
}

[[gnu::target("avx2")]] std::uint64_t line_feeds_avx2(const char* block) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const auto low =
      static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(block), lf)));
  const auto high =
      static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load32(block + 32), lf)));
  return (std::uint64_t{high} << 32) | low;
}

[[gnu::target("avx2"), gnu::flatten]] std::size_t reverse_lines_avx2(char* text, std::size_t size) {
  return reverse_lines_loop<line_feeds_avx2, move_reversed_avx2, restore_groups_avx2>(text, size);
}

}  // namespace

const Kernels kAvx2{validate_avx2, swap_reversed_avx2, restore_groups_avx2, reverse_lines_avx2};

}  // namespace flip::kernels::x86
