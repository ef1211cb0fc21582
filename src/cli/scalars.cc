/*
 * Decodes UTF-8 one scalar at a time: the lead byte gives a length, the validator checks that
 * slice, then the payload bits are joined. The whole-text decoder advances by each reported length
 * and keeps only the prefix before a malformed sequence.
 */
#include "cli/scalars.h"

#include <cstdint>

#include "utf8.h"

namespace flip {

// `pos` must be below bytes.size(), since the lead byte is read before any bounds check.
std::optional<DecodedScalar> decode_scalar_at(std::string_view bytes, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(bytes[pos]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (pos + length > bytes.size()) return std::nullopt;
  const std::string_view sequence = bytes.substr(pos, length);
  // The validator rules out stray continuation bytes, overlong forms and surrogates.
  if (!is_valid_utf8(sequence)) return std::nullopt;
  static constexpr std::uint8_t kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
  // For C3 A9 the lead leaves 3, and (3 << 6) | 0x29 gives 0xE9.
  char32_t value = lead & kLeadMask[length - 1];
  for (std::size_t i = 1; i < length; ++i) {
    value = (value << 6) | (static_cast<std::uint8_t>(sequence[i]) & 0x3F);
  }
  return DecodedScalar{value, length};
}

std::u32string decode_scalars(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto scalar = decode_scalar_at(text, i);
    if (!scalar) break;  // callers pass valid text
    out.push_back(scalar->value);
    i += scalar->length;
  }
  return out;
}

}  // namespace flip
