// SPDX-License-Identifier: MIT
#include "text/reverse.h"

#include <gtest/gtest.h>

#include <string>

#include "reference.h"
#include "sample_text.h"
#include "text/utf8.h"

namespace flip {
namespace {

struct Case {
  const char* input;
  const char* whole;
  const char* lines;
};

// Texts with a combining mark, an astral character and a byte-order mark are spelled in UTF-8.
const Case kCases[] = {
    {"", "", ""},
    {"abc", "cba", "cba"},
    {"\n", "\n", ""},
    {"\n\n", "\n\n", "\n"},
    {"abc\n", "\ncba", "cba"},
    {"ab\ncd", "dc\nba", "ba\ndc"},
    {"a\n\nb", "b\n\na", "a\n\nb"},
    {"ab\r\ncd\r\n", "\n\rdc\n\rba", "ba\ndc"},
    {"a\r\n\r\nb", "b\n\r\n\ra", "a\n\nb"},
    {"ab\rcd\n", "\ndc\rba", "dc\rba"},
    {"ab\r", "\rba", "\rba"},
    {"\r", "\r", "\r"},
    {"\r\n", "\n\r", ""},
    {"ab\r\r\n", "\n\r\rba", "\rba"},
    {"a\r\r\nb\r", "\rb\n\r\ra", "\ra\n\rb"},
    {"h\u00e9llo", "oll\u00e9h", "oll\u00e9h"},
    {"e\u0301", "\u0301e", "\u0301e"},
    {"a\U0001F600b", "b\U0001F600a", "b\U0001F600a"},
    {"\uFEFFab\ncd", "dc\nba\uFEFF", "ba\uFEFF\ndc"},
    {"a\vb\fc\u0085d\u2028e", "e\u2028d\u0085c\fb\va", "e\u2028d\u0085c\fb\va"},
};

std::string whole(std::string text) {
  reverse_text_in_place(text);
  return text;
}

std::string lines(std::string text) {
  text.resize(reverse_lines_in_place(text));
  return text;
}

TEST(ReverseTest, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "input: " << testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(whole(c.input), c.whole);
    EXPECT_EQ(lines(c.input), c.lines);
    EXPECT_EQ(whole(whole(c.input)), c.input);
  }
}

// Scalar values of every encoded length, NUL and the other controls among them, in lines that
// end in LF or CR LF, with lone carriage returns mixed in.
TEST(ReverseTest, PropertiesOnGeneratedText) {
  const sample::Mix mix{.ascii = 40,
                        .two = 15,
                        .three = 15,
                        .four = 15,
                        .lone_cr = 10,
                        .crlf_lines = 50,
                        .max_line = 8};
  for (std::size_t n = 0; n < 600; ++n) {
    const std::string text = sample::make_text(mix, n, n);
    SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(text));
    const std::string reversed = whole(text);
    EXPECT_EQ(reversed.size(), text.size());
    EXPECT_TRUE(is_valid_utf8(reversed));
    EXPECT_EQ(whole(reversed), text);
    EXPECT_EQ(lines(text), reference::reverse_lines(text));
  }
}

}  // namespace
}  // namespace flip
