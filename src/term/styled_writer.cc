// SPDX-License-Identifier: MIT
#include "term/styled_writer.h"

#include <string>

namespace flip {
namespace {

// The console-attribute writer writes nothing at all without the initial attribute word, so a
// stream without one is stripped instead.
WriterMode settled_mode(os::StdStream stream, WriterMode mode, os::Console& console,
                        InitialAttributes& initial) {
  if (mode == WriterMode::ConsoleAttributes && !initial.get(stream, console)) {
    return WriterMode::Strip;
  }
  return mode;
}

}  // namespace

StyledWriter::StyledWriter(os::StdStream stream, WriterMode mode, os::Console& console,
                           InitialAttributes& initial)
    : stream_(stream),
      mode_(settled_mode(stream, mode, console, initial)),
      console_(stream, console, initial) {}

std::optional<IoFailure> StyledWriter::write_text(std::string_view bytes) {
  switch (mode_) {
    case WriterMode::PassThrough: {
      const std::string_view pieces[] = {bytes};
      return os::write_std(stream_, pieces);
    }
    case WriterMode::Strip: {
      std::string kept;
      kept.reserve(bytes.size());
      strip_.strip(bytes, kept);
      const std::string_view pieces[] = {kept};
      return os::write_std(stream_, pieces);
    }
    case WriterMode::ConsoleAttributes:
      return console_.write_text(bytes);
  }
  return std::nullopt;
}

StyledWriter open_styled_writer(os::StdStream stream) {
  return StyledWriter(stream, choose_writer_mode(stream, system_color_environment()),
                      os::system_console(), process_initial_attributes());
}

}  // namespace flip
