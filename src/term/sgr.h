#pragma once

// Select graphic rendition: the parameters of a "\x1b[...m" sequence applied to a style.
//
//   apply_sgr(style, "1")        adds bold
//   apply_sgr(style, "38;5;9")   sets the foreground to palette index 9
//   apply_sgr(style, "0")        makes the style plain

#include "term/escape_parser.h"
#include "term/text_style.h"

namespace flip {

// `style` with the sequence's parameters applied in order; no parameter at all means 0.
TextStyle apply_sgr(TextStyle style, const CsiParams& params);

}  // namespace flip
