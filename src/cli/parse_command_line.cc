// Provisional: the simple forms only, until the full grammar lands.
#include "cli/parse_command_line.h"

#include <string_view>

#include "os/os.h"

namespace flip {
namespace {

[[noreturn]] void fail(std::string_view message) {
  const std::string_view pieces[] = {"error: ", message, "\n"};
  (void)os::write_std(os::StdStream::Error, pieces);
  os::exit_process(2);
}

}  // namespace

Cli parse_command_line(std::span<const OsString> args) {
  Cli cli;
  bool have_input = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i].bytes();
    if (a == "-f" || a == "--file") {
      cli.file = true;
    } else if (a == "-l" || a == "--line-by-line") {
      cli.line_by_line = true;
    } else if (a == "-o" || a == "--output") {
      if (++i == args.size()) fail("a value is required for '--output <OUTPUT>'");
      cli.output = args[i];
    } else if (!have_input && (a.empty() || a[0] != '-' || a == "-")) {
      const auto text = os::as_unicode(args[i]);
      if (!text) fail("invalid UTF-8 was detected in one or more arguments");
      cli.input = *text;
      have_input = true;
    } else {
      fail("unexpected argument '" + os::to_display(args[i]) + "' found");
    }
  }
  if (!have_input) fail("the following required arguments were not provided: <INPUT>");
  return cli;
}

}  // namespace flip
