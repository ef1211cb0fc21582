// SPDX-License-Identifier: MIT
#include "term/text_style.h"

#include <array>
#include <string_view>

namespace flip {
namespace {

// Turns a text style into the escape sequences that switch it on and off, and holds the fixed
// style of each role. Opening walks the effects in bit order, taking each sequence from a table by
// the effect's number, then adds the colours that are set, each as a sequence of its own. Both
// tables are found by enumerator value, so their entries must keep the order of Effect and
// StyleRole.
constexpr std::array<std::string_view, kEffectCount> kEffectSequences = {
    "\x1b[1m",   "\x1b[2m",   "\x1b[3m", "\x1b[4m", "\x1b[21m", "\x1b[4:3m",
    "\x1b[4:4m", "\x1b[4:5m", "\x1b[5m", "\x1b[7m", "\x1b[8m",  "\x1b[9m",
};

struct RoleStyle {
  StyleRole role;
  TextStyle style;
};

// Indexed by StyleRole.
constexpr RoleStyle kRoleStyles[] = {
    {StyleRole::Heading, {.effects = {Effect::Bold, Effect::Underline}}},
    {StyleRole::UsageHeading, {.effects = {Effect::Bold, Effect::Underline}}},
    {StyleRole::Literal, {.effects = {Effect::Bold}}},
    {StyleRole::Placeholder, {}},
    {StyleRole::ErrorLabel, {.foreground = AnsiColor{1}, .effects = {Effect::Bold}}},
    {StyleRole::Valid, {.foreground = AnsiColor{2}}},
    {StyleRole::Invalid, {.foreground = AnsiColor{3}}},
};

// True when each entry sits at its role's own number and there are seven; role_style indexes
// without searching, so a swapped pair would give both roles the wrong style.
constexpr bool roles_in_order() {
  for (std::size_t i = 0; i < std::size(kRoleStyles); ++i) {
    if (static_cast<std::size_t>(kRoleStyles[i].role) != i) return false;
  }
  return std::size(kRoleStyles) == 7;
}
static_assert(roles_in_order());

// Numbers inside 8-bit and 24-bit sequences carry at least two digits: 5 is "05".
void append_number(std::string& out, std::uint8_t n) {
  if (n >= 100) out.push_back(static_cast<char>('0' + n / 100));
  // The tens digit is written even when zero: 7 gives "07", and 205 gives "2", then 20 % 10 = "0",
  // then "5".
  out.push_back(static_cast<char>('0' + n / 10 % 10));
  out.push_back(static_cast<char>('0' + n % 10));
}

// Where a colour goes: its selector in the extended forms, and the prefixes of the two
// 4-bit forms (none for the underline, which only has the extended forms).
struct ColorSlot {
  std::string_view extended;  // "38", "48" or "58"
  std::string_view low;       // prefix for 4-bit 0 to 7
  std::string_view high;      // prefix for 4-bit 8 to 15
};

constexpr ColorSlot kForeground{"38", "3", "9"};
constexpr ColorSlot kBackground{"48", "4", "10"};
constexpr ColorSlot kUnderline{"58", "", ""};

void append_indexed(std::string& out, const ColorSlot& slot, std::uint8_t index) {
  out += "\x1b[";
  out += slot.extended;
  out += ";5;";
  append_number(out, index);
  out += 'm';
}

void append_color(std::string& out, const ColorSlot& slot, const TermColor& color) {
  if (const auto* ansi = std::get_if<AnsiColor>(&color)) {
    // An empty prefix marks a slot without 4-bit forms. The number serves as a palette index
    // instead, so underline colour 1 becomes "\x1b[58;5;01m".
    if (slot.low.empty()) return append_indexed(out, slot, ansi->number);
    const bool bright = ansi->number >= 8;
    out += "\x1b[";
    out += bright ? slot.high : slot.low;
    // The prefix carries the brightness and the digit the colour within its eight: foreground 9
    // gives "9" and "1", so 91; background 12 gives "10" and "4", so 104.
    out.push_back(static_cast<char>('0' + ansi->number % 8));
    out += 'm';
  } else if (const auto* indexed = std::get_if<IndexedColor>(&color)) {
    append_indexed(out, slot, indexed->index);
  } else {
    const auto& rgb = std::get<RgbColor>(color);
    out += "\x1b[";
    out += slot.extended;
    out += ";2;";
    append_number(out, rgb.red);
    out += ';';
    append_number(out, rgb.green);
    out += ';';
    append_number(out, rgb.blue);
    out += 'm';
  }
}

}  // namespace

TextStyle role_style(StyleRole role) {
  return kRoleStyles[static_cast<int>(role)].style;
}

std::string open_sequence(const TextStyle& style) {
  std::string out;
  for (int i = 0; i < kEffectCount; ++i) {
    if (style.effects.contains(static_cast<Effect>(i))) out += kEffectSequences[i];
  }
  if (style.foreground) append_color(out, kForeground, *style.foreground);
  if (style.background) append_color(out, kBackground, *style.background);
  if (style.underline_color) append_color(out, kUnderline, *style.underline_color);
  return out;
}

std::string close_sequence(const TextStyle& style) {
  // Code 0 resets every attribute, not just those this style set, so text after the span is plain
  // even if another style was open before it.
  return style.is_plain() ? std::string() : std::string("\x1b[0m");
}

}  // namespace flip
