#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace flip {

struct DecodedScalar {
  char32_t value;
  std::size_t length;  // bytes taken
};

// The well-formed UTF-8 sequence at byte `pos`, or nothing when the bytes there are not one.
std::optional<DecodedScalar> decode_scalar_at(std::string_view bytes, std::size_t pos);

// The scalar values of valid UTF-8 text.
std::u32string decode_scalars(std::string_view text);

}  // namespace flip
