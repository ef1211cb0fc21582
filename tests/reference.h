// SPDX-License-Identifier: MIT
#pragma once

// Plain, obviously correct forms of what the unit tests and the fuzz targets check the program
// against. Speed is no concern here; each follows the definition as directly as it can.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flip::reference {

struct Decoded {
  char32_t scalar;
  std::size_t length;
};

// The scalar value whose encoding starts at `bytes[i]`, or nothing when no well-formed sequence
// starts there. Decodes from the length the lead byte announces, then rejects what the value
// rules out: overlong forms, surrogates and values above U+10FFFF.
inline std::optional<Decoded> decode_one(std::string_view bytes, std::size_t i) {
  const auto lead = static_cast<std::uint8_t>(bytes[i]);
  std::size_t len;
  char32_t c;
  if (lead < 0x80) {
    len = 1, c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    len = 2, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (bytes.size() - i < len) return std::nullopt;
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<std::uint8_t>(bytes[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[len] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return std::nullopt;
  return Decoded{c, len};
}

// The scalar values of `bytes`, or nothing when they are not well-formed UTF-8.
inline std::optional<std::vector<char32_t>> decode(std::string_view bytes) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto d = decode_one(bytes, i);
    if (!d) return std::nullopt;
    out.push_back(d->scalar);
    i += d->length;
  }
  return out;
}

inline std::string encode(const std::vector<char32_t>& scalars) {
  std::string out;
  for (const char32_t c : scalars) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Valid UTF-8 made from arbitrary bytes: well-formed sequences are kept as they are, so that
// real texts serve as seeds and long ASCII runs come easily; every other byte stands for a line
// feed or for a value of two, three or four bytes, picked by its low bits.
inline std::string text_from_bytes(std::string_view bytes) {
  std::vector<char32_t> scalars;
  for (std::size_t i = 0; i < bytes.size();) {
    if (const auto d = decode_one(bytes, i)) {
      scalars.push_back(d->scalar);
      i += d->length;
      continue;
    }
    const auto b = static_cast<std::uint8_t>(bytes[i++]);
    static constexpr char32_t kBase[] = {0x0A, 0x80, 0x800, 0x10000};
    static constexpr char32_t kStep[] = {0, 1, 97, 4099};
    scalars.push_back(kBase[b & 3] + (b >> 2) * kStep[b & 3]);
  }
  return encode(scalars);
}

inline std::string reverse_text(std::string_view text) {
  std::vector<char32_t> scalars = *decode(text);
  return encode({scalars.rbegin(), scalars.rend()});
}

// Lines end at LF; one CR right before the LF belongs to the terminator; a final terminator
// starts no further line.
inline std::string reverse_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') {
      line += text[i];
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    line.clear();
  }
  if (!line.empty()) lines.push_back(line);
  std::string out;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) out += '\n';
    out += reverse_text(lines[k]);
  }
  return out;
}

}  // namespace flip::reference
