// SPDX-License-Identifier: MIT
#include "term/styled_text.h"

#include "term/strip.h"
#include "term/text_style.h"

namespace flip {

// Brackets text with the sequences of its role's style, both empty for a plain one such as
// Placeholder, and strips them on request.
void push_styled(StyledText& out, StyleRole role, std::string_view text) {
  const TextStyle style = role_style(role);
  out.append(open_sequence(style));
  out.append(text);
  out.append(close_sequence(style));
}

std::string plain_text(const StyledText& text) {
  return strip_whole(text.bytes());
}

}  // namespace flip
