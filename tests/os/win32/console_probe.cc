// SPDX-License-Identifier: MIT
// Reports what the platform layer's console calls do with the standard streams that the probe
// is given, one "name: result" line each, into the file named by its argument. For
// console_probe_test.py, which runs it on a pseudo-terminal (where Wine provides a console)
// and on pipes.

#include <cstdio>
#include <string>

#include "os/console.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os.h"
#include "term/console_writer.h"

namespace {

using flip::os::StdStream;

std::string lines;

void report(std::string_view name, std::string_view result) {
  lines.append(name).append(": ").append(result).append("\n");
}

std::string outcome(const std::optional<flip::IoFailure>& failure) {
  return failure ? "failed, " + flip::message_form(*failure) : "ok";
}

std::string word(const std::expected<std::uint16_t, flip::IoFailure>& attributes) {
  if (!attributes) return "failed, " + flip::message_form(attributes.error());
  char text[8];
  std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(*attributes));
  return text;
}

std::string_view kind_name(flip::os::TerminalKind kind) {
  switch (kind) {
    case flip::os::TerminalKind::None:
      return "none";
    case flip::os::TerminalKind::Console:
      return "console";
    case flip::os::TerminalKind::Pipe:
      return "pipe";
  }
  return "?";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  flip::os::Console& console = flip::os::system_console();
  report("terminal", kind_name(flip::os::terminal_kind(StdStream::Output)));
  report("escape processing", outcome(flip::os::enable_escape_processing()));

  const auto handle = console.std_handle(StdStream::Output);
  const auto initial = console.screen_attributes(*handle);
  report("attributes", word(initial));
  report("set attribute", outcome(console.set_text_attribute(*handle, 0x1e)));
  report("attributes after set", word(console.screen_attributes(*handle)));
  if (initial) (void)console.set_text_attribute(*handle, *initial);

  // Long enough for several console chunks, with a two-byte character across each boundary.
  const std::string text = "a" + std::string(9000, 'x').replace(4095, 2, "\xC3\xA9") + "\n";
  const std::string_view pieces[] = {text};
  report("long text", outcome(flip::os::write_std(StdStream::Output, pieces)));

  flip::ConsoleAttributeWriter writer(StdStream::Output,
                                      flip::os::system_file_system().std_stream(StdStream::Output),
                                      console, flip::process_initial_attributes());
  report("colour writer", outcome(writer.write_text("\x1b[1m\x1b[31merror:\x1b[0m plain\n")));
  auto file = flip::os::system_file_system().open_for_writing(flip::OsString(argv[1]));
  if (!file || file->set_end_of_file(0) || file->write_all(lines).failure || file->close()) {
    return 1;
  }
  return 0;
}
