#include "text/utf8.h"

#include <cstdint>

#include "text/kernels.h"

namespace flip {
namespace {

struct Prefix {
  std::size_t expected;  // the length the lead byte announces, 0 for a byte that cannot lead
  std::size_t matched;   // how many bytes from the lead on fit a well-formed sequence
};

// Matches the sequence at `i` against the table of well-formed byte sequences: the second
// byte's range depends on the lead byte, which rules out overlong forms, surrogates and values
// above U+10FFFF.
Prefix match_prefix(std::string_view s, std::size_t i) {
  const std::uint8_t b0 = static_cast<std::uint8_t>(s[i]);
  if (b0 < 0x80) return {1, 1};
  std::size_t len = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1};
  }
  std::size_t n = 1;
  while (n < len && i + n < s.size()) {
    const std::uint8_t b = static_cast<std::uint8_t>(s[i + n]);
    if (b < lo || b > hi) break;
    lo = 0x80;
    hi = 0xBF;
    ++n;
  }
  return {len, n};
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  return kernels::active().validate(bytes.data(), bytes.size());
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Prefix p = match_prefix(bytes, i);
    if (p.matched == p.expected) {
      out.append(bytes.substr(i, p.matched));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += p.matched;
  }
  return out;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += !is_continuation_byte(c);
  return n;
}

std::optional<DecodedScalar> decode_scalar_at(std::string_view bytes, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(bytes[pos]);
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (pos + length > bytes.size()) return std::nullopt;
  const std::string_view sequence = bytes.substr(pos, length);
  // The validator rules out stray continuation bytes, overlong forms and surrogates.
  if (!is_valid_utf8(sequence)) return std::nullopt;
  static constexpr std::uint8_t kLeadMask[] = {0x7F, 0x1F, 0x0F, 0x07};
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

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

// The White_Space property, which is small enough to list.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string trim_trailing_white_space(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && is_continuation_byte(text[start])) --start;
    const auto lead = static_cast<std::uint8_t>(text[start]);
    char32_t c = lead;
    if (lead >= 0xC0) {
      const int len = end - start;
      c = lead & (0xFF >> (len + 1));
      for (std::size_t k = start + 1; k < end; ++k) c = (c << 6) | (text[k] & 0x3F);
    }
    if (!is_white_space(c)) break;
    end = start;
  }
  return std::string(text.substr(0, end));
}

}  // namespace flip
