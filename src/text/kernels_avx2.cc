// The AVX2 tier: 32-byte vectors, for x86-64 processors that have AVX2 (kernels_x86.cc looks).

#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/kernels_x86.h"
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
FLIP_AVX2 bool is_ascii16(__m128i v) {
  return _mm_movemask_epi8(v) == 0;
}

FLIP_AVX2 __m256i reverse32(__m256i v) {
  const __m256i in_lanes =
      _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                       15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, in_lanes), 0x4E);
}

// Restores the groups of 16 bytes of byte-reversed text that start at a group boundary. Each
// output byte k takes the byte at k + ahead(k) - behind(k), where ahead counts the
// continuation bytes from k up to the lead byte that ends its group and behind counts those
// just before k: that mirrors every group in place. Continuation bytes at the end whose lead
// byte lies past the block stay as they are; `whole` receives how many bytes precede them.
FLIP_AVX2 __m128i restore16(__m128i v, std::size_t& whole) {
  const __m128i iota = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i zero = _mm_setzero_si128();
  const __m128i cont = _mm_cmplt_epi8(v, _mm_set1_epi8(-64));  // 0x80..0xBF as signed bytes
  // The masks are 0 or -1 per byte, so subtracting them counts.
  const __m128i a1 = _mm_and_si128(cont, _mm_srli_si128(cont, 1));
  const __m128i a2 = _mm_and_si128(a1, _mm_srli_si128(cont, 2));
  const __m128i ahead = _mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(zero, cont), a1), a2);
  const __m128i b1 = _mm_slli_si128(cont, 1);
  const __m128i b2 = _mm_and_si128(b1, _mm_slli_si128(cont, 2));
  const __m128i b3 = _mm_and_si128(b2, _mm_slli_si128(cont, 3));
  const __m128i behind = _mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(zero, b1), b2), b3);
  const __m128i lead_at = _mm_add_epi8(iota, ahead);
  const __m128i open = _mm_cmpeq_epi8(lead_at, _mm_set1_epi8(16));
  const __m128i from = _mm_blendv_epi8(_mm_sub_epi8(lead_at, behind), iota, open);
  const unsigned open_mask = static_cast<unsigned>(_mm_movemask_epi8(open));
  whole = open_mask == 0 ? 16 : static_cast<std::size_t>(std::countr_zero(open_mask));
  return _mm_shuffle_epi8(v, from);
}

// The fixed-stride form of restoring, for long ranges. Output byte k of byte-reversed text t
// is t[k + ahead(k) - behind(k)] as in restore16, and both counts look at most three bytes
// away, so 32 output bytes at p follow from two windows: a = t[p-4, p+28) and
// b = t[p+4, p+36). Each 16-byte lane of a window yields its middle eight bytes (lane positions
// 4 to 11, whose neighbourhood lies inside the lane): a gives p+0..8 and p+16..24, b gives
// p+8..16 and p+24..32. No block waits for the one before it.
FLIP_AVX2 __m256i mirrored_lanes(__m256i w) {
  const __m256i iota = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1,
                                        2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i cont = _mm256_cmpgt_epi8(_mm256_set1_epi8(-64), w);
  const __m256i a1 = _mm256_and_si256(cont, _mm256_srli_si256(cont, 1));
  const __m256i a2 = _mm256_and_si256(a1, _mm256_srli_si256(cont, 2));
  const __m256i ahead = _mm256_sub_epi8(_mm256_sub_epi8(_mm256_sub_epi8(zero, cont), a1), a2);
  const __m256i b1 = _mm256_slli_si256(cont, 1);
  const __m256i b2 = _mm256_and_si256(b1, _mm256_slli_si256(cont, 2));
  const __m256i b3 = _mm256_and_si256(b2, _mm256_slli_si256(cont, 3));
  const __m256i behind = _mm256_sub_epi8(_mm256_sub_epi8(_mm256_sub_epi8(zero, b1), b2), b3);
  const __m256i from = _mm256_sub_epi8(_mm256_add_epi8(iota, ahead), behind);
  return _mm256_srli_si256(_mm256_shuffle_epi8(w, from), 4);
}

