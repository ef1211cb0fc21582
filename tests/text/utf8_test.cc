// SPDX-License-Identifier: MIT
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace flip {
namespace {

struct Case {
  std::string bytes;
  bool valid;
  std::string lossy;
};

const std::string kFffd = "\xEF\xBF\xBD";

std::string shown(std::string_view bytes) {
  return testing::PrintToString(std::string(bytes));
}

// Code points at the edges of each sequence length and of the surrogates, with their bytes.
struct Encoding {
  char32_t c;
  std::string bytes;
};

const Encoding kEncodings[] = {
    {0x00, std::string(1, '\0')},
    {0x7F, "\x7F"},
    {0x80, "\xC2\x80"},
    {0x7FF, "\xDF\xBF"},
    {0x800, "\xE0\xA0\x80"},
    {0xD7FF, "\xED\x9F\xBF"},
    {0xD800, "\xED\xA0\x80"},  // the first surrogate
    {0xDBFF, "\xED\xAF\xBF"},
    {0xDC00, "\xED\xB0\x80"},
    {0xDFFF, "\xED\xBF\xBF"},  // the last surrogate
    {0xE000, "\xEE\x80\x80"},
    {0xFFFD, "\xEF\xBF\xBD"},
    {0xFFFF, "\xEF\xBF\xBF"},
    {0x10000, "\xF0\x90\x80\x80"},
    {0x10FFFF, "\xF4\x8F\xBF\xBF"},
};

bool is_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDFFF;
}

TEST(Utf8CodecTest, EncodesAndDecodesTheEdges) {
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(e.c));
    std::string encoded;
    append_utf8(encoded, e.c);
    EXPECT_EQ(encoded, e.bytes);
    EXPECT_EQ(sequence_length(e.bytes[0]), e.bytes.size());
    // Alone, after other text and before other text; forwards and backwards.
    const std::string text = "a" + e.bytes + "z";
    for (const Surrogates mode : {Surrogates::Rejected, Surrogates::Allowed}) {
      const bool valid = mode == Surrogates::Allowed || !is_surrogate(e.c);
      for (const Utf8Decoded& d :
           {decode_scalar_at(e.bytes, 0, mode), decode_scalar_at(text, 1, mode),
            decode_scalar_before(text, 1 + e.bytes.size(), mode)}) {
        ASSERT_EQ(d.has_value(), valid);
        if (valid) {
          EXPECT_EQ(d->value, e.c);
          EXPECT_EQ(d->length, e.bytes.size());
        } else {
          EXPECT_EQ(d.error(), 1u);  // ED then a byte above 9F: the lead alone is the subpart
        }
      }
    }
  }
}

// Bytes that are no sequence at their start, and the length of the maximal invalid subpart.
struct InvalidCase {
  std::string bytes;
  std::size_t subpart;
};

TEST(Utf8CodecTest, MaximalInvalidSubparts) {
  const InvalidCase cases[] = {
      {"\x80", 1},  // a continuation byte cannot lead
      {"\xBF\xBF", 1},
      {"\xC0\x80", 1},  // overlong forms of U+0000 and U+007F
      {"\xC1\xBF", 1},
      {"\xE0\x9F\xBF", 1},      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", 1},  // overlong U+FFFF
      {"\xF4\x90\x80\x80", 1},  // U+110000
      {"\xF5\x80\x80\x80", 1},  // leads that would start values above U+10FFFF
      {"\xFF", 1},
      {"\xC3", 1},  // cut short by the end
      {"\xE4\xB8", 2},
      {"\xF0\x9F\x98", 3},
      {"\xC3z", 1},  // cut short by a byte that is no continuation
      {"\xE4\xB8z", 2},
      {"\xF0\x9F\x98z", 3},
      {"\xF1\x80\x80\xC3\xA9", 3},  // cut short by the next lead
      {"\xE4\xC3\xA9", 1},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes: " << shown(c.bytes));
    for (const Surrogates mode : {Surrogates::Rejected, Surrogates::Allowed}) {
      const Utf8Decoded d = decode_scalar_at(c.bytes, 0, mode);
      ASSERT_FALSE(d.has_value());
      EXPECT_EQ(d.error(), c.subpart);
      EXPECT_EQ(decoded_length(d), c.subpart);
    }
  }
}

TEST(Utf8CodecTest, NoSequenceEndsBeforeAStrayOrUnfinishedByte) {
  const struct {
    std::string bytes;
    std::size_t end;
  } cases[] = {
      {"\x80", 1},
      {"a\xE4\xB8", 3},             // E4 B8 still waits for a byte
      {"\xE4\xB8\xAD\xAD", 4},      // one continuation too many
      {"\x80\x80\x80\x80\xBF", 5},  // no lead within reach
      {"\xF0\x9F\x98\x80\x80", 5},
      {"\xC0\xAF", 2},  // an overlong form
  };
  for (const auto& [bytes, end] : cases) {
    const Utf8Decoded d = decode_scalar_before(bytes, end);
    ASSERT_FALSE(d.has_value()) << shown(bytes);
    EXPECT_EQ(d.error(), 1u) << shown(bytes);
  }
}

TEST(Utf8CodecTest, LengthsAnnouncedByEachKindOfByte) {
  const struct {
    unsigned char byte;
    std::size_t length;
  } cases[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2}, {0xDF, 2},
      {0xE0, 3}, {0xED, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
  };
  for (const auto& [byte, length] : cases) {
    EXPECT_EQ(sequence_length(static_cast<char>(byte)), length) << std::hex << +byte;
    EXPECT_EQ(is_continuation_byte(static_cast<char>(byte)), byte >= 0x80 && byte <= 0xBF);
  }
}

