// SPDX-License-Identifier: MIT
#include "term/strip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "term/styled_text.h"

namespace flip {
namespace {

using namespace std::string_literals;

struct StripCase {
  std::vector<std::string> chunks;  // the calls of one filter, in order
  std::string kept;
};

const StripCase kStripCases[] = {
    // Escape sequences.
    {{"a\x1b[1;31mb\x1b[0m"}, "ab"},
    {{"\x1b[?25l\x1b[2J\x1b[10;20Hx"}, "x"},
    {{"\x1b]0;title\x07text"}, "text"},
    {{"\x1b]8;;http://example.com\x1b\\link\x1b]8;;\x1b\\"}, "link"},
    {{"\x1b]0;t\xc3\xa9tle\x07!"}, "!"},
    {{"\x1bPq#0;2;0;0;0\x1b\\after"}, "after"},
    {{"\x1bXsos\x1b\\a\x1b^pm\x1b\\b\x1b_apc\x1b\\c"}, "abc"},
    {{"\x1b(Bx\x1b"
      "7y"},
     "xy"},
    // The lone ESC swallows the byte that follows it, or nothing at the end.
    {{"a\x1b"
      "bc"},
     "ac"},
    {{"abc\x1b"}, "abc"},
    // DEL and C0 controls; the four layout controls stay.
    {{"a\x7f"
      "b"},
     "ab"},
    {{"a\x01\x02\x07\x08"
      "b\x0b\x0e\x1f"
      "c\x00"
      "d"s},
     "abcd"},
    {{"a\tb\nc\fd\re"}, "a\tb\nc\fd\re"},
    // Cancel ends a sequence; what follows is text.
    {{"\x1b[31\x18m"}, "m"},
    {{"\x1b]0;x\x1a"
      "y"},
     "y"},
    // A layout control inside a sequence passes, and the rest of the sequence becomes text.
    {{"\x1b[1\t2mX"}, "\t2mX"},
    {{"\x1b\nA"}, "\nA"},
    {{"\x1b[1\r;2m"}, "\r;2m"},
    {{"\x1b[1\x0c"
      "m"},
     "\x0cm"},
    // Inside strings the layout controls are dropped with the string.
    {{"\x1b]0;a\tb\x07"
      "c"},
     "c"},
    {{"\x1bPa\nb\x1b\\c"}, "c"},
    // Non-ASCII text passes whole; bare C1 controls and stray bytes do not.
    {{"h\xc3\xa9llo \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"},
     "h\xc3\xa9llo \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"},
    {{"\x1b[1m\xe4\xb8\xad\x1b[0m"}, "\xe4\xb8\xad"},
    {{"\xc2\x85x"}, "\xc2\x85x"},
    {{"a\x85\x9b\xa9\xff"
      "b"},
     "ab"},
    // A character cut short: its lead stays, the byte after it is read afresh.
    {{"\xe4\xb8\x1b[0mx"}, "\xe4\xb8x"},
    // Pieces of one sequence or character arriving in separate calls.
    {{"\x1b[3", "1mred"}, "red"},
    {{"\x1b", "[0mx"}, "x"},
    {{"\x1b]0;ti", "tle\x07", "ok"}, "ok"},
    {{"\xe4\xb8", "\xadx"}, "\xe4\xb8\xadx"},
    {{"a", "", "b"}, "ab"},
    // After a layout control inside a sequence the rest of it is text, also when the text goes
    // on in the next call.
    {{"\x1b[1\t", "xy"}, "\txy"},
    {{"\x1b[1\txy"}, "\txy"},
    {{"\x1b[1\tx", "y\x1b[0m"}, "\txy"},
    {{"\x1b[1", "\t", "m"}, "\tm"},
};

TEST(StripFilterTest, Cases) {
  for (const StripCase& c : kStripCases) {
    SCOPED_TRACE(testing::Message() << "chunks: " << testing::PrintToString(c.chunks));
    StripFilter filter;
    std::string out;
    for (const std::string& chunk : c.chunks) filter.strip(chunk, out);
    EXPECT_EQ(out, c.kept);
  }
}

struct PlainCase {
  std::string bytes;
  std::string filtered;  // what StripFilter keeps
  std::string plain;     // what plain_text keeps
};

TEST(PlainTextTest, SameRulesWithItsTwoDifferences) {
  const PlainCase cases[] = {
      {"\x1b[1m\x1b[4mUsage:\x1b[0m x", "Usage: x", "Usage: x"},
      {"\x1b]0;t\x07 \xc3\xa9", " \xc3\xa9", " \xc3\xa9"},
      {"", "", ""},
      // The sequence a layout control interrupted holds on in the filter, not in plain_text.
      {"\x1b[1\t2m\x01x", "\t2m", "\t2mx"},
      // Stray continuation bytes are kept by plain_text only.
      {"a\xa9"
       "b",
       "ab",
       "a\xa9"
       "b"},
      // ...but only after text: right after a sequence they are dropped like any C1 byte.
      {"\x1b[0m\x80\xbf", "", ""},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes: " << testing::PrintToString(c.bytes));
    StripFilter filter;
    std::string out;
    filter.strip(c.bytes, out);
    EXPECT_EQ(out, c.filtered);
    StyledText t;
    t.append(c.bytes);
    EXPECT_EQ(plain_text(t), c.plain);
  }
}

TEST(PlainTextTest, AgreesWithOneCallOfTheFilter) {
  // Where neither difference applies (no stray continuation byte, no sequence resumed after
  // text), plain_text keeps what one call of the filter keeps.
  for (const StripCase& c : kStripCases) {
    std::string whole;
    for (const std::string& chunk : c.chunks) whole += chunk;
    const bool continuation = std::any_of(whole.begin(), whole.end(), [](char b) {
      return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
    });
    if (continuation) continue;
    SCOPED_TRACE(testing::Message() << "bytes: " << testing::PrintToString(whole));
    StripFilter filter;
    std::string once;
    filter.strip(whole, once);
    StyledText t;
    t.append(whole);
    EXPECT_EQ(plain_text(t), once);
  }
}

}  // namespace
}  // namespace flip
