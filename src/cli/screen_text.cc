/*
 * Measures styled text by its plain scalars and trims its end by bytes. Plain strings are wrapped
 * first, so both overloads count alike.
 */
#include "cli/screen_text.h"

#include "text/utf8.h"

namespace flip {

std::size_t display_width(const StyledText& text) {
  return count_scalars(plain_text(text));
}

std::size_t display_width(std::string_view plain) {
  StyledText text;
  text.append(plain);
  return display_width(text);
}

StyledText without_trailing_space(const StyledText& text) {
  std::string_view bytes = text.bytes();
  const std::size_t end = bytes.find_last_not_of(" \n");
  StyledText out;
  // Text of only spaces and line feeds becomes empty.
  out.append(end == std::string_view::npos ? std::string_view{} : bytes.substr(0, end + 1));
  return out;
}

}  // namespace flip