TEST(Utf8CodecTest, SurrogatePairs) {
  const struct {
    char32_t c;
    bool high, low;
  } units[] = {
      {0xD7FF, false, false}, {0xD800, true, false}, {0xDBFF, true, false},
      {0xDC00, false, true},  {0xDFFF, false, true}, {0xE000, false, false},
  };
  for (const auto& [c, high, low] : units) {
    EXPECT_EQ(is_high_surrogate(c), high) << std::hex << static_cast<unsigned>(c);
    EXPECT_EQ(is_low_surrogate(c), low) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(combine_surrogates(0xD800, 0xDC00), U'\U00010000');
  EXPECT_EQ(combine_surrogates(0xD83D, 0xDE00), U'\U0001F600');
  EXPECT_EQ(combine_surrogates(0xDBFF, 0xDFFF), U'\U0010FFFF');
}

TEST(Utf8Test, ValidityAndLossyForm) {
  const Case cases[] = {
      {"", true, ""},
      {"plain", true, "plain"},
      {"\u00e9\u4e2d\U0010FFFF", true, "\u00e9\u4e2d\U0010FFFF"},
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},
      {"\xFF", false, kFffd},
      {"\x80", false, kFffd},                                      // a lone continuation byte
      {"\xC0\xAF", false, kFffd + kFffd},                          // an overlong form
      {"\xE0\x80\xAF", false, kFffd + kFffd + kFffd},              // an overlong three-byte form
      {"\xED\xA0\x80", false, kFffd + kFffd + kFffd},              // an encoded surrogate
      {"\xF4\x90\x80\x80", false, kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"ab\xE4\xB8", false, "ab" + kFffd},                         // truncated at the end
      {"\xE4\xB8z", false, kFffd + "z"},                           // truncated before a letter
      {"\xF0\x9F\x98", false, kFffd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes: " << testing::PrintToString(c.bytes));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy);
  }
}

TEST(Utf8Test, TrimsTrailingWhiteSpaceOnly) {
  EXPECT_EQ(trim_trailing_white_space(" a b \r\n"), " a b");
  EXPECT_EQ(trim_trailing_white_space("x\u00a0\u3000\u2029"), "x");
  EXPECT_EQ(trim_trailing_white_space("\t \n"), "");
  // Not White_Space, although they look blank or once were.
  for (const char* kept : {"x\u200b", "x\u180e", "x\ufeff", "x\u2060"}) {
    EXPECT_EQ(trim_trailing_white_space(kept), kept);
  }
  // The rest of White_Space goes too, in its one-, two- and three-byte forms.
  const char32_t white_space[] = {0x0B,   0x0C,   0x85,   0xA0,   0x1680, 0x2000, 0x2005,
                                  0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (const char32_t c : white_space) {
    std::string text = "x";
    append_utf8(text, c);
    EXPECT_EQ(trim_trailing_white_space(text), "x") << std::hex << static_cast<unsigned>(c);
  }
}

TEST(Utf8Test, CountsScalarValues) {
  EXPECT_EQ(count_scalars(""), 0u);
  EXPECT_EQ(count_scalars("a\u00e9\u4e2d\U0001F600"), 4u);
}

TEST(Utf8Test, CompleteSequencesStopBeforeATruncatedCharacter) {
  const struct {
    std::string bytes;
    std::size_t length;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"ab\xC3", 2},
      {"ab\xC3\xA9", 4},
      {"a\xE2\x82", 1},
      {"a\xE2\x82\xAC", 4},
      {"\xF0\x9F\x98", 0},
      {"x\xF0\x9F\x98\x80", 5},
      {"\x80\x80\x80\x80\x80", 5},  // no lead byte in reach: not UTF-8, nothing to keep together
  };
  for (const auto& [bytes, length] : cases) {
    EXPECT_EQ(complete_sequences_length(bytes), length) << shown(bytes);
  }
}

struct DecodeCase {
  const char* bytes;  // lead byte first
  Utf8Decoder::Step last;
  char32_t value;  // when complete
};

TEST(Utf8DecoderTest, CharactersAndBadContinuations) {
  const DecodeCase cases[] = {
      {"\xC3\xA9", Utf8Decoder::Step::Complete, U'\u00e9'},
      {"\xE4\xB8\xAD", Utf8Decoder::Step::Complete, U'\u4e2d'},
      {"\xF4\x8F\xBF\xBF", Utf8Decoder::Step::Complete, U'\U0010FFFF'},
      {"\xC3"
       "a",
       Utf8Decoder::Step::Invalid, 0},
      {"\xE0\x80", Utf8Decoder::Step::Invalid, 0},      // overlong
      {"\xED\xA0", Utf8Decoder::Step::Invalid, 0},      // surrogate
      {"\xF4\x90", Utf8Decoder::Step::Invalid, 0},      // above U+10FFFF
      {"\xE4\xB8\x1B", Utf8Decoder::Step::Invalid, 0},  // cut by an escape
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.bytes)));
    const std::string bytes = c.bytes;
    Utf8Decoder d;
    d.begin(static_cast<std::uint8_t>(bytes[0]));
    Utf8Decoder::Step step = Utf8Decoder::Step::More;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      ASSERT_EQ(step, Utf8Decoder::Step::More);
      step = d.feed(static_cast<std::uint8_t>(bytes[i]));
    }
    EXPECT_EQ(step, c.last);
    if (c.last == Utf8Decoder::Step::Complete) {
      EXPECT_EQ(d.value(), c.value);
    }
  }
}

}  // namespace
}  // namespace flip
