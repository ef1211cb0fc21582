// Provisional: replaced by tables generated from the Unicode character database.
#include "unicode_properties.h"

namespace flip {

bool is_grapheme_extend(char32_t c) { return c >= 0x300 && c <= 0x36F; }

bool is_printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  return c != 0xA0 && c != 0xAD;
}

}  // namespace flip
