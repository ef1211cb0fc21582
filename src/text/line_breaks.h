// SPDX-License-Identifier: MIT
#pragma once

// What a line-by-line reversal leaves out of its input: each CR LF becomes one LF, and the
// terminator of the last line goes. Counting them ahead of the reversal tells how long its result
// is, and where in the result any line of the input lands.
//
//   crlf_pairs("a\r\nb\r", '\0')   1
//   crlf_pairs("\nb", '\r')        1   (the CR ended the bytes before)

#include <cstdint>
#include <string_view>

namespace flip {

// The number of line feeds in `bytes` that follow a carriage return; `before` is the byte that
// precedes `bytes` (anything but '\r' when there is none).
std::uint64_t crlf_pairs(std::string_view bytes, char before);

}  // namespace flip
