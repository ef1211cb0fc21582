// SPDX-License-Identifier: MIT
#pragma once

// The loop of line-by-line reversal, over the kernels of one tier: the portable ones
// (kernels.cc) or a vector tier's (kernels_generic.h), which flattens it so that the kernels it
// calls for every line are inlined with the tier's instruction set:
//
//   template <typename V>
//   [[gnu::flatten]] std::size_t reverse_lines(char* text, std::size_t size) {
//     return reverse_lines_loop<line_feeds<V>, move_reversed<V>, restore_groups<V>>(text, size);
//   }

#include <bit>
#include <cstddef>
#include <cstdint>

namespace flip::kernels {

// Turns the first bytes of the valid UTF-8 `t` into its lines in order, each reversed, joined
// by single line feeds; returns how many they are. A line ends at LF or at CR LF; a final
// terminator starts no further line.
template <auto LineFeeds, auto MoveReversed, auto RestoreGroups>
std::size_t reverse_lines_loop(char* const t, const std::size_t size) {
  // Each line is byte-reversed to where it belongs, which is never after where it is; the
  // groups are restored piece by piece, cut after a line feed, while the bytes are in cache.
  // Line feeds are found 128 bytes at a time, in two masks taken as one, so that the loop over
  // a span's lines ends, and mispredicts, once per two lines or so. A span's masks stay true
  // while its lines are moved: nothing is written past the line feed last taken from it.
  constexpr std::size_t kPiece = 64 * 1024;
  auto line_feeds = [t, size](std::size_t block) {
    if (block >= size) return std::uint64_t{0};
    if (size - block >= 64) return LineFeeds(t + block);
    std::uint64_t lfs = 0;
    for (std::size_t i = block; i < size; ++i) lfs |= std::uint64_t{t[i] == '\n'} << (i - block);
    return lfs;
  };
  std::size_t w = 0, restored = 0, start = 0;
  for (std::size_t span = 0; span < size; span += 128) {
    std::uint64_t low = line_feeds(span), high = line_feeds(span + 64);
    while ((low | high) != 0) {
      // The lowest bit of the two masks taken as one, without a branch: countr_zero(0) is 64,
      // and clearing the lowest bit of an empty mask leaves it empty.
      const bool in_high = low == 0;
      const std::size_t at = span + static_cast<std::size_t>(std::countr_zero(low)) +
                             (in_high ? static_cast<std::size_t>(std::countr_zero(high)) : 0);
      low &= low - 1;
      high &= high - static_cast<std::uint64_t>(in_high);
      const std::size_t end = at > start && t[at - 1] == '\r' ? at - 1 : at;
      MoveReversed(t + w, t + start, end - start);
      w += end - start;
      start = at + 1;
      if (start == size) break;
      t[w++] = '\n';
      if (w - restored >= kPiece) {
        RestoreGroups(t + restored, w - restored);
        restored = w;
      }
    }
  }
  if (start < size) {  // a last line without a terminator
    MoveReversed(t + w, t + start, size - start);
    w += size - start;
  }
  RestoreGroups(t + restored, w - restored);
  return w;
}

}  // namespace flip::kernels
