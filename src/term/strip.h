// SPDX-License-Identifier: MIT
#pragma once

// Removal of escape sequences and unprintable controls from styled text.
//
//   StripFilter f;
//   std::string out;
//   f.strip("\x1b[1mbold", out);   // out == "bold"
//   f.strip("\x1b[", out);         // a sequence may end in a later call...
//   f.strip("0m!", out);           // ...out == "bold!"
//
// Escape sequences, the lone ESC, DEL and the C0 controls other than tab, line feed, form feed
// and carriage return are dropped; all other text, every non-ASCII character included, passes.

#include <string>
#include <string_view>

#include "term/escape_table.h"
#include "text/utf8.h"

namespace flip {

// Strips a text that arrives in pieces: the parser state carries over from one call to the next.
class StripFilter {
 public:
  // Appends what `bytes` keep to `out`.
  void strip(std::string_view bytes, std::string& out);

 private:
  std::size_t skip(std::string_view bytes, std::size_t i);
  std::size_t take(std::string_view bytes, std::size_t i, std::string& out);

  ParserState state_ = ParserState::Ground;
  Utf8Decoder decoder_;
  bool taking_ = false;  // the last call ended inside a run of kept text
};

// Strips a whole text at once. Unlike StripFilter, each sequence ends where its text starts,
// and continuation bytes are kept wherever they stand.
std::string strip_whole(std::string_view bytes);

}  // namespace flip
