// SPDX-License-Identifier: MIT
#include "term/sgr.h"

#include <gtest/gtest.h>

#include <string>

namespace flip {
namespace {

// Runs "\x1b[" + params + "m" through the parser and applies it to `start`.
TextStyle apply_params(const std::string& params, const TextStyle& start) {
  // Only csi_dispatch does anything: the sequences fed in hold no text and no controls. It ignores
  // the final byte because apply_params always ends with "m".
  struct Apply final : EscapeHandler {
    TextStyle style;
    void print(std::string_view) override {}
    void execute(std::uint8_t) override {}
    void csi_dispatch(const CsiParams& p, std::string_view, bool, std::uint8_t) override {
      // The current style goes in and the new one replaces it, so whatever the parameters don't
      // touch carries over from the start style.
      style = apply_sgr(style, p);
    }
  } handler;
  // Must be set before any byte is parsed, since the dispatch at the final "m" reads it.
  handler.style = start;
  EscapeParser parser;
  // The cast keeps the byte's value where char is signed.
  for (const char b : "\x1b[" + params + "m") parser.advance(static_cast<std::uint8_t>(b), handler);
  return handler.style;
}

// The start style for cases where something must be cleared or must survive; from a plain start, a
// reset and an ignored parameter would look the same.
const TextStyle kBoldRed{.foreground = AnsiColor{1}, .effects = {Effect::Bold}};

struct Case {
  // Only what stands between "[" and "m"; empty gives the bare sequence "\x1b[m".
  std::string params;
  TextStyle start;
  TextStyle result;
};

TEST(SgrTest, Parameters) {
  // An incomplete colour form is consumed whole: in "38;2;1;2" a 2 read alone would add Dimmed,
  // yet bold red stays as it was. After an unknown kind, as in "38;7;1", only the 38 is dropped.
  // The low byte of 257 is 1, hence IndexedColor{1}.
  const Case cases[] = {
      // Reset, also by an empty sequence.
      {"0", kBoldRed, {}},
      {"", kBoldRed, {}},
      // Effects.
      {"1", {}, {.effects = {Effect::Bold}}},
      {"2", {}, {.effects = {Effect::Dimmed}}},
      {"3", {}, {.effects = {Effect::Italic}}},
      {"7", {}, {.effects = {Effect::Invert}}},
      {"8", {}, {.effects = {Effect::Hidden}}},
      {"9", {}, {.effects = {Effect::Strikethrough}}},
      {"21", {}, {.effects = {Effect::DoubleUnderline}}},
      {"1", kBoldRed, kBoldRed},
      // Underline and its kinds.
      {"4", {}, {.effects = {Effect::Underline}}},
      {"4:0", {.effects = {Effect::Underline}}, {}},
      {"4:1", {}, {.effects = {Effect::Underline}}},
      {"4:2", {}, {.effects = {Effect::DoubleUnderline}}},
      {"4:3", {}, {.effects = {Effect::CurlyUnderline}}},
      {"4:4", {}, {.effects = {Effect::DottedUnderline}}},
      {"4:5", {}, {.effects = {Effect::DashedUnderline}}},
      {"4:6", {}, {.effects = {Effect::Underline}}},
      // 4-bit colours and their removal.
      {"30", {}, {.foreground = AnsiColor{0}}},
      {"37", {}, {.foreground = AnsiColor{7}}},
      {"90", {}, {.foreground = AnsiColor{8}}},
      {"97", {}, {.foreground = AnsiColor{15}}},
      {"40", {}, {.background = AnsiColor{0}}},
      {"47", {}, {.background = AnsiColor{7}}},
      {"100", {}, {.background = AnsiColor{8}}},
      {"107", {}, {.background = AnsiColor{15}}},
      {"39", kBoldRed, {.effects = {Effect::Bold}}},
      {"49", {.background = AnsiColor{4}}, {}},
      // Extended colours, as following parameters and as sub-parameters; 8-bit takes the low
      // byte.
      {"38;5;09", {}, {.foreground = IndexedColor{9}}},
      {"48;5;200", {}, {.background = IndexedColor{200}}},
      {"58;5;1", {}, {.underline_color = IndexedColor{1}}},
      {"38;5;257", {}, {.foreground = IndexedColor{1}}},
      {"38;2;05;42;200", {}, {.foreground = RgbColor{5, 42, 200}}},
      {"48;2;1;2;3", {}, {.background = RgbColor{1, 2, 3}}},
      {"58;2;1;2;3", {}, {.underline_color = RgbColor{1, 2, 3}}},
      {"38:5:9", {}, {.foreground = IndexedColor{9}}},
      {"48:2:1:2:3", {}, {.background = RgbColor{1, 2, 3}}},
      // Several parameters in one sequence apply in order.
      {"1;31", {}, kBoldRed},
      {"31;0;32", {}, {.foreground = AnsiColor{2}}},
      {"38;5;9;1", {}, {.foreground = IndexedColor{9}, .effects = {Effect::Bold}}},
      {"4;31", {}, {.foreground = AnsiColor{1}, .effects = {Effect::Underline}}},
      // Incomplete or unknown colour forms, and unknown parameters, change nothing.
      {"38;5", kBoldRed, kBoldRed},
      {"38;2;1;2", kBoldRed, kBoldRed},
      {"38;7;1", {}, {.effects = {Effect::Bold, Effect::Invert}}},  // 7 and 1 stand alone
      {"5", {}, {}},
      {"22", kBoldRed, kBoldRed},
      {"65535", kBoldRed, kBoldRed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "parameters " << testing::PrintToString(c.params));
    // Each call builds its own handler and parser, so no case depends on the one before.
    EXPECT_EQ(apply_params(c.params, c.start), c.result);
  }
}

TEST(SgrTest, OwnSequencesRoundTrip) {
  // Every role's opening sequence, read back, gives the role's style.
  for (int r = 0; r < 7; ++r) {
    // The cast ties the loop bound to the number of roles; a role with a value above 6 would go
    // unchecked.
    const TextStyle style = role_style(static_cast<StyleRole>(r));
    const std::string open = open_sequence(style);
    // Starts plain and is carried from sequence to sequence, as a style may open with several. A
    // role with an empty opening sequence skips the loop and must itself be plain.
    TextStyle read;
    for (std::size_t at = 0; at < open.size();) {
      // Parameters are digits, ";" and ":", so the next "m" is the end of the sequence that starts
      // at `at`.
      const std::size_t end = open.find('m', at);
      // Skips ESC and "[", and leaves out the "m". For "\x1b[1m\x1b[31m" the first pass has at 0
      // and end 3 and takes "1"; the second has at 4 and end 8 and takes "31"; then at is 9, the
      // size, and the loop ends.
      read = apply_params(open.substr(at + 2, end - at - 2), read);
      at = end + 1;
    }
    SCOPED_TRACE(testing::Message() << "role " << r);
    EXPECT_EQ(read, style);
  }
}

}  // namespace
}  // namespace flip
