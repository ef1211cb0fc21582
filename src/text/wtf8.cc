// SPDX-License-Identifier: MIT
#include "text/wtf8.h"

#include "text/utf8.h"

namespace flip {
namespace {

// Converts between UTF-16 code units and generalised UTF-8 bytes. The functions that read bytes
// share one loop: decode at `i` with surrogates allowed, count a failed decode as one U+FFFD, and
// step by decoded_length, so they agree on where characters begin.
bool is_surrogate(char32_t c) {
  return is_high_surrogate(c) || is_low_surrogate(c);
}

}  // namespace

std::string wtf8_from_utf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    // The bound is tested before the next unit is read, so a high surrogate at the very end is
    // written alone.
    if (is_high_surrogate(c) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      c = combine_surrogates(c, units[++i]);
    }
    append_utf8(out, c);  // a lone surrogate too: the generalised form
  }
  return out;
}

std::size_t utf16_from_wtf8(std::string_view bytes, std::span<char16_t> out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Decoded s = decode_scalar_at(bytes, i, Surrogates::Allowed);
    const char32_t c = s ? s->value : kReplacementCharacter;
    if (c >= 0x10000) {
      // For U+1F600 the offset is 0xF600: its top ten bits, 0x3D, give 0xD83D and its low ten,
      // 0x200, give 0xDE00.
      out[n++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[n++] = static_cast<char16_t>(c);
    }
    i += decoded_length(s);
  }
  return n;
}

std::size_t wtf8_length_of_units(std::string_view bytes, std::size_t units) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Decoded s = decode_scalar_at(bytes, i, Surrogates::Allowed);
    const std::size_t n = s && s->value >= 0x10000 ? 2 : 1;
    // With one unit left, a character that needs two ends the count before it.
    if (n > units) break;
    units -= n;
    i += decoded_length(s);
  }
  return i;
}

std::u16string utf16_from_wtf8(std::string_view bytes) {
  std::u16string out(bytes.size(), u'\0');
  // Passing `out` selects the span overload, so this does not call itself.
  out.resize(utf16_from_wtf8(bytes, out));
  return out;
}

std::string wtf8_display(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Decoded s = decode_scalar_at(bytes, i, Surrogates::Allowed);
    if (s && !is_surrogate(s->value)) {
      out.append(bytes.substr(i, s->length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
    i += decoded_length(s);
  }
  return out;
}

}  // namespace flip
