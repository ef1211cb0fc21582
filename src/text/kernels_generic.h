// SPDX-License-Identifier: MIT
#pragma once

// The vector kernels, written once over a tier's vector of bytes `V`. A tier's file includes
// this inside its target region (kernel_tiers.h), after its vector header, and takes
// `generic::kernels<V>`. Lines shorter than a vector move through 8-byte words, and the last
// few bytes of an exchange go to the portable one.
//
// A vector holds V::kSize bytes, a multiple of 16, in lanes of 16 bytes:
//
//   V::load(p), v.store(p)      V::kSize bytes at p, at any alignment
//   V::splat(b)                 b in every byte
//   V::lanes(table)             the 16 bytes of `table` in every lane
//   a | b, a & b, a ^ b, a + b, a - b    byte by byte, wrapping
//   V::greater(a, b)            -1 where a > b as signed bytes, 0 elsewhere
//   V::equal(a, b)              -1 where a == b, 0 elsewhere
//   a.saturating_sub(b)         a - b as unsigned bytes, 0 where b is larger
//   a.high_nibbles()            each byte shifted right by four
//   t.lookup(i)                 in each lane, the byte of t's lane that i names (0 to 15); 0
//                               where i has its high bit set
//   V::lookup_index(i)          an index that lookup takes to the byte i names where i is 0 to
//                               15, and to 0 where i is anything else
//   V::lookup_around(b, a, c, i)  optional: in each lane, byte i (-16 to 31) of the lane of b
//                               before it, a's lane and c's lane after it, in one lookup; a
//                               tier that has it needs no lookup_index
//   V::permute_near(b, a, c, d)  optional: byte k + d[k] (d from -16 to 16) of b, a and c laid
//                               end to end, a's byte k being byte k, across the whole vector in
//                               one permute; a tier that has it needs neither of the two above
//   a.reversed()                all V::kSize bytes in reverse order
//   m.bits()                    bit i set where byte i of the mask m is -1
//   V::equal_bits(a, b)         optional: V::equal(a, b).bits() in one step
//   a.is_ascii(), a.is_zero()   no byte has its high bit set; every byte is 0
//   V::lane_before(b, a)        for each lane of a, the 16 bytes before it, given the vector b
//                               before a; V::lane_after(a, c) likewise with the vector after
//   V::join<N>(lo, hi)          in each lane, bytes N to N + 15 of lo's lane followed by hi's
//   V::Half                     optional: a vector of V::kSize / 2 bytes with load, store and
//                               reversed, which moves the lines of up to 128 bytes

#include "text/kernel_tiers.h"

