// SPDX-License-Identifier: MIT
#include "term/text_style.h"

#include <gtest/gtest.h>

#include <string>

#include "term/styled_text.h"

namespace flip {
namespace {

struct RoleCase {
  StyleRole role;
  const char* open;
  // Empty exactly where `open` is: a role that writes no opening must not write a reset either.
  const char* close;
};

TEST(TextStyleTest, RoleSequences) {
  // Placeholder is the plain role. Each effect and colour gets a sequence of its own, so
  // ErrorLabel is "\x1b[1m\x1b[31m" and not "\x1b[1;31m".
  const RoleCase cases[] = {
      {StyleRole::Heading, "\x1b[1m\x1b[4m", "\x1b[0m"},
      {StyleRole::UsageHeading, "\x1b[1m\x1b[4m", "\x1b[0m"},
      {StyleRole::Literal, "\x1b[1m", "\x1b[0m"},
      {StyleRole::Placeholder, "", ""},
      {StyleRole::ErrorLabel, "\x1b[1m\x1b[31m", "\x1b[0m"},
      {StyleRole::Valid, "\x1b[32m", "\x1b[0m"},
      {StyleRole::Invalid, "\x1b[33m", "\x1b[0m"},
  };
  for (const RoleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "role " << static_cast<int>(c.role));
    const TextStyle style = role_style(c.role);
    EXPECT_EQ(open_sequence(style), c.open);
    EXPECT_EQ(close_sequence(style), c.close);
  }
}

// The reset belongs to the span, so text appended afterwards starts unstyled. The plain
// Placeholder span between two styled ones shows that it adds its text and no sequences.
TEST(TextStyleTest, PushStyledWrapsOnlyTheSpan) {
  StyledText t;
  push_styled(t, StyleRole::ErrorLabel, "error:");
  t.append(" unexpected ");
  push_styled(t, StyleRole::Placeholder, "<INPUT>");
  push_styled(t, StyleRole::Invalid, "--x");
  EXPECT_EQ(t.bytes(), "\x1b[1m\x1b[31merror:\x1b[0m unexpected <INPUT>\x1b[33m--x\x1b[0m");
  // Dropping the sequences must give back the pushed pieces joined, with nothing added between
  // them.
  EXPECT_EQ(plain_text(t), "error: unexpected <INPUT>--x");
}

struct EffectCase {
  Effect effect;
  const char* open;
};

TEST(TextStyleTest, EachEffectAlone) {
  // The curly, dotted and dashed kinds need the colon: "4;3" would be read as two parameters,
  // underline and italic. Blink is written as 5, which apply_sgr ignores, so a style with Blink
  // does not survive being read back.
  const EffectCase cases[] = {
      {Effect::Bold, "\x1b[1m"},
      {Effect::Dimmed, "\x1b[2m"},
      {Effect::Italic, "\x1b[3m"},
      {Effect::Underline, "\x1b[4m"},
      {Effect::DoubleUnderline, "\x1b[21m"},
      {Effect::CurlyUnderline, "\x1b[4:3m"},
      {Effect::DottedUnderline, "\x1b[4:4m"},
      {Effect::DashedUnderline, "\x1b[4:5m"},
      {Effect::Blink, "\x1b[5m"},
      {Effect::Invert, "\x1b[7m"},
      {Effect::Hidden, "\x1b[8m"},
      {Effect::Strikethrough, "\x1b[9m"},
  };
  for (const EffectCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << static_cast<int>(c.effect));
    const TextStyle style{.effects = {c.effect}};
    EXPECT_EQ(open_sequence(style), c.open);
    // The same full reset closes every effect; there is no separate "off" sequence for each.
    EXPECT_EQ(close_sequence(style), "\x1b[0m");
  }
}

