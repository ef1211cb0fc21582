// SPDX-License-Identifier: MIT
#pragma once

// Select graphic rendition: the parameters of a "\x1b[...m" sequence applied to a style.
//
//   the parameters of "\x1b[1m"        add bold
//   the parameters of "\x1b[38;5;9m"   set the foreground to palette index 9
//   the parameters of "\x1b[0m"        make the style plain

#include "term/escape_parser.h"
#include "term/text_style.h"

namespace flip {

// `style` with the sequence's parameters applied in order; no parameter at all means 0.
TextStyle apply_sgr(TextStyle style, const CsiParams& params);

}  // namespace flip
