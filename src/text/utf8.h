// SPDX-License-Identifier: MIT
#pragma once

// The UTF-8 codec. Every decoder and validator of UTF-8 (and of WTF-8, its generalisation to
// surrogates) in this program reads the one lead-byte table below.
//
//   sequence_length('\xF0')               4
//   decode_scalar_at("a\xC3\xA9", 1)      {U+00E9, 2}
//   decode_scalar_at("\xE4\xB8z", 0)      unexpected(2): E4 B8 starts a sequence, z ends it
//   decode_scalar_before("a\xC3\xA9", 3)  {U+00E9, 2}
//   append_utf8(out, U'\u00e9')           out += "\xC3\xA9"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace flip {

// What a byte says when it starts a UTF-8 sequence: how long the well-formed sequence is and
// which values its second byte may take. `length` is 1 for ASCII and 0 for the bytes that start
// no well-formed sequence (continuation bytes, C0, C1, F5 to FF). The narrowed second-byte
// ranges rule out overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4).
struct Utf8Lead {
  std::uint8_t length = 0;
  std::uint8_t second_low = 0, second_high = 0;
};

namespace utf8_detail {
struct LeadRule {
  std::uint8_t first_lead, last_lead;
  Utf8Lead lead;
};
inline constexpr LeadRule kLeadRules[] = {
    {0x00, 0x7F, {1, 0, 0}},       {0xC2, 0xDF, {2, 0x80, 0xBF}}, {0xE0, 0xE0, {3, 0xA0, 0xBF}},
    {0xE1, 0xEC, {3, 0x80, 0xBF}}, {0xED, 0xED, {3, 0x80, 0x9F}}, {0xEE, 0xEF, {3, 0x80, 0xBF}},
    {0xF0, 0xF0, {4, 0x90, 0xBF}}, {0xF1, 0xF3, {4, 0x80, 0xBF}}, {0xF4, 0xF4, {4, 0x80, 0x8F}},
};
}  // namespace utf8_detail

// The rules spread over all 256 byte values, built by the compiler: the one table that every
// UTF-8 decoder and validator of this program reads.
inline constexpr std::array<Utf8Lead, 256> kUtf8Leads = [] {
  std::array<Utf8Lead, 256> leads{};
  for (const utf8_detail::LeadRule& rule : utf8_detail::kLeadRules) {
    for (int b = rule.first_lead; b <= rule.last_lead; ++b) leads[b] = rule.lead;
  }
  return leads;
}();

// The length of the well-formed sequence that `lead` starts: 1 to 4, or 0 when it starts none.
constexpr std::size_t sequence_length(char lead) {
  return kUtf8Leads[static_cast<unsigned char>(lead)].length;
}

// True for the bytes that continue a multi-byte group: 10xxxxxx.
constexpr bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether an encoded surrogate code point (ED A0 80 to ED BF BF) is a sequence. UTF-8 rejects
// them; WTF-8, which carries unpaired UTF-16 surrogates, allows them.
enum class Surrogates : std::uint8_t { Rejected, Allowed };

// Decodes one multi-byte sequence byte by byte, for bytes that arrive one at a time:
//
//   Utf8Decoder d;
//   d.begin(0xE4);   // a lead byte whose sequence_length is 2 to 4
//   d.feed(0xB8);    // More
//   d.feed(0xAD);    // Complete: d.value() == U+4E2D
class Utf8Decoder {
 public:
  enum class Step { More, Complete, Invalid };

  // Starts a sequence with a lead byte whose sequence_length is 2 to 4.
  void begin(std::uint8_t lead, Surrogates surrogates = Surrogates::Rejected);
  // Takes the next byte. On Invalid the sequence is abandoned and the byte is not part of it.
  Step feed(std::uint8_t byte);
  // The code point, once complete.
  char32_t value() const { return value_; }

 private:
  char32_t value_ = 0;
  int remaining_ = 0;
  std::uint8_t low_ = 0x80;  // the range of the next byte; narrower after some lead bytes
  std::uint8_t high_ = 0xBF;
};

struct DecodedScalar {
  char32_t value;
  std::size_t length;  // bytes taken
};

// A decoded sequence, or the length of the bytes that are not one.
using Utf8Decoded = std::expected<DecodedScalar, std::size_t>;

// The bytes a decoding step covers: the sequence, or the invalid bytes that a lossy decoder
// shows as one U+FFFD.
constexpr std::size_t decoded_length(const Utf8Decoded& d) {
  return d ? d->length : d.error();
}

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The well-formed sequence at byte `pos` (< bytes.size()) or, when the bytes there are not one,
// the length of the maximal invalid subpart: the longest run from `pos` that starts a
// well-formed sequence but does not finish it, or 1. A lossy decoder shows each subpart as one
// U+FFFD.
Utf8Decoded decode_scalar_at(std::string_view bytes, std::size_t pos,
                             Surrogates surrogates = Surrogates::Rejected);

// The well-formed sequence that ends at byte `end` (> 0), or the invalid length 1 (the byte
// before `end`) when no sequence ends there.
Utf8Decoded decode_scalar_before(std::string_view bytes, std::size_t end,
                                 Surrogates surrogates = Surrogates::Rejected);

// Appends the UTF-8 encoding of `c`; a surrogate code point gets the same three-byte form.
void append_utf8(std::string& out, char32_t c);

// The UTF-16 surrogates: a high one (D800 to DBFF) followed by a low one (DC00 to DFFF) stands
// for one code point above U+FFFF.
constexpr bool is_high_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
constexpr bool is_low_surrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}
constexpr char32_t combine_surrogates(char32_t high, char32_t low) {
  return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequence at the end.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with each maximal invalid subpart replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The number of scalar values in valid UTF-8 text.
std::size_t count_scalars(std::string_view text);

// The scalar values of valid UTF-8 text.
std::u32string decode_scalars(std::string_view text);

// The length of the longest prefix of `bytes` that does not end inside a UTF-8 sequence whose
// remaining bytes are still missing. A chunk cut there never splits a character.
std::size_t complete_sequences_length(std::string_view bytes);

// `text` without its trailing Unicode White_Space characters; leading and inner ones stay.
std::string trim_trailing_white_space(std::string_view text);

}  // namespace flip
