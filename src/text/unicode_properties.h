// SPDX-License-Identifier: MIT
#pragma once

namespace flip {

// Unicode 16.0 character properties used when quoting texts.
bool is_grapheme_extend(char32_t c);

// False for the characters a quoted text escapes as not printable: code points below U+0020,
// U+007F, and the general categories Cc, Cf, Cs, Co, Cn, Zl, Zp and Zs except the space.
bool is_printable(char32_t c);

}  // namespace flip
