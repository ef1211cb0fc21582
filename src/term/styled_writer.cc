// SPDX-License-Identifier: MIT
#include "term/styled_writer.h"

#include <string>

namespace flip {
namespace {

// The console-attribute writer writes nothing at all without the initial attribute word, so a
// stream without one is stripped instead.
WriterMode settled_mode(os::StdStream stream, WriterMode mode, os::Console& console,
                        InitialAttributes& initial) {
  // The attribute word is asked for only in ConsoleAttributes mode; the other modes pass through
  // without touching `initial`.
  if (mode == WriterMode::ConsoleAttributes && !initial.get(stream, console)) {
    return WriterMode::Strip;
  }
  return mode;
}

}  // namespace

// Keeps the address of `out`, so the File must outlive the writer.
StyledWriter::StyledWriter(os::StdStream stream, os::File& out, WriterMode mode,
                           os::Console& console, InitialAttributes& initial)
    : out_(&out),
      mode_(settled_mode(stream, mode, console, initial)),
      console_(stream, out, console, initial) {}

std::optional<IoFailure> StyledWriter::write_text(std::string_view bytes) {
  switch (mode_) {
    case WriterMode::PassThrough:
      return out_->write_all(bytes).failure;
    case WriterMode::Strip: {
      std::string kept;
      kept.reserve(bytes.size());
      // The filter is a member, so a sequence split over two writes is still removed: after
      // "\x1b[", a second write of "0m!" sends only "!".
      strip_.strip(bytes, kept);
      return out_->write_all(kept).failure;
    }
    case WriterMode::ConsoleAttributes:
      return console_.write_text(bytes);
  }
  // Each case above returns, so this is reached only with a mode that none of them names.
  return std::nullopt;
}

StyledWriter open_styled_writer(os::StdStream stream) {
  return StyledWriter(stream, os::system_file_system().std_stream(stream),
                      choose_writer_mode(stream, system_color_environment()), os::system_console(),
                      process_initial_attributes());
}

}  // namespace flip
