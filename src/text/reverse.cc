#include "text/reverse.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/kernels.h"
#include "text/utf8.h"

namespace flip {
namespace {

// Whole-text reversal and line restoring work on pieces of this size, so that the bytes are
// still in the cache when the groups are restored.
constexpr std::size_t kPiece = 64 * 1024;

template <typename Word>
Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <typename Word>
void store_reversed(char* p, Word w) {
  w = std::byteswap(w);
  std::memcpy(p, &w, sizeof w);
}

// Reverses the bytes of a line of 8 * Words to 16 * Words bytes from `src` to `dst`: the first
// and the last 8 * Words bytes are read into registers before anything is written, so the two
// may overlap.
template <std::size_t Words>
void move_reversed_ends(char* dst, const char* src, std::size_t size) {
  std::uint64_t front[Words], back[Words];
  for (std::size_t i = 0; i < Words; ++i) {
    front[i] = load<std::uint64_t>(src + 8 * i);
    back[i] = load<std::uint64_t>(src + size - 8 * (Words - i));
  }
  for (std::size_t i = 0; i < Words; ++i) {
    store_reversed(dst + 8 * i, back[Words - 1 - i]);
    store_reversed(dst + size - 8 * (i + 1), front[i]);
  }
}

// Writes the `size` bytes at `src` in reverse order to `dst`, which lies at or before `src` and
// may overlap it (a line moves left over the carriage returns dropped before it). Lines up to
// 128 bytes, the common case, go through registers.
void move_reversed(const kernels::Kernels& k, char* dst, const char* src, std::size_t size) {
  if (size > 128) {
    if (dst != src) std::memmove(dst, src, size);
    kernels::reverse_bytes(k, dst, size);
  } else if (size > 64) {
    move_reversed_ends<8>(dst, src, size);
  } else if (size > 32) {
    move_reversed_ends<4>(dst, src, size);
  } else if (size > 16) {
    move_reversed_ends<2>(dst, src, size);
  } else if (size >= 8) {
    move_reversed_ends<1>(dst, src, size);
  } else if (size >= 4) {
    const auto a = load<std::uint32_t>(src), b = load<std::uint32_t>(src + size - 4);
    store_reversed(dst, b);
    store_reversed(dst + size - 4, a);
  } else if (size > 0) {
    const char first = src[0], middle = src[size / 2], last = src[size - 1];
    dst[0] = last;
    dst[size / 2] = middle;
    dst[size - 1] = first;
  }
}

}  // namespace

void reverse_text_in_place(std::span<char> text) {
  // 1. Exchange pieces from both ends, each byte-reversed, until the middle is short; reverse
  //    the bytes of the middle.
  // 2. After each exchange, restore the groups of what the two ends now hold, short of a
  //    group that reaches into the middle: at the front that is the continuation bytes after
  //    the last lead byte, at the back the bytes up to the first lead or ASCII byte.
  // 3. Restore the groups between the two ends last.
  const kernels::Kernels& k = kernels::active();
  char* const t = text.data();
  std::size_t low = 0, high = text.size();
  std::size_t front_done = 0, back_done = text.size();
  while (high - low >= 2 * kPiece) {
    k.swap_reversed(t + low, t + high - kPiece, kPiece);
    low += kPiece;
    high -= kPiece;
    std::size_t front_end = low;
    while (front_end > front_done && is_continuation_byte(t[front_end - 1])) --front_end;
    k.restore_groups(t + front_done, front_end - front_done);
    front_done = front_end;
    std::size_t back_start = high;
    while (back_start < back_done && is_continuation_byte(t[back_start])) ++back_start;
    if (back_start < back_done) ++back_start;
    k.restore_groups(t + back_start, back_done - back_start);
    back_done = back_start;
  }
  kernels::reverse_bytes(k, t + low, high - low);
  k.restore_groups(t + front_done, back_done - front_done);
}

std::size_t reverse_lines_in_place(std::span<char> text) {
  // Each line is byte-reversed to where it belongs, which is never after where it is; the
  // groups are restored piece by piece, cut after a line feed, while the bytes are in cache.
  // Line feeds are found 64 bytes at a time. A block's mask stays true while its lines are
  // moved: nothing is written past the line feed last taken from it.
  const kernels::Kernels& k = kernels::active();
  char* const t = text.data();
  const std::size_t size = text.size();
  std::size_t w = 0, restored = 0, start = 0;
  for (std::size_t block = 0; block < size; block += 64) {
    std::uint64_t lfs = 0;
    if (size - block >= 64) {
      lfs = k.line_feeds(t + block);
    } else {
      for (std::size_t i = block; i < size; ++i) lfs |= std::uint64_t{t[i] == '\n'} << (i - block);
    }
    for (; lfs != 0; lfs &= lfs - 1) {
      const std::size_t at = block + static_cast<std::size_t>(std::countr_zero(lfs));
      const std::size_t end = at > start && t[at - 1] == '\r' ? at - 1 : at;
      move_reversed(k, t + w, t + start, end - start);
      w += end - start;
      start = at + 1;
      if (start == size) break;
      t[w++] = '\n';
      if (w - restored >= kPiece) {
        k.restore_groups(t + restored, w - restored);
        restored = w;
      }
    }
  }
  if (start < size) {  // a last line without a terminator
    move_reversed(k, t + w, t + start, size - start);
    w += size - start;
  }
  k.restore_groups(t + restored, w - restored);
  return w;
}

}  // namespace flip
