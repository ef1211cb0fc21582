// SPDX-License-Identifier: MIT
#include "text/utf8.h"

#include "text/kernels.h"

namespace flip {
namespace {

// The lead byte of the three-byte forms D000 to DFFF, which hold the surrogates.
constexpr std::uint8_t kSurrogatesLead = 0xED;

}  // namespace

// Loads the second byte's range from the lead table, so that feed() rules out overlong forms and
// values above U+10FFFF with the same test that finds a non-continuation byte.
void Utf8Decoder::begin(std::uint8_t lead, Surrogates surrogates) {
  const Utf8Lead& rule = kUtf8Leads[lead];
  remaining_ = rule.length - 1;
  // For E4 the length is 3, the mask 0x7F >> 3 = 0x0F, and value_ starts as 4.
  value_ = lead & (0x7F >> rule.length);  // the bits after the length marker
  low_ = rule.second_low;
  high_ = rule.second_high;
  // The table stops ED at 9F; widening to BF admits ED A0 80 to ED BF BF, which are D800 to DFFF.
  if (surrogates == Surrogates::Allowed && lead == kSurrogatesLead) high_ = 0xBF;
}

Utf8Decoder::Step Utf8Decoder::feed(std::uint8_t byte) {
  if (byte < low_ || byte > high_) {
    remaining_ = 0;
    return Step::Invalid;
  }
  // Only the second byte has a narrowed range; the ones after it may be any continuation byte.
  low_ = 0x80;
  high_ = 0xBF;
  value_ = (value_ << 6) | (byte & 0x3F);
  return --remaining_ == 0 ? Step::Complete : Step::More;
}

Utf8Decoded decode_scalar_at(std::string_view bytes, std::size_t pos, Surrogates surrogates) {
  const auto lead = static_cast<std::uint8_t>(bytes[pos]);
  const std::size_t length = kUtf8Leads[lead].length;
  if (length == 1) return DecodedScalar{lead, 1};
  // An error of at least 1 keeps callers that step by decoded_length() moving.
  if (length == 0) return std::unexpected(std::size_t{1});
  Utf8Decoder decoder;
  decoder.begin(lead, surrogates);
  for (std::size_t n = 1; pos + n < bytes.size(); ++n) {
    switch (decoder.feed(static_cast<std::uint8_t>(bytes[pos + n]))) {
      case Utf8Decoder::Step::More:
        break;
      case Utf8Decoder::Step::Complete:
        return DecodedScalar{decoder.value(), n + 1};
      case Utf8Decoder::Step::Invalid:
        // The n bytes before the refused one form the invalid part; the refused byte may itself
        // start a sequence, so it is not counted. E4 B8 7A fails at n = 2.
        return std::unexpected(n);
    }
  }
  return std::unexpected(bytes.size() - pos);  // cut short by the end
}

Utf8Decoded decode_scalar_before(std::string_view bytes, std::size_t end, Surrogates surrogates) {
  // The lead byte is at most three continuation bytes back.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && is_continuation_byte(bytes[start])) --start;
  // Decoding forward from the candidate lead must end exactly at `end`. For C3 A9 A9 with end 3,
  // start goes back to 0 but the sequence is 2 long, so the last A9 is reported as one invalid
  // byte.
  const Utf8Decoded scalar = decode_scalar_at(bytes, start, surrogates);
  if (scalar && start + scalar->length == end) return scalar;
  return std::unexpected(std::size_t{1});
}

// The lead byte takes the bits above the lower six-bit groups: U+00E9 gives C0 | 3 = C3, then 80 |
// 29 = A9.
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

bool is_valid_utf8(std::string_view bytes) {
  return kernels::active().validate(bytes.data(), bytes.size());
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // A first estimate only: one invalid byte becomes the three of U+FFFD, so the result can outgrow
  // the input.
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Decoded scalar = decode_scalar_at(bytes, i);
    if (scalar) {
      out.append(bytes.substr(i, scalar->length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
    i += decoded_length(scalar);
  }
  return out;
}

std::size_t count_scalars(std::string_view text) {
  std::size_t n = 0;
  // Each scalar value has exactly one byte that is not a continuation, its first.
  for (const char c : text) n += !is_continuation_byte(c);
  return n;
}

std::u32string decode_scalars(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Decoded scalar = decode_scalar_at(text, i);
    // Invalid input ends the loop, and the scalars before it are returned.
    if (!scalar) break;  // callers pass valid text
    out.push_back(scalar->value);
    i += scalar->length;
  }
  return out;
}

std::size_t complete_sequences_length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const char b = bytes[n - back];
    if (is_continuation_byte(b)) continue;  // look further back for the lead
    // For a final E4 B8 the lead is found at back = 2 and needs 3 bytes, so both are cut off.
    // ASCII and bytes that start no sequence have lengths 1 and 0, never above `back`, and stay.
    return sequence_length(b) > back ? n - back : n;
  }
  // Reached when the input is empty or its last bytes, up to four, are all continuations: no lead
  // there is waiting for more.
  return n;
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
    const Utf8Decoded scalar = decode_scalar_before(text, end);
    // A malformed tail also stops the trimming, so invalid bytes are kept.
    if (!scalar || !is_white_space(scalar->value)) break;
    end -= scalar->length;
  }
  return std::string(text.substr(0, end));
}

}  // namespace flip
