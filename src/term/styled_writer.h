// SPDX-License-Identifier: MIT
#pragma once

// Writing a styled text to a standard stream, in the form the stream wants.
//
//   StyledWriter w = open_styled_writer(os::StdStream::Error);
//   std::optional<IoFailure> failure = w.write_text(text);  // the whole text, in one piece
//
// The mode is chosen once, when the writer is opened: escape sequences pass through, are
// stripped, or become console text attributes (color_policy.h). A stream whose console
// attributes cannot be read gets the stripped text instead: wanting colour never costs the text.

#include <optional>
#include <string_view>

#include "os/console.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os.h"
#include "term/color_policy.h"
#include "term/console_writer.h"
#include "term/strip.h"
#include "term/styled_text.h"

namespace flip {

class StyledWriter {
 public:
  // `mode` as chosen; ConsoleAttributes becomes Strip when the stream's initial attribute word
  // cannot be read (a pipe, a detached console). `out` is the File of `stream`.
  StyledWriter(os::StdStream stream, os::File& out, WriterMode mode, os::Console& console,
               InitialAttributes& initial);

  WriterMode mode() const { return mode_; }

  // Writes the text; the program is single-threaded, so nothing else writes to the stream
  // while this runs. A failure ends the write and is returned.
  [[nodiscard]] std::optional<IoFailure> write_text(std::string_view bytes);
  [[nodiscard]] std::optional<IoFailure> write_text(const StyledText& text) {
    return write_text(text.bytes());
  }

 private:
  os::File* out_;
  WriterMode mode_;
  StripFilter strip_;
  ConsoleAttributeWriter console_;
};

// A writer for `stream`, its mode chosen from this process's environment and the stream.
StyledWriter open_styled_writer(os::StdStream stream);

}  // namespace flip
