#pragma once

// Measuring and trimming the styled texts that the screens are composed of.

#include <cstddef>
#include <string_view>

#include "term/styled_text.h"

namespace flip {

// The columns a generated text takes: one per scalar value of its plain text, so the escape
// sequences of a styled span never count.
std::size_t display_width(const StyledText& text);
std::size_t display_width(std::string_view plain);

// The text without the spaces and line feeds at its end.
StyledText without_trailing_space(const StyledText& text);

}  // namespace flip
