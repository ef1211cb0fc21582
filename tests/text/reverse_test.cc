#include "text/reverse.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "reference.h"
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
    {"h\u00e9llo", "oll\u00e9h", "oll\u00e9h"},
    {"e\u0301", "\u0301e", "\u0301e"},
    {"a\U0001F600b", "b\U0001F600a", "b\U0001F600a"},
    {"\uFEFFab\ncd", "dc\nba\uFEFF", "ba\uFEFF\ndc"},
    {"a\vb\fc\u0085d\u2028e", "e\u2028d\u0085c\fb\va", "e\u2028d\u0085c\fb\va"},
};

TEST(ReverseTest, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "input: " << testing::PrintToString(std::string(c.input)));
    EXPECT_EQ(reverse_text(c.input), c.whole);
    EXPECT_EQ(reverse_lines(c.input), c.lines);
    EXPECT_EQ(reverse_text(reverse_text(c.input)), c.input);
  }
}

TEST(SplitLinesTest, KeepsEmptyLinesAndLoneCarriageReturns) {
  using Lines = std::vector<std::string_view>;
  EXPECT_EQ(split_lines(""), Lines{});
  EXPECT_EQ(split_lines("\n"), Lines{""});
  EXPECT_EQ(split_lines("a\n\nb"), (Lines{"a", "", "b"}));
  EXPECT_EQ(split_lines("a\r\r\nb\r"), (Lines{"a\r", "b\r"}));
}

// Valid UTF-8 of scalar values of every encoded length, with line feeds and carriage returns
// mixed in.
std::string random_text(std::mt19937& rng, std::size_t scalars) {
  static constexpr char32_t kPool[] = {'a',    'Z',     '\n',    '\r',     ' ',
                                       0xE9,   0x7FF,   0x800,   0x4E2D,   0xFFFD,
                                       0xFEFF, 0x10000, 0x1F600, 0x10FFFF, 0};
  std::string out;
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kPool) - 1);
  for (std::size_t i = 0; i < scalars; ++i) append_utf8(out, kPool[pick(rng)]);
  return out;
}

TEST(ReverseTest, PropertiesOnGeneratedText) {
  std::mt19937 rng(20261222);
  for (std::size_t n = 0; n < 300; ++n) {
    const std::string text = random_text(rng, n);
    SCOPED_TRACE(testing::Message() << "text: " << testing::PrintToString(text));
    const std::string reversed = reverse_text(text);
    EXPECT_EQ(reversed.size(), text.size());
    EXPECT_TRUE(is_valid_utf8(reversed));
    EXPECT_EQ(reverse_text(reversed), text);
    EXPECT_EQ(reverse_lines(text), reference::reverse_lines(text));
  }
}

}  // namespace
}  // namespace flip
