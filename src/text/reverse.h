#pragma once

// The two ways a text is reversed. Both take valid UTF-8 and keep every scalar value intact:
//
//   reverse_text("ab\ncd")     "dc\nba"
//   reverse_lines("ab\r\ncd")  "ba\ndc"   (each line on its own; terminators become one LF)
//
// The in-place forms do the same in the caller's buffer, so that a whole file is reversed
// without a second copy of it.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flip {

// The scalar values of `text` in reverse order; exactly as many bytes as the input.
std::string reverse_text(std::string_view text);

// The lines of `text` in order, each reversed, joined by single line feeds, with no terminator
// after the last line.
std::string reverse_lines(std::string_view text);

// The lines of `text` without their terminators (LF, or CR LF). A final terminator ends the last
// line; it does not start an empty one.
std::vector<std::string_view> split_lines(std::string_view text);

// Turns valid UTF-8 `text` into reverse_text(text).
void reverse_text_in_place(std::span<char> text);

// Turns the first bytes of valid UTF-8 `text` into reverse_lines(text) and returns how many
// they are. The result is never longer than the input at any point, so it is built in one
// forward pass; the bytes after it are left over.
[[nodiscard]] std::size_t reverse_lines_in_place(std::span<char> text);

}  // namespace flip
