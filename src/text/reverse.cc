// SPDX-License-Identifier: MIT
#include "text/reverse.h"

#include "text/kernels.h"
#include "text/utf8.h"

namespace flip {
namespace {

// Whole-text reversal and line restoring work on pieces of this size, so that the bytes are
// still in the cache when the groups are restored.
constexpr std::size_t kPiece = 64 * 1024;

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

bool reverse_valid_text(std::span<const char> text, std::span<char> out) {
  return kernels::active().reverse_valid(out.data(), text.data(), text.size());
}

std::size_t reverse_lines_in_place(std::span<char> text) {
  return kernels::active().reverse_lines(text.data(), text.size());
}

}  // namespace flip
