#include "text/wtf8.h"

#include <cstdint>

#include "text/utf8.h"

namespace flip {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Sequence {
  char32_t value;      // the code point, or U+FFFD for an invalid sequence
  std::size_t length;  // bytes used: the whole sequence, or the maximal invalid subpart
  bool valid;
};

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

// Reads the generalised UTF-8 sequence at the start of `bytes` (not empty). Surrogate code
// points in three-byte form are accepted; overlong forms and values above U+10FFFF are not.
Sequence read_sequence(std::string_view bytes) {
  const auto b0 = static_cast<std::uint8_t>(bytes[0]);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t length;
  char32_t value;
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {kReplacement, 1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return {kReplacement, i, false};
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b < lo || b > hi) return {kReplacement, i, false};
    lo = 0x80;
    hi = 0xBF;
    value = (value << 6) | (b & 0x3F);
  }
  return {value, length, true};
}

}  // namespace

std::string wtf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    append_utf8(out, c);  // a lone surrogate too: the generalised form
  }
  return out;
}

std::size_t utf16_from_wtf8(std::string_view bytes, std::span<char16_t> out) {
  std::size_t n = 0;
  while (!bytes.empty()) {
    const Sequence s = read_sequence(bytes);
    if (s.value >= 0x10000) {
      out[n++] = static_cast<char16_t>(0xD800 + ((s.value - 0x10000) >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + ((s.value - 0x10000) & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(s.value);
    }
    bytes.remove_prefix(s.length);
  }
  return n;
}

std::u16string utf16_from_wtf8(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  out.resize(utf16_from_wtf8(bytes, out));
  return out;
}

std::string wtf8_display(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Sequence s = read_sequence(bytes);
    if (s.valid && !is_surrogate(s.value)) {
      out.append(bytes.substr(0, s.length));
    } else {
      append_utf8(out, kReplacement);
    }
    bytes.remove_prefix(s.length);
  }
  return out;
}

std::size_t complete_sequences_length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto b = static_cast<std::uint8_t>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back for its lead
    const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;
}

}  // namespace flip
