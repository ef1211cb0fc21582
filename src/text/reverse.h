// SPDX-License-Identifier: MIT
#pragma once

// The two ways a text is reversed, each in the caller's buffer, so that a whole file is
// reversed without a second copy of it. Both take valid UTF-8 and keep every scalar value
// intact:
//
//   "ab\ncd"    whole: "dc\nba"
//   "ab\r\ncd"  line by line: "ba\ndc"   (terminators become one LF, the last one goes)

#include <cstddef>
#include <span>

namespace flip {

// Puts the scalar values of valid UTF-8 `text` in reverse order.
void reverse_text_in_place(std::span<char> text);

// Writes the scalar values of `text` in reverse order to `out`, which has its size and does not
// overlap it, when `text` is valid UTF-8; false when it is not, and `out` then holds other
// bytes. The bytes are checked and reversed in one sweep, and each is read once: what is
// written is what was checked, even while another process changes `text` (a mapped file).
[[nodiscard]] bool reverse_valid_text(std::span<const char> text, std::span<char> out);

// Reverses each line of valid UTF-8 `text` on its own and joins them by single line feeds,
// with no terminator after the last line; a line ends at LF, or at CR LF, and a final
// terminator starts no further line. The result takes the first bytes of `text`; returns how
// many they are. It is never longer than the input at any point, so it is built in one forward
// pass; the bytes after it are left over.
[[nodiscard]] std::size_t reverse_lines_in_place(std::span<char> text);

}  // namespace flip
