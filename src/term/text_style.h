// SPDX-License-Identifier: MIT
#pragma once

// Text styles and the select-graphic-rendition sequences that show them.
//
//   TextStyle s = role_style(StyleRole::ErrorLabel);  // bold, foreground red
//   open_sequence(s)   // "\x1b[1m\x1b[31m"
//   close_sequence(s)  // "\x1b[0m"
//   open_sequence(TextStyle{.foreground = IndexedColor{5}})  // "\x1b[38;5;05m"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "term/styled_text.h"

namespace flip {

// One of the sixteen basic colours: 0 to 7 black, red, green, yellow, blue, magenta, cyan,
// white, then 8 to 15 the bright form of each.
struct AnsiColor {
  std::uint8_t number;
  friend bool operator==(AnsiColor, AnsiColor) = default;
};

// An index into the 256-colour palette.
struct IndexedColor {
  std::uint8_t index;
  friend bool operator==(IndexedColor, IndexedColor) = default;
};

struct RgbColor {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(RgbColor, RgbColor) = default;
};

using TermColor = std::variant<AnsiColor, IndexedColor, RgbColor>;

// The effects, numbered by their bit in `Effects`; the numbering is also the order in which
// their sequences are written.
enum class Effect : std::uint8_t {
  Bold,
  Dimmed,
  Italic,
  Underline,
  DoubleUnderline,
  CurlyUnderline,
  DottedUnderline,
  DashedUnderline,
  Blink,
  Invert,
  Hidden,
  Strikethrough,
};

inline constexpr int kEffectCount = 12;

// A set of effects.
class Effects {
 public:
  constexpr Effects() = default;
  constexpr Effects(std::initializer_list<Effect> effects) {
    for (const Effect e : effects) bits_ |= bit(e);
  }

  constexpr bool contains(Effect e) const { return (bits_ & bit(e)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr void insert(Effect e) { bits_ |= bit(e); }
  constexpr void erase(Effect e) { bits_ &= static_cast<std::uint16_t>(~bit(e)); }
  constexpr std::uint16_t bits() const { return bits_; }

  friend constexpr bool operator==(Effects, Effects) = default;

 private:
  static constexpr std::uint16_t bit(Effect e) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(e));
  }
  std::uint16_t bits_ = 0;
};

struct TextStyle {
  std::optional<TermColor> foreground = std::nullopt;
  std::optional<TermColor> background = std::nullopt;
  std::optional<TermColor> underline_color = std::nullopt;
  Effects effects = {};

  bool is_plain() const {
    return !foreground && !background && !underline_color && effects.empty();
  }
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The fixed default style of a role.
TextStyle role_style(StyleRole role);

// One sequence per effect in bit order, then the foreground, background and underline
// colours; empty for a plain style.
std::string open_sequence(const TextStyle& style);

// "\x1b[0m", or empty for a plain style.
std::string close_sequence(const TextStyle& style);

}  // namespace flip