FLIP_AVX2 __m256i restore32(__m256i a, __m256i b) {
  return _mm256_unpacklo_epi64(mirrored_lanes(a), mirrored_lanes(b));
}

// Ranges shorter than this are restored 16 bytes at a time from group boundaries.
constexpr std::size_t kFixedStrideMinimum = 96;

// A copy of the first or the last bytes of a range, padded with zero bytes (which are no
// continuation bytes), so that the windows of restore32 may reach past the range's ends.
struct PaddedWindow {
  alignas(32) char bytes[112] = {};
};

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

// Reverses a line of 32 * N to 64 * N bytes from `src` to `dst`: its first and last N blocks
// are read before anything is written, so the two may overlap, and the blocks written from
// both ends overlap in the middle with the same bytes.
template <int N>
FLIP_AVX2 void move_reversed_ends(char* dst, const char* src, std::size_t size) {
  __m256i front[N], back[N];
  for (int i = 0; i < N; ++i) {
    front[i] = load32(src + 32 * i);
    back[i] = load32(src + size - 32 * (i + 1));
  }
  for (int i = 0; i < N; ++i) {
    store32(dst + 32 * i, reverse32(back[i]));
    store32(dst + size - 32 * (i + 1), reverse32(front[i]));
  }
}

FLIP_AVX2 __m128i reverse16(__m128i v) {
  return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

// Lines up to 256 bytes, which is nearly every line of text, go through registers.
[[gnu::target("avx2")]] void move_reversed_avx2(char* dst, const char* src, std::size_t size) {
  if (size > 256) {
    if (dst != src) std::memmove(dst, src, size);
    swap_reversed_avx2(dst, dst + (size + 1) / 2, size / 2);
  } else if (size > 128) {
    move_reversed_ends<4>(dst, src, size);
  } else if (size > 64) {
    move_reversed_ends<2>(dst, src, size);
  } else if (size > 32) {
    move_reversed_ends<1>(dst, src, size);
  } else if (size > 16) {
    const __m128i front = load16(src), back = load16(src + size - 16);
    store16(dst, reverse16(back));
    store16(dst + size - 16, reverse16(front));
  } else {
    portable::move_reversed(dst, src, size);
  }
}

[[gnu::target("avx2")]] void restore_groups_avx2(char* bytes, std::size_t size) {
  if (size < kFixedStrideMinimum) {
    std::size_t i = 0;
    while (size - i >= 16) {
      const __m128i v = load16(bytes + i);
      std::size_t whole = 16;
      if (!is_ascii16(v)) store16(bytes + i, restore16(v, whole));
      i += whole;
    }
    portable::restore_groups(bytes + i, size - i);
    return;
  }
  // Each block is stored only after the windows of the next one are loaded, since those
  // windows reach four bytes back into it and must see the bytes before restoring. The range
  // holds whole groups, so the zero bytes before and after it in the padded copies change
  // nothing.
  PaddedWindow head;
  std::memcpy(head.bytes + 4, bytes, 36);
  __m256i pending = restore32(load32(head.bytes), load32(head.bytes + 8));
  bool pending_changes = true;
  std::size_t pending_at = 0;
  std::size_t p = 32;
  for (; size - p >= 36; p += 32) {
    const __m256i a = load32(bytes + p - 4);
    const __m256i b = load32(bytes + p + 4);
    if (pending_changes) store32(bytes + pending_at, pending);
    pending_changes = !is_ascii32(_mm256_or_si256(a, b));
    if (pending_changes) {
      pending = restore32(a, b);
      pending_at = p;
    }
  }
  PaddedWindow tail;
  std::memcpy(tail.bytes, bytes + p - 4, size - p + 4);
  const __m256i last0 = restore32(load32(tail.bytes), load32(tail.bytes + 8));
  const __m256i last1 = restore32(load32(tail.bytes + 32), load32(tail.bytes + 40));
  if (pending_changes) store32(bytes + pending_at, pending);
  alignas(32) char out[64];
  store32(out, last0);
  store32(out + 32, last1);
  std::memcpy(bytes + p, out, size - p);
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

}  // namespace

const Kernels kAvx2{validate_avx2, swap_reversed_avx2, restore_groups_avx2, line_feeds_avx2,
                    move_reversed_avx2};

}  // namespace flip::kernels::x86
