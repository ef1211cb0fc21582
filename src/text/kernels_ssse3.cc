// SPDX-License-Identifier: MIT
// The SSSE3 tier: 16-byte vectors with byte shuffles, for x86-64 processors without AVX2.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "text/kernels_x86.h"
#include "text/reverse_lines_loop.h"
#include "text/utf8_lookup_tables.h"

namespace flip::kernels::x86 {
namespace {

#define FLIP_SSSE3 [[gnu::target("ssse3"), gnu::always_inline]] inline

FLIP_SSSE3 __m128i load16(const char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
FLIP_SSSE3 void store16(char* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
FLIP_SSSE3 bool is_ascii16(__m128i v) {
  return _mm_movemask_epi8(v) == 0;
}

FLIP_SSSE3 __m128i reverse16(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

[[gnu::target("ssse3")]] void swap_reversed_ssse3(char* front, char* back, std::size_t size) {
  std::size_t i = 0;
  for (; size - i >= 32; i += 32) {
    char* const b = back + size - i - 32;
    const __m128i f0 = load16(front + i), f1 = load16(front + i + 16);
    const __m128i b0 = load16(b), b1 = load16(b + 16);
    store16(front + i, reverse16(b1));
    store16(front + i + 16, reverse16(b0));
    store16(b, reverse16(f1));
    store16(b + 16, reverse16(f0));
  }
  portable::swap_reversed(front + i, back, size - i);
}

// Reverses a line of 16 * N to 32 * N bytes from `src` to `dst`: its first and last N blocks
// are read before anything is written, so the two may overlap, and the blocks written from
// both ends overlap in the middle with the same bytes.
template <int N>
FLIP_SSSE3 void move_reversed_ends(char* dst, const char* src, std::size_t size) {
  __m128i front[N], back[N];
  for (int i = 0; i < N; ++i) {
    front[i] = load16(src + 16 * i);
    back[i] = load16(src + size - 16 * (i + 1));
  }
  for (int i = 0; i < N; ++i) {
    store16(dst + 16 * i, reverse16(back[i]));
    store16(dst + size - 16 * (i + 1), reverse16(front[i]));
  }
}

// Lines up to 128 bytes, the common case, go through registers.
[[gnu::target("ssse3")]] void move_reversed_ssse3(char* dst, const char* src, std::size_t size) {
  if (size > 128) {
    if (dst != src) std::memmove(dst, src, size);
    swap_reversed_ssse3(dst, dst + (size + 1) / 2, size / 2);
  } else if (size > 64) {
    move_reversed_ends<4>(dst, src, size);
  } else if (size > 32) {
    move_reversed_ends<2>(dst, src, size);
  } else if (size > 16) {
    move_reversed_ends<1>(dst, src, size);
  } else {
    portable::move_reversed(dst, src, size);
  }
}

FLIP_SSSE3 __m128i continuations(__m128i v) {
  return _mm_cmplt_epi8(v, _mm_set1_epi8(-64));  // 0x80..0xBF as signed bytes
}

// Byte-reversed text, 16 bytes at a time, with the bytes before and after it as they were
// before restoring. Output byte k is the byte at k + ahead(k) - behind(k), where ahead counts
// the continuation bytes from k up to the lead byte that ends its group and behind counts those
// just before k: that mirrors every group in place. Both look at most three bytes away, so
// the source is in the block or in one of its neighbours.
struct Blocks {
  __m128i before, bytes, after;
  __m128i cont_before, cont, cont_after;  // -1 where the byte is a continuation byte
};

FLIP_SSSE3 __m128i restored(const Blocks& b) {
  // The masks are 0 or -1 per byte, so subtracting them counts.
  const __m128i next1 = _mm_and_si128(b.cont, _mm_alignr_epi8(b.cont_after, b.cont, 1));
  const __m128i next2 = _mm_and_si128(next1, _mm_alignr_epi8(b.cont_after, b.cont, 2));
  const __m128i prev1 = _mm_alignr_epi8(b.cont, b.cont_before, 15);
  const __m128i prev2 = _mm_and_si128(prev1, _mm_alignr_epi8(b.cont, b.cont_before, 14));
  const __m128i prev3 = _mm_and_si128(prev2, _mm_alignr_epi8(b.cont, b.cont_before, 13));
  // from = k + ahead - behind = k - (cont + next1 + next2) + (prev1 + prev2 + prev3)
  const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i ahead = _mm_add_epi8(_mm_add_epi8(b.cont, next1), next2);
  const __m128i behind = _mm_add_epi8(_mm_add_epi8(prev1, prev2), prev3);
  const __m128i from = _mm_add_epi8(_mm_sub_epi8(iota, ahead), behind);
  // Indices with the high bit set give zero, so each block answers for its own range only.
  const __m128i fifteen = _mm_set1_epi8(15);
  const __m128i in_before = _mm_add_epi8(from, _mm_set1_epi8(16));
  const __m128i in_bytes = _mm_or_si128(from, _mm_cmpgt_epi8(from, fifteen));
  const __m128i in_after = _mm_sub_epi8(from, _mm_set1_epi8(16));
  return _mm_or_si128(
      _mm_or_si128(
          _mm_shuffle_epi8(b.bytes, in_bytes),
          _mm_shuffle_epi8(b.before, _mm_or_si128(in_before, _mm_cmpgt_epi8(in_before, fifteen)))),
      _mm_shuffle_epi8(b.after, in_after));
}

// Moves the window on by one block.
FLIP_SSSE3 void advance(Blocks& b, __m128i next) {
  b.before = b.bytes;
  b.cont_before = b.cont;
  b.bytes = b.after;
  b.cont = b.cont_after;
  b.after = next;
  b.cont_after = continuations(next);
}

[[gnu::target("ssse3")]] void restore_groups_ssse3(char* bytes, std::size_t size) {
  // The blocks around are read before the block is written. The range holds whole groups, so
  // the zero bytes before and after it in the padded tail change nothing.
  if (size == 0) return;
  const __m128i zero = _mm_setzero_si128();
  Blocks b{zero, zero, zero, zero, zero, zero};
  std::size_t p = 0;
  if (size >= 16) advance(b, load16(bytes));
  // 64 bytes at a time, left as they are when they are ASCII and no group reaches into them
  // from before; a branch per block would be mispredicted on text that mixes the two.
  for (; size >= 80 && p <= size - 80; p += 64) {
    const __m128i n1 = load16(bytes + p + 16), n2 = load16(bytes + p + 32);
    const __m128i n3 = load16(bytes + p + 48), n4 = load16(bytes + p + 64);
    // Here b.after is the block at p and b.cont that of the block before.
    const __m128i last_before = _mm_srli_si128(b.cont, 15);
    if (is_ascii16(_mm_or_si128(_mm_or_si128(b.after, n1), _mm_or_si128(n2, n3))) &&
        is_ascii16(last_before)) {
      advance(b, n1);
      advance(b, n2);
      advance(b, n3);
      advance(b, n4);
      continue;
    }
    advance(b, n1);
    store16(bytes + p, restored(b));
    advance(b, n2);
    store16(bytes + p + 16, restored(b));
    advance(b, n3);
    store16(bytes + p + 32, restored(b));
    advance(b, n4);
    store16(bytes + p + 48, restored(b));
  }
  for (; size >= 32 && p <= size - 32; p += 16) {
    advance(b, load16(bytes + p + 16));
    store16(bytes + p, restored(b));
  }
  // The last 16 to 31 bytes, or all of a shorter range, through a padded copy.
  char tail[64] = {};
  const std::size_t rest = size - p;
  std::memcpy(tail, bytes + p, rest);
  if (size < 16) advance(b, load16(tail));
  for (std::size_t q = 0; q < rest; q += 16) {
    advance(b, load16(tail + q + 16));
    store16(tail + q, restored(b));
  }
  std::memcpy(bytes + p, tail, rest);
}

// UTF-8 validation by table lookups (utf8_lookup_tables.h), 16 bytes at a time.
struct Utf8Check {
  __m128i error;
  __m128i previous;    // the block before, for the bytes that precede this one
  __m128i incomplete;  // nonzero where the block before ends inside a group
};

FLIP_SSSE3 __m128i table(const std::uint8_t (&t)[16]) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
}

FLIP_SSSE3 void check_block(Utf8Check& s, __m128i input) {
  if (is_ascii16(input)) {
    s.error = _mm_or_si128(s.error, s.incomplete);
  } else {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i prev1 = _mm_alignr_epi8(input, s.previous, 15);
    const __m128i byte_1_high =
        _mm_shuffle_epi8(table(kByte1High), _mm_and_si128(_mm_srli_epi16(prev1, 4), nibble));
    const __m128i byte_1_low = _mm_shuffle_epi8(table(kByte1Low), _mm_and_si128(prev1, nibble));
    const __m128i byte_2_high =
        _mm_shuffle_epi8(table(kByte2High), _mm_and_si128(_mm_srli_epi16(input, 4), nibble));
    const __m128i special = _mm_and_si128(_mm_and_si128(byte_1_high, byte_1_low), byte_2_high);
    // The byte two places back leads a group of three or four, or the one three places back
    // leads a group of four: then this byte must be a continuation byte following another.
    const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(input, s.previous, 14),
                                        _mm_set1_epi8(static_cast<char>(0xE0 - 0x80)));
    const __m128i fourth = _mm_subs_epu8(_mm_alignr_epi8(input, s.previous, 13),
                                         _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must_follow =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    s.error = _mm_or_si128(s.error, _mm_xor_si128(must_follow, special));
    // The last three bytes: a lead byte that needs more bytes than the block has left.
    const __m128i open_limit =
        _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xEF),
                      static_cast<char>(0xDF), static_cast<char>(0xBF));
    s.incomplete = _mm_subs_epu8(input, open_limit);
  }
  s.previous = input;
}

[[gnu::target("ssse3")]] bool validate_ssse3(const char* bytes, std::size_t size) {
  Utf8Check s{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    const __m128i a = load16(bytes + i), b = load16(bytes + i + 16);
    const __m128i c = load16(bytes + i + 32), d = load16(bytes + i + 48);
    if (is_ascii16(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) {
      s.error = _mm_or_si128(s.error, s.incomplete);
      s.previous = d;
    } else {
      check_block(s, a);
      check_block(s, b);
      check_block(s, c);
      check_block(s, d);
    }
  }
  for (; size - i >= 16; i += 16) check_block(s, load16(bytes + i));
  // The rest padded with zero bytes: a group cut off by the end is followed by an ASCII byte
  // there, which the tables report.
  char last[16] = {};
  std::memcpy(last, bytes + i, size - i);
  check_block(s, load16(last));
  s.error = _mm_or_si128(s.error, s.incomplete);
  return _mm_movemask_epi8(_mm_cmpeq_epi8(s.error, _mm_setzero_si128())) == 0xFFFF;
}

std::uint64_t line_feeds_sse2(const char* block) {
  const __m128i lf = _mm_set1_epi8('\n');
  std::uint64_t found = 0;
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
    const auto bits =
        static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))));
    found |= bits << (16 * i);
  }
  return found;
}

[[gnu::target("ssse3"), gnu::flatten]] std::size_t reverse_lines_ssse3(char* text,
                                                                       std::size_t size) {
  return reverse_lines_loop<line_feeds_sse2, move_reversed_ssse3, restore_groups_ssse3>(text, size);
}

}  // namespace

const Kernels kSsse3{validate_ssse3, swap_reversed_ssse3, restore_groups_ssse3,
                     reverse_lines_ssse3};

}  // namespace flip::kernels::x86
