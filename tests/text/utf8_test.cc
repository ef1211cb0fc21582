#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace flip {
namespace {

struct Case {
  std::string bytes;
  bool valid;
  std::string lossy;
};

const std::string kFffd = "\xEF\xBF\xBD";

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

}  // namespace
}  // namespace flip