TEST(TextStyleTest, EverythingAtOnceInOrder) {
  Effects all;
  // Inserted from last to first, so the ascending output below cannot come from the order of
  // insertion. The cast relies on the effects being numbered from 0 to kEffectCount - 1.
  for (int i = kEffectCount - 1; i >= 0; --i) all.insert(static_cast<Effect>(i));
  const TextStyle style{.foreground = AnsiColor{9},
                        .background = IndexedColor{7},
                        .underline_color = RgbColor{1, 22, 255},
                        .effects = all};
  // Effects come first in enum order, then foreground, background and underline colour.
  // AnsiColor{9} is the second bright colour, 90 + (9 - 8) = 91.
  EXPECT_EQ(open_sequence(style),
            "\x1b[1m\x1b[2m\x1b[3m\x1b[4m\x1b[21m\x1b[4:3m\x1b[4:4m\x1b[4:5m\x1b[5m\x1b[7m"
            "\x1b[8m\x1b[9m"
            "\x1b[91m\x1b[48;5;07m\x1b[58;2;01;22;255m");
}

// One colour with its expected sequence in each of the three places a style can hold it.
struct ColorCase {
  TermColor color;
  const char* foreground;
  const char* background;
  const char* underline;
};

TEST(TextStyleTest, ColorForms) {
  // AnsiColor 0 to 7 adds to 30 or 40, and 8 to 15 adds its value less 8 to 90 or 100: 15 gives 97
  // and 107. Padding to two digits, as in "05", does not change the value when the sequence is
  // read back.
  const ColorCase cases[] = {
      // 4-bit: single digits in the short forms, the underline only has the palette form.
      {AnsiColor{0}, "\x1b[30m", "\x1b[40m", "\x1b[58;5;00m"},
      {AnsiColor{7}, "\x1b[37m", "\x1b[47m", "\x1b[58;5;07m"},
      {AnsiColor{8}, "\x1b[90m", "\x1b[100m", "\x1b[58;5;08m"},
      {AnsiColor{15}, "\x1b[97m", "\x1b[107m", "\x1b[58;5;15m"},
      // 8-bit: at least two digits.
      {IndexedColor{0}, "\x1b[38;5;00m", "\x1b[48;5;00m", "\x1b[58;5;00m"},
      {IndexedColor{5}, "\x1b[38;5;05m", "\x1b[48;5;05m", "\x1b[58;5;05m"},
      {IndexedColor{42}, "\x1b[38;5;42m", "\x1b[48;5;42m", "\x1b[58;5;42m"},
      {IndexedColor{100}, "\x1b[38;5;100m", "\x1b[48;5;100m", "\x1b[58;5;100m"},
      {IndexedColor{255}, "\x1b[38;5;255m", "\x1b[48;5;255m", "\x1b[58;5;255m"},
      // 24-bit.
      {RgbColor{5, 42, 200}, "\x1b[38;2;05;42;200m", "\x1b[48;2;05;42;200m",
       "\x1b[58;2;05;42;200m"},
      {RgbColor{0, 100, 9}, "\x1b[38;2;00;100;09m", "\x1b[48;2;00;100;09m", "\x1b[58;2;00;100;09m"},
  };
  for (const ColorCase& c : cases) {
    // Wrapped in std::string so that the trace shows the escaped text alone, where a char pointer
    // would be printed with its address too.
    SCOPED_TRACE(testing::Message()
                 << "expected foreground " << testing::PrintToString(std::string(c.foreground)));
    // Each style sets a single colour and leaves the rest unset, so the whole output is that one
    // sequence.
    EXPECT_EQ(open_sequence(TextStyle{.foreground = c.color}), c.foreground);
    EXPECT_EQ(open_sequence(TextStyle{.background = c.color}), c.background);
    EXPECT_EQ(open_sequence(TextStyle{.underline_color = c.color}), c.underline);
  }
}

TEST(TextStyleTest, PlainStyleHasNoSequences) {
  const TextStyle plain;
  EXPECT_TRUE(plain.is_plain());
  EXPECT_EQ(open_sequence(plain), "");
  EXPECT_EQ(close_sequence(plain), "");
  // An underline colour counts even without an underline effect, because it writes a sequence that
  // has to be closed.
  EXPECT_FALSE(TextStyle{.underline_color = AnsiColor{1}}.is_plain());
}

}  // namespace
}  // namespace flip
