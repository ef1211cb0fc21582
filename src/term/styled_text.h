// SPDX-License-Identifier: MIT
#pragma once

// Styled text: UTF-8 with select-graphic-rendition escape sequences around styled spans.
//
//   StyledText t;
//   push_styled(t, StyleRole::ErrorLabel, "error:");   // "\x1b[1m\x1b[31merror:\x1b[0m"
//   t.append(" unexpected argument");
//   plain_text(t)                                       // "error: unexpected argument"

#include <string>
#include <string_view>

namespace flip {

// The roles of generated text; each has a fixed default style.
enum class StyleRole { Heading, UsageHeading, Literal, Placeholder, ErrorLabel, Valid, Invalid };

class StyledText {
 public:
  // Appends unstyled text.
  void append(std::string_view text) { bytes_ += text; }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Appends `text` as one span of `role`: the role's opening sequence, the text, its closing one.
void push_styled(StyledText& out, StyleRole role, std::string_view text);

// The text with every escape sequence stripped.
std::string plain_text(const StyledText& text);

}  // namespace flip
