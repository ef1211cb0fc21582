#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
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

constexpr const Utf8Lead& utf8_lead(char byte) {
  return kUtf8Leads[static_cast<unsigned char>(byte)];
}

// The length of the well-formed sequence that `lead` starts: 1 to 4, or 0 when it starts none.
constexpr std::size_t sequence_length(char lead) {
  return utf8_lead(lead).length;
}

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