namespace flip::kernels::generic {

// The bytes N places before (after) each byte of `v`, given the vector before (after) it.
template <int N, typename V>
FLIP_INLINE V prev(V v, V before) {
  return V::template join<16 - N>(V::lane_before(before, v), v);
}
template <int N, typename V>
FLIP_INLINE V next(V v, V after) {
  return V::template join<N>(v, V::lane_after(v, after));
}

template <typename V>
FLIP_INLINE V continuations(V v) {
  return V::greater(V::splat(0xC0), v);  // 0x80..0xBF are the signed bytes below -64
}

constexpr std::uint8_t kIota[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// --- Reversing bytes --------------------------------------------------------------------------

template <typename V>
void swap_reversed(char* front, char* back, std::size_t size) {
  constexpr std::size_t S = V::kSize;
  std::size_t i = 0;
  for (; size - i >= 2 * S; i += 2 * S) {
    char* const b = back + size - i - 2 * S;
    const V f0 = V::load(front + i), f1 = V::load(front + i + S);
    const V b0 = V::load(b), b1 = V::load(b + S);
    b1.reversed().store(front + i);
    b0.reversed().store(front + i + S);
    f1.reversed().store(b);
    f0.reversed().store(b + S);
  }
  portable::swap_reversed(front + i, back, size - i);
}

// Reverses a line of V::kSize to N * V::kSize bytes from `src` to `dst`, for a vector or a Word
// `V`. The N blocks at offsets 0, S, 2S, ... (the last ones moved back to end at the line's end)
// are all read before anything is written, so that the two may overlap; a block at offset o goes to
// size - S - o, and blocks that overlap write the same bytes. Without a branch on the length, lines
// of every length up to N * S take the same path.
template <typename V, std::size_t N>
FLIP_INLINE void move_reversed_blocks(char* dst, const char* src, std::size_t size) {
  constexpr std::size_t S = V::kSize;
  V v[N];
  for (std::size_t i = 0; i < N; ++i) v[i] = V::load(src + std::min(S * i, size - S)).reversed();
  for (std::size_t i = 0; i < N; ++i) v[i].store(dst + size - S - std::min(S * i, size - S));
}

// Eight bytes, for the lines shorter than a vector. A template on the tier's vector like all
// the rest, so that each tier's copy is its own.
template <typename V>
struct Word {
  static constexpr std::size_t kSize = 8;
  std::uint64_t w;
  FLIP_INLINE static Word load(const char* p) {
    Word word;
    std::memcpy(&word.w, p, sizeof word.w);
    return word;
  }
  FLIP_INLINE void store(char* p) const { std::memcpy(p, &w, sizeof w); }
  FLIP_INLINE Word reversed() const { return {std::byteswap(w)}; }
};

// The vector that moves the lines of up to 128 bytes: the tier's half vector where it has one,
// so that most lines take one branch whatever their length.
template <typename V>
struct LineBlock {
  using type = V;
};
template <typename V>
requires requires {
  typename V::Half;
}
struct LineBlock<V> {
  using type = typename V::Half;
};

// Lines up to 256 bytes, which is nearly every line of text, go through registers.
template <typename V>
void move_reversed(char* dst, const char* src, std::size_t size) {
  using H = typename LineBlock<V>::type;
  constexpr std::size_t S = V::kSize, HS = H::kSize;
  if (size < 8) {
    move_reversed_short(dst, src, size);
  } else if (size < HS) {
    move_reversed_blocks<Word<V>, HS / 8>(dst, src, size);
  } else if (size <= 128) {
    move_reversed_blocks<H, 128 / HS>(dst, src, size);
  } else if (size <= 256) {
    move_reversed_blocks<V, 256 / S>(dst, src, size);
  } else {
    if (dst != src) std::memmove(dst, src, size);
    swap_reversed<V>(dst, dst + (size + 1) / 2, size / 2);
  }
}

// --- Restoring groups -------------------------------------------------------------------------

// Byte k of the result is byte k + delta[k] of `x`, where delta is -3 to 3: a negative place
// before the start of `x` is in the vector before it, a place past its end in the one after.
template <typename V>
FLIP_INLINE V take_near(V before, V x, V after, V delta) {
  if constexpr (requires { V::permute_near(before, x, after, delta); }) {
    return V::permute_near(before, x, after, delta);
  } else {
    // The source of each lane's bytes is in that lane or in the 16 bytes on either side of it.
    const V from = V::lanes(kIota) + delta;  // -3 to 18 within the lane
    const V lane_before = V::lane_before(before, x), lane_after = V::lane_after(x, after);
    if constexpr (requires { V::lookup_around(lane_before, x, lane_after, from); }) {
      return V::lookup_around(lane_before, x, lane_after, from);
    } else {
      // Each source answers for its own range only and gives zero elsewhere. From the lane
      // after, the index is 0 to 2 or has its high bit set.
      return x.lookup(V::lookup_index(from)) |
             lane_before.lookup(V::lookup_index(from + V::splat(16))) |
             lane_after.lookup(from - V::splat(16));
    }
  }
}

// Byte-reversed text, a vector at a time, with the vectors before and after it as they were
// before restoring. Output byte k is the byte at k + ahead(k) - behind(k), where ahead counts
// the continuation bytes from k up to the lead byte that ends its group and behind counts those
// just before k: that mirrors every group in place. Both look at most three bytes away.
template <typename V>
struct Blocks {
  V before, bytes, after;
  V cont_before, cont, cont_after;  // -1 where the byte is a continuation byte
};

template <typename V>
FLIP_INLINE V restored(const Blocks<V>& b) {
  // The masks are 0 or -1 per byte, so adding them counts down.
  const V next1 = b.cont & next<1>(b.cont, b.cont_after);
  const V next2 = next1 & next<2>(b.cont, b.cont_after);
  const V prev1 = prev<1>(b.cont, b.cont_before);
  const V prev2 = prev1 & prev<2>(b.cont, b.cont_before);
  const V prev3 = prev2 & prev<3>(b.cont, b.cont_before);
  const V ahead = b.cont + next1 + next2;
  const V behind = prev1 + prev2 + prev3;
  return take_near(b.before, b.bytes, b.after, behind - ahead);
}

// Moves the window on by one vector.
template <typename V>
FLIP_INLINE void advance(Blocks<V>& b, V next) {
  b.before = b.bytes;
  b.cont_before = b.cont;
  b.bytes = b.after;
  b.cont = b.cont_after;
  b.after = next;
  b.cont_after = continuations(next);
}

template <typename V>
void restore_groups(char* bytes, std::size_t size) {
  // The vectors around are read before the vector is written. The range holds whole groups,
  // so the zero bytes before and after it in the padded tail change nothing.
  constexpr std::size_t S = V::kSize;
  if (size == 0) return;
  const V zero = V::splat(0);
  Blocks<V> b{zero, zero, zero, zero, zero, zero};
  std::size_t p = 0;
  if (size >= S) advance(b, V::load(bytes));
  // Four vectors at a time, left as they are when they are ASCII: no group of valid text
  // reaches into ASCII bytes from before. The stores are skipped, not the work, since a branch
  // around it would be mispredicted on text that mixes the two.
  for (; size >= 5 * S && p <= size - 5 * S; p += 4 * S) {
    const V n1 = V::load(bytes + p + S), n2 = V::load(bytes + p + 2 * S);
    const V n3 = V::load(bytes + p + 3 * S), n4 = V::load(bytes + p + 4 * S);
    const bool unchanged = (b.after | n1 | n2 | n3).is_ascii();  // b.after is the vector at p
    advance(b, n1);
    if (!unchanged) restored(b).store(bytes + p);
    advance(b, n2);
    if (!unchanged) restored(b).store(bytes + p + S);
    advance(b, n3);
    if (!unchanged) restored(b).store(bytes + p + 2 * S);
    advance(b, n4);
    if (!unchanged) restored(b).store(bytes + p + 3 * S);
  }
  for (; size >= 2 * S && p <= size - 2 * S; p += S) {
    advance(b, V::load(bytes + p + S));
    restored(b).store(bytes + p);
  }
  // The last S to 2S - 1 bytes, or all of a shorter range, through a padded copy.
  char tail[4 * S] = {};
  const std::size_t rest = size - p;
  std::memcpy(tail, bytes + p, rest);
  if (size < S) advance(b, V::load(tail));
  for (std::size_t q = 0; q < rest; q += S) {
    advance(b, V::load(tail + q + S));
    restored(b).store(tail + q);
  }
  std::memcpy(bytes + p, tail, rest);
}

// --- Validation -------------------------------------------------------------------------------

// UTF-8 validation by table lookups (utf8_lookup_tables.h), a vector at a time.
template <typename V>
struct Utf8Check {
  V error;
  V previous;    // the vector before, for the bytes that precede this one
  V incomplete;  // nonzero where the last block checked ends inside a group
};

// 0xFF but in the last three bytes, which hold the lowest lead bytes that need more bytes than
// the vector has left.
template <std::size_t Size>
struct OpenLimit {
  char bytes[Size];
  constexpr OpenLimit() : bytes{} {
    for (char& b : bytes) b = static_cast<char>(0xFF);
    bytes[Size - 3] = static_cast<char>(0xEF);
    bytes[Size - 2] = static_cast<char>(0xDF);
    bytes[Size - 1] = static_cast<char>(0xBF);
  }
};
template <std::size_t Size>
constexpr OpenLimit<Size> kOpenLimit{};

// Nonzero where a byte of `input` is in error, given the vector `before` it. No branch on the
// bytes: text that mixes ASCII and other scalar values would mispredict it.
template <typename V>
FLIP_INLINE V block_errors(V input, V before) {
  const V nibble = V::splat(0x0F);
  const V prev1 = prev<1>(input, before);
  const V byte_1_high = V::lanes(kByte1High).lookup(prev1.high_nibbles());
  const V byte_1_low = V::lanes(kByte1Low).lookup(prev1 & nibble);
  const V byte_2_high = V::lanes(kByte2High).lookup(input.high_nibbles());
  const V special = byte_1_high & byte_1_low & byte_2_high;
  // The byte two places back leads a group of three or four, or the one three places back
  // leads a group of four: then this byte must be a continuation byte following another.
  const V third = prev<2>(input, before).saturating_sub(V::splat(0xE0 - 0x80));
  const V fourth = prev<3>(input, before).saturating_sub(V::splat(0xF0 - 0x80));
  const V must_follow = (third | fourth) & V::splat(0x80);
  return must_follow ^ special;
}

template <typename V>
FLIP_INLINE void check_block(Utf8Check<V>& s, V input) {
  s.error = s.error | block_errors(input, s.previous);
  s.previous = input;
}

// Nonzero where `last` ends inside a group: what a check of the next vector would find, where
// that check is skipped because the next vector is ASCII or there is none.
template <typename V>
FLIP_INLINE V ends_open(V last) {
  return last.saturating_sub(V::load(kOpenLimit<V::kSize>.bytes));
}

// Checks the 64 bytes of `v` after those that `s` has seen. Blocks of ASCII, common in every
// kind of text, are skipped whole; within the others every vector is checked alike.
template <typename V>
FLIP_INLINE void check_64(Utf8Check<V>& s, const V (&v)[64 / V::kSize]) {
  constexpr std::size_t kPerStep = 64 / V::kSize;
  V any = v[0];
  for (std::size_t j = 1; j < kPerStep; ++j) any = any | v[j];
  if (any.is_ascii()) {
    s.error = s.error | s.incomplete;
    s.previous = v[kPerStep - 1];
  } else {
    for (std::size_t j = 0; j < kPerStep; ++j) check_block(s, v[j]);
    s.incomplete = ends_open(v[kPerStep - 1]);
  }
}

template <typename V>
bool validate(const char* bytes, std::size_t size) {
  constexpr std::size_t S = V::kSize, kPerStep = 64 / S;
  const V zero = V::splat(0);
  Utf8Check<V> s{zero, zero, zero};
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    V v[kPerStep];
    for (std::size_t j = 0; j < kPerStep; ++j) v[j] = V::load(bytes + i + j * S);
    check_64(s, v);
  }
  // The rest padded with zero bytes to a whole block: a group cut off by the end is followed by
  // an ASCII byte there, which the tables report.
  char last[64] = {};
  std::memcpy(last, bytes + i, size - i);
  V v[kPerStep];
  for (std::size_t j = 0; j < kPerStep; ++j) v[j] = V::load(last + j * S);
  check_64(s, v);
  s.error = s.error | s.incomplete;
  return s.error.is_zero();
}

// --- Checking and reversing at once -----------------------------------------------------------

// The bytes of `x` with the bytes of each group in reverse order, its lead byte last, given
// the vectors before and after it: reversing that vector then gives its groups in order. Byte k
// takes the byte at k - back(k) + ahead(k), where back counts the continuation bytes from k
// back to its group's lead byte and ahead those just after k. The bytes before `x` are those
// its check looks at too, which the compiler shares; the continuation bytes of `x` and of the
// vector after it are given, since the caller has found them for the vector before.
template <typename V>
FLIP_INLINE V group_reversed(V before, V x, V cont, V after, V cont_after) {
  // The masks are 0 or -1 per byte, so adding them counts down.
  const V back1 = cont & continuations(prev<1>(x, before));
  const V back2 = back1 & continuations(prev<2>(x, before));
  const V next1 = next<1>(cont, cont_after);
  const V next2 = next1 & next<2>(cont, cont_after);
  const V next3 = next2 & next<3>(cont, cont_after);
  return take_near(before, x, after, (cont + back1 + back2) - (next1 + next2 + next3));
}

// Writes the scalar values of the `size` bytes at `src` in reverse order to `dst`, which does
// not overlap them, checking them on the way: false when they are not well-formed UTF-8, and
// `dst` then holds other bytes. Each byte of `src` is loaded once, into the vector that is both
// checked and written, so what is written is what was checked even while another process
// changes `src` (a mapped file).
//
// The vectors of `src` are taken from its end: x[j] ends at size - j * S, and its bytes, each
// group turned around and then all reversed, are the output vector at j * S. The first
// size % S bytes, padded before with zeros, make the last vector, x[full]. x[j + 1] is the
// vector before x[j], which its check needs, and x[j - 1] the one after it.
template <typename V>
bool reverse_valid(char* dst, const char* src, std::size_t size) {
  constexpr std::size_t S = V::kSize, kPerStep = 64 / S;
  const std::size_t full = size / S, head_size = size % S;
  const V zero = V::splat(0);
  char head_bytes[S] = {};
  std::memcpy(head_bytes + S - head_size, src, head_size);
  const V head = V::load(head_bytes);
  auto vector_from_end = [&](std::size_t j) {
    return j < full ? V::load(src + size - (j + 1) * S) : head;
  };
  V after = zero, cont_after = zero, x = vector_from_end(0);
  V error = ends_open(x);  // nothing follows the end of `src`
  std::size_t j = 0;
  // 1. A block of 64 bytes at a time while the vector before it is in memory too. A block of
  //    ASCII is copied reversed as it is: its only error would be a group left open before it.
  for (; j + kPerStep < full; j += kPerStep) {
    V v[kPerStep + 1];  // v[i] is x[j + i]
    v[0] = x;
    for (std::size_t i = 1; i <= kPerStep; ++i) v[i] = vector_from_end(j + i);
    V any = v[0];
    for (std::size_t i = 1; i < kPerStep; ++i) any = any | v[i];
    if (any.is_ascii()) {
      error = error | ends_open(v[kPerStep]);
      for (std::size_t i = 0; i < kPerStep; ++i) v[i].reversed().store(dst + (j + i) * S);
      cont_after = zero;
    } else {
      for (std::size_t i = 0; i < kPerStep; ++i) {
        error = error | block_errors(v[i], v[i + 1]);
        const V cont = continuations(v[i]);
        group_reversed(v[i + 1], v[i], cont, i == 0 ? after : v[i - 1], cont_after)
            .reversed()
            .store(dst + (j + i) * S);
        cont_after = cont;
      }
    }
    after = v[kPerStep - 1];
    x = v[kPerStep];
  }
  // 2. The rest a vector at a time, up to the head.
  for (; j < full; ++j) {
    const V before = vector_from_end(j + 1);
    error = error | block_errors(x, before);
    const V cont = continuations(x);
    group_reversed(before, x, cont, after, cont_after).reversed().store(dst + j * S);
    after = x;
    cont_after = cont;
    x = before;
  }
  // 3. The head, whose output is its first head_size bytes.
  error = error | block_errors(head, zero);
  char out[S];
  group_reversed(zero, head, continuations(head), after, cont_after).reversed().store(out);
  std::memcpy(dst + full * S, out, head_size);
  return error.is_zero();
}

// --- Lines ------------------------------------------------------------------------------------

// Bit i is set when block[i] is `byte`, for the 64 bytes at `block`.
template <typename V>
FLIP_INLINE std::uint64_t bytes_equal_to(const char* block, std::uint8_t byte) {
  const V b = V::splat(byte);
  std::uint64_t found = 0;
  for (std::size_t i = 0; i < 64 / V::kSize; ++i) {
    const V v = V::load(block + i * V::kSize);
    if constexpr (requires { V::equal_bits(v, b); }) {
      found |= std::uint64_t{V::equal_bits(v, b)} << (i * V::kSize);
    } else {
      found |= std::uint64_t{V::equal(v, b).bits()} << (i * V::kSize);
    }
  }
  return found;
}

template <typename V>
std::uint64_t line_feeds(const char* block) {
  return bytes_equal_to<V>(block, '\n');
}

// The set bits of `w`, without the instruction that not every processor of a tier has.
FLIP_INLINE std::uint64_t count_bits(std::uint64_t w) {
  w -= (w >> 1) & 0x5555555555555555u;
  w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
  w = (w + (w >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return (w * 0x0101010101010101u) >> 56;
}

// The line feeds among the `size` bytes at `bytes` that follow a carriage return, `before`
// being the byte before them; 64 bytes at a time, the rest by the portable kernel.
template <typename V>
std::uint64_t crlf_pairs(const char* bytes, std::size_t size, char before) {
  std::uint64_t pairs = 0, cr_before = before == '\r';
  std::size_t i = 0;
  for (; size - i >= 64; i += 64) {
    const std::uint64_t lf = bytes_equal_to<V>(bytes + i, '\n');
    const std::uint64_t cr = bytes_equal_to<V>(bytes + i, '\r');
    pairs += count_bits(lf & ((cr << 1) | cr_before));
    cr_before = cr >> 63;
  }
  return pairs + portable::crlf_pairs(bytes + i, size - i, i > 0 ? bytes[i - 1] : before);
}

// Flattened, so that the kernels the loop calls for every line are inlined into it.
template <typename V>
[[gnu::flatten]] std::size_t reverse_lines(char* text, std::size_t size) {
  return reverse_lines_loop<line_feeds<V>, move_reversed<V>, restore_groups<V>>(text, size);
}

template <typename V>
constexpr Kernels kernels{validate<V>,      swap_reversed<V>, restore_groups<V>,
                          reverse_lines<V>, reverse_valid<V>, crlf_pairs<V>};

}  // namespace flip::kernels::generic
