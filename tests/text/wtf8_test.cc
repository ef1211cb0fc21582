// SPDX-License-Identifier: MIT
#include "text/wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace flip {
namespace {

std::string hex(std::string_view bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
    out += ' ';
  }
  return out;
}

std::string hex16(std::u16string_view units) {
  std::string out;
  for (const char16_t u : units) out += std::to_string(u) + ' ';
  return out;
}

// UTF-16 units and their WTF-8 form; each converts to the other exactly.
struct RoundTrip {
  std::u16string units;
  std::string bytes;
};

const RoundTrip kRoundTrips[] = {
    {u"", ""},
    {u"plain", "plain"},
    {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
    {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair becomes one four-byte sequence
    {u"a\xD800", "a\xED\xA0\x80"},        // unpaired lead surrogate at the end
    {u"\xDC00z", "\xED\xB0\x80z"},        // unpaired trail surrogate at the start
    {u"\xDBFF\xDBFF\xDFFF", "\xED\xAF\xBF\xF4\x8F\xBF\xBF"},  // lone lead, then a pair
    {u"\xDFFF\xD800", "\xED\xBF\xBF\xED\xA0\x80"},  // trail before lead: two lone surrogates
    {std::u16string(1, u'\0') + u"x", std::string(1, '\0') + "x"},
};

TEST(Wtf8Test, ConvertsBothWaysExactly) {
  for (const auto& [units, bytes] : kRoundTrips) {
    EXPECT_EQ(hex(wtf8_from_utf16(units)), hex(bytes)) << hex16(units);
    EXPECT_EQ(hex16(utf16_from_wtf8(bytes)), hex16(units)) << hex(bytes);
  }
}

TEST(Wtf8Test, BytesThatAreNotWtf8BecomeReplacementCharacters) {
  const struct {
    std::string bytes;
    std::u16string units;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xC3", u"a\uFFFD"},                              // truncated at the end
      {"\xE2\x82", u"\uFFFD"},                            // a maximal subpart counts once
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // overlong form
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\x80x", u"\uFFFDx"},
  };
  for (const auto& [bytes, units] : cases) {
    EXPECT_EQ(hex16(utf16_from_wtf8(bytes)), hex16(units)) << hex(bytes);
  }
}

// The bytes counted for the first k units convert to exactly those units, or to one fewer
// where the k-th is the first half of a pair; invalid bytes count as the one unit they become.
TEST(Wtf8Test, LengthOfUnitsCountsWholeCharacters) {
  const std::string bytes = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xFF\xED\xA0\x80\xE2\x82z";
  const std::u16string units = utf16_from_wtf8(bytes);
  ASSERT_EQ(units.size(), 9u);  // a, e-acute, euro, a pair, U+FFFD, a lone lead, U+FFFD, z
  for (std::size_t k = 0; k <= units.size() + 1; ++k) {
    SCOPED_TRACE(k);
    const std::size_t n = wtf8_length_of_units(bytes, k);
    const std::u16string back = utf16_from_wtf8(bytes.substr(0, n));
    const bool first_half = k == 4;  // the 4th unit opens the pair
    const std::size_t expected = std::min(k, units.size()) - (first_half ? 1 : 0);
    EXPECT_EQ(hex16(back), hex16(units.substr(0, expected)));
  }
  EXPECT_EQ(wtf8_length_of_units(bytes, units.size()), bytes.size());
}

TEST(Wtf8Test, DisplayShowsEachUnpairedSurrogateAsOneReplacement) {
  const struct {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"plain \xC3\xA9", "plain \xC3\xA9"},
      {"a\xED\xA0\x80z", "a\xEF\xBF\xBDz"},
      {"\xED\xAF\xBF\xED\xB0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFFok", "\xEF\xBF\xBDok"},
  };
  for (const auto& [bytes, shown] : cases) {
    EXPECT_EQ(hex(wtf8_display(bytes)), hex(shown)) << hex(bytes);
  }
}

}  // namespace
}  // namespace flip
