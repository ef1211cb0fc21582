#include "driver.h"

#include "cli/parser.h"
#include "io/text_file.h"
#include "os/exit_status.h"
#include "os/os.h"
#include "text/reverse.h"

namespace flip {
namespace {

// Reverses the text in its own buffer, so that the process holds one copy of it.
void reverse_in_place(ByteBuffer& text, const Cli& cli) {
  if (cli.file && cli.line_by_line) {
    text.truncate(reverse_lines_in_place(text.bytes()));
  } else {
    reverse_text_in_place(text.bytes());
  }
}

// `source`: the input file the result was made from, if any.
RunOutcome deliver(ByteBuffer result, const Cli& cli,
                   const std::optional<os::FileIdentity>& source) {
  if (!cli.output) return Print{std::move(result)};
  if (auto failure = write_text_file(*cli.output, result.view(), source)) {
    return Failed{std::move(*failure)};
  }
  return Written{};
}

// A standard stream failed while the result or the first error line was printed: the
// process stops with a short report instead of the usual exit stage.
[[noreturn]] void fatal_print_failure(std::string_view stream, const IoFailure& failure) {
  const std::string message = message_form(failure);
  const std::string_view pieces[] = {"failed printing to ", stream, ": ", message, "\n"};
  (void)os::write_std(os::StdStream::Error, pieces);
  os::exit_process(kExitFatal);
}

std::optional<IoFailure> write_error_line(std::string_view form) {
  const std::string_view pieces[] = {"Error: ", form, "\n"};
  return os::write_std(os::StdStream::Error, pieces);
}

}  // namespace

RunOutcome run(const Cli& cli) {
  ByteBuffer text;
  std::optional<os::FileIdentity> source;
  if (cli.file) {
    auto read = read_text_file(OsString(cli.input));
    if (!read) return Failed{std::move(read.error())};
    text = std::move(read->text);
    source = read->identity;
  } else {
    text = ByteBuffer::copy_of(cli.input);
  }
  reverse_in_place(text, cli);
  return deliver(std::move(text), cli, source);
}

int process_main(std::span<const OsString> args) {
  const Cli cli = parse_command_line(args);
  RunOutcome outcome = run(cli);
  if (auto* print = std::get_if<Print>(&outcome)) {
    const std::string_view pieces[] = {print->text.view(), "\n"};
    if (auto failure = os::write_std(os::StdStream::Output, pieces)) {
      fatal_print_failure("stdout", *failure);
    }
    return kExitSuccess;
  }
  if (auto* failed = std::get_if<Failed>(&outcome)) {
    if (auto failure = write_error_line(message_form(failed->failure))) {
      fatal_print_failure("stderr", *failure);
    }
    // The exit stage's line: a failure to write it changes nothing.
    (void)write_error_line(structured_form(failed->failure));
    return kExitIoFailure;
  }
  return kExitSuccess;
}

}  // namespace flip
