// SPDX-License-Identifier: MIT
#include "term/sgr.h"

#include <array>

namespace flip {
namespace {

struct EffectCode {
  std::uint16_t code;
  Effect effect;
};

constexpr EffectCode kEffectCodes[] = {
    {1, Effect::Bold},
    {2, Effect::Dimmed},
    {3, Effect::Italic},
    {7, Effect::Invert},
    {8, Effect::Hidden},
    {9, Effect::Strikethrough},
    {21, Effect::DoubleUnderline},
};

// The underline kinds that a sub-parameter of 4 selects, from 2 on.
constexpr Effect kUnderlineKinds[] = {Effect::DoubleUnderline, Effect::CurlyUnderline,
                                      Effect::DottedUnderline, Effect::DashedUnderline};

void apply_underline(TextStyle& style, std::span<const std::uint16_t> param) {
  style.effects.insert(Effect::Underline);
  if (param.size() < 2) return;
  const std::uint16_t kind = param[1];
  if (kind == 0 || (kind >= 2 && kind <= 5)) style.effects.erase(Effect::Underline);
  if (kind >= 2 && kind <= 5) style.effects.insert(kUnderlineKinds[kind - 2]);
}

// Reads an extended colour, "5;n" or "2;r;g;b", from the values after the selector.
std::optional<TermColor> extended_color(std::span<const std::uint16_t> v) {
  const auto low = [](std::uint16_t n) { return static_cast<std::uint8_t>(n & 0xFF); };
  if (v.size() >= 2 && v[0] == 5) return IndexedColor{low(v[1])};
  if (v.size() >= 4 && v[0] == 2) return RgbColor{low(v[1]), low(v[2]), low(v[3])};
  return std::nullopt;
}

std::optional<TermColor>* color_slot(TextStyle& style, std::uint16_t selector) {
  switch (selector) {
    case 38:
      return &style.foreground;
    case 48:
      return &style.background;
    default:
      return &style.underline_color;
  }
}

// An extended colour: given as sub-parameters ("38:5:9") or in the parameters that follow
// ("38;5;9"), which it then uses up. Returns how many parameters it took.
int apply_extended(TextStyle& style, const CsiParams& params, int i) {
  const std::span<const std::uint16_t> param = params[i];
  if (param.size() > 1) {
    if (auto color = extended_color(param.subspan(1))) *color_slot(style, param[0]) = *color;
    return 1;
  }
  if (i + 1 >= params.size()) return 1;
  const std::uint16_t mode = params[i + 1][0];
  const int need = mode == 5 ? 2 : mode == 2 ? 4 : 0;
  if (need == 0) return 1;  // not a colour form: the parameters after it stand alone
  if (i + need >= params.size()) return params.size() - i;  // cut short: nothing to apply
  std::array<std::uint16_t, 4> values{};
  for (int j = 0; j < need; ++j) values[j] = params[i + 1 + j][0];
  if (auto color = extended_color({values.data(), static_cast<std::size_t>(need)})) {
    *color_slot(style, param[0]) = *color;
  }
  return 1 + need;
}

// Applies parameter `i` and says how many parameters it used.
int apply_param(TextStyle& style, const CsiParams& params, int i) {
  const std::span<const std::uint16_t> param = params[i];
  const std::uint16_t code = param[0];
  for (const EffectCode& e : kEffectCodes) {
    if (e.code == code) {
      style.effects.insert(e.effect);
      return 1;
    }
  }
  if (code == 0) {
    style = TextStyle{};
  } else if (code == 4) {
    apply_underline(style, param);
  } else if (code >= 30 && code <= 37) {
    style.foreground = AnsiColor{static_cast<std::uint8_t>(code - 30)};
  } else if (code >= 90 && code <= 97) {
    style.foreground = AnsiColor{static_cast<std::uint8_t>(code - 90 + 8)};
  } else if (code == 39) {
    style.foreground.reset();
  } else if (code >= 40 && code <= 47) {
    style.background = AnsiColor{static_cast<std::uint8_t>(code - 40)};
  } else if (code >= 100 && code <= 107) {
    style.background = AnsiColor{static_cast<std::uint8_t>(code - 100 + 8)};
  } else if (code == 49) {
    style.background.reset();
  } else if (code == 38 || code == 48 || code == 58) {
    return apply_extended(style, params, i);
  }
  return 1;
}

}  // namespace

TextStyle apply_sgr(TextStyle style, const CsiParams& params) {
  if (params.empty()) return TextStyle{};
  for (int i = 0; i < params.size();) i += apply_param(style, params, i);
  return style;
}

}  // namespace flip
