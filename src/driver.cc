// SPDX-License-Identifier: MIT
#include "driver.h"

#include <optional>
#include <string>
#include <string_view>

#include "cli/parser.h"
#include "cli/screens.h"
#include "io/text_file.h"
#include "os/exit_status.h"
#include "os/os.h"
#include "text/reverse.h"

namespace flip {
namespace {

RunOutcome written_unless(std::optional<IoFailure> failure) {
  if (failure) return Failed{std::move(*failure)};
  return Written{};
}

// A standard stream failed while the result or the first error line was printed: a short
// report instead of the usual exit stage.
int report_print_failure(std::string_view stream, const IoFailure& failure) {
  const std::string message = message_form(failure);
  const std::string_view pieces[] = {"failed printing to ", stream, ": ", message, "\n"};
  (void)os::write_std(os::StdStream::Error, pieces);
  return kExitFatal;
}

std::optional<IoFailure> write_error_line(std::string_view form) {
  const std::string_view pieces[] = {"Error: ", form, "\n"};
  return os::write_std(os::StdStream::Error, pieces);
}

// The two "Error: " lines of a failure, and for an output left partly overwritten a third
// that names the copy holding the whole result; the exit stage's lines may fail without
// changing anything.
int report_failure(const Failed& failed) {
  if (auto failure = write_error_line(message_form(failed.failure))) {
    return report_print_failure("stderr", *failure);
  }
  (void)write_error_line(structured_form(failed.failure));
  if (failed.kept) {
    const std::string line = os::to_display(failed.kept->first) +
                             " may be partly overwritten; its whole reversal is in " +
                             os::to_display(failed.kept->second);
    (void)write_error_line(line);
  }
  return kExitIoFailure;
}

// The result, and the line feed after it, on standard output.
int print_text(std::string_view text) {
  const std::string_view pieces[] = {text, "\n"};
  if (auto failure = os::write_std(os::StdStream::Output, pieces)) {
    return report_print_failure("stdout", *failure);
  }
  return kExitSuccess;
}

// Prints the reversal of a checked file as it is made, and the line feed after it.
int print_reversal(FileRun& file_run, CheckedInput& input) {
  os::enlarge_std_pipe(os::StdStream::Output, os::file_piece_size());
  auto failures = file_run.print_reversal(input);
  if (failures.write) return report_print_failure("stdout", *failures.write);
  if (failures.read) return report_failure({std::move(*failures.read)});
  return print_text("");
}

int report(RunOutcome& outcome, FileRun& file_run) {
  if (auto* print = std::get_if<Print>(&outcome)) return print_text(print->text.view());
  if (auto* print = std::get_if<PrintReversal>(&outcome)) {
    return print_reversal(file_run, print->input);
  }
  if (auto* failed = std::get_if<Failed>(&outcome)) return report_failure(*failed);
  return kExitSuccess;
}

}  // namespace

// The four shapes of a command line: a text or a file, printed or written to a file.
RunOutcome run(const Cli& cli, FileRun& file_run) {
  if (cli.file) {
    const OsString input(cli.input);
    const ReversalMode mode = cli.line_by_line ? ReversalMode::Lines : ReversalMode::Whole;
    if (cli.output) {
      RunOutcome outcome = written_unless(file_run.write_reversal(input, mode, *cli.output));
      if (auto* failed = std::get_if<Failed>(&outcome); failed && file_run.kept_copy()) {
        failed->kept.emplace(*cli.output, *file_run.kept_copy());
      }
      return outcome;
    }
    auto checked =
        file_run.check_to_print(input, mode, os::std_file_identity(os::StdStream::Output));
    if (!checked) return Failed{std::move(checked.error())};
    return PrintReversal{std::move(*checked)};
  }
  ByteBuffer text = ByteBuffer::copy_of(cli.input);
  reverse_text_in_place(text.bytes());
  if (cli.output) return written_unless(write_text_file(*cli.output, text.view()));
  return Print{std::move(text)};
}

int process_main(std::span<const OsString> args) {
  const auto cli = parse_command_line(args);
  if (!cli) return exit_with_outcome(cli.error(), program_name(args));
  // The run outlives its report: interrupts that a rewrite holds act once it is written.
  FileRun file_run;
  RunOutcome outcome = run(*cli, file_run);
  return report(outcome, file_run);
}

}  // namespace flip
