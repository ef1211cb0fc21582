// Provisional: one plain line per outcome, until the help, usage, version and error screens
// are rendered here.
#include "cli/exit_with_outcome.h"

#include <string>
#include <string_view>

#include "os/os.h"

namespace flip {
namespace {

std::string one_line(const ParseError& error, const CommandSpec& cmd) {
  switch (error.kind) {
    case ParseErrorKind::HelpRequested:
      return "Usage: " + cmd.program_name() + " [OPTIONS] <INPUT>";
    case ParseErrorKind::VersionRequested:
      return cmd.name + " " + cmd.version;
    case ParseErrorKind::UnexpectedArgument:
      return "error: unexpected argument '" + error.arg_text + "' found";
    case ParseErrorKind::UnexpectedValue:
      return "error: unexpected value '" + error.value_text + "' for '" + error.arg_text +
             "' found; no more were expected";
    case ParseErrorKind::MissingValue:
      return "error: a value is required for '" + error.arg_text + "' but none was supplied";
    case ParseErrorKind::RepeatedArgument:
      return "error: the argument '" + error.arg_text + "' cannot be used multiple times";
    case ParseErrorKind::MissingRequiredArguments:
      if (error.plain_message) return "error: " + *error.plain_message;
      return "error: the following required arguments were not provided: <INPUT>";
    case ParseErrorKind::InvalidEncoding:
      return "error: invalid UTF-8 was detected in one or more arguments";
  }
  return "error: invalid command line";
}

}  // namespace

void exit_with_outcome(const ParseError& error, const CommandSpec& cmd) {
  const std::string line = one_line(error, cmd);
  const std::string_view pieces[] = {line, "\n"};
  const auto stream = is_request(error.kind) ? os::StdStream::Output : os::StdStream::Error;
  (void)os::write_std(stream, pieces);
  os::exit_process(exit_status(error.kind));
}

}  // namespace flip
