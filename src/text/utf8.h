#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace flip {

// True for the bytes that continue a multi-byte group: 10xxxxxx.
constexpr bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence at the end.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with each maximal invalid subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The number of scalar values in valid UTF-8 text.
std::size_t count_scalars(std::string_view text);

struct DecodedScalar {
  char32_t value;
  std::size_t length;  // bytes taken
};

// The well-formed UTF-8 sequence at byte `pos`, or nothing when the bytes there are not one.
std::optional<DecodedScalar> decode_scalar_at(std::string_view bytes, std::size_t pos);

// The scalar values of valid UTF-8 text.
std::u32string decode_scalars(std::string_view text);

// Appends the UTF-8 encoding of `c`; a surrogate code point gets the same three-byte form.
void append_utf8(std::string& out, char32_t c);

// `text` without its trailing Unicode White_Space characters; leading and inner ones stay.
std::string trim_trailing_white_space(std::string_view text);

}  // namespace flip
