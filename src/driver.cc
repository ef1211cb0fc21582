// SPDX-License-Identifier: MIT
#include "driver.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "cli/parser.h"
#include "cli/screens.h"
#include "io/byte_buffer.h"
#include "io/file_run.h"
#include "io/text_file.h"
#include "os/exit_status.h"
#include "os/os.h"
#include "text/reverse.h"

namespace flip {
namespace {

// How a run ended: its result printed or written; a failure of a file, reported; or a failure
// of standard output while it printed the result.
struct Done {};
struct Failed {
  IoFailure failure;
  // The output, partly overwritten, and the copy beside it that holds the whole result.
  std::optional<std::pair<OsString, OsString>> kept;
};
struct PrintFailed {
  IoFailure failure;
};
using RunOutcome = std::variant<Done, Failed, PrintFailed>;

RunOutcome failed_if(std::optional<IoFailure> failure) {
  if (failure) return Failed{std::move(*failure), std::nullopt};
  return Done{};
}

// Hands the pieces of a reversal to standard output; a failed write stops the reversal.
class StdoutSink final : public ByteSink {
 public:
  bool put(std::span<const char> bytes) override {
    const std::string_view pieces[] = {{bytes.data(), bytes.size()}};
    failure = os::write_std(os::StdStream::Output, pieces);
    return !failure;
  }
  std::optional<IoFailure> failure;
};

// The result, and the line feed after it, on standard output.
RunOutcome print_text(std::string_view text) {
  const std::string_view pieces[] = {text, "\n"};
  if (auto failure = os::write_std(os::StdStream::Output, pieces)) {
    return PrintFailed{std::move(*failure)};
  }
  return Done{};
}

// Prints the reversal of a file as it is made, and the line feed after it.
RunOutcome print_file(FileRun& run, const OsString& path, ReversalMode mode) {
  os::enlarge_std_pipe(os::StdStream::Output, os::file_piece_size());
  StdoutSink sink;
  auto read_failure =
      run.print_reversal(path, mode, {sink, os::std_file_identity(os::StdStream::Output)});
  if (sink.failure) return PrintFailed{std::move(*sink.failure)};
  if (read_failure) return Failed{std::move(*read_failure), std::nullopt};
  return print_text("");
}

// The four shapes of a command line: a text or a file, printed or written to a file.
RunOutcome run(const Cli& cli, FileRun& file_run) {
  if (cli.file) {
    const OsString input(cli.input);
    const ReversalMode mode = cli.line_by_line ? ReversalMode::Lines : ReversalMode::Whole;
    if (cli.output) {
      RunOutcome outcome = failed_if(file_run.write_reversal(input, mode, *cli.output));
      if (auto* failed = std::get_if<Failed>(&outcome); failed && file_run.kept_copy()) {
        failed->kept.emplace(*cli.output, *file_run.kept_copy());
      }
      return outcome;
    }
    return print_file(file_run, input, mode);
  }
  ByteBuffer text = ByteBuffer::copy_of(cli.input);
  reverse_text_in_place(text.bytes());
  if (cli.output) return failed_if(write_text_file(*cli.output, text.view()));
  return print_text(text.view());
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

int report(const RunOutcome& outcome) {
  if (const auto* failed = std::get_if<Failed>(&outcome)) return report_failure(*failed);
  if (const auto* failed = std::get_if<PrintFailed>(&outcome)) {
    return report_print_failure("stdout", failed->failure);
  }
  return kExitSuccess;
}

}  // namespace

int process_main(std::span<const OsString> args) {
  const auto cli = parse_command_line(args);
  if (!cli) return show_outcome(cli.error(), program_name(args));
  // The run outlives its report: interrupts that a rewrite holds act once it is written.
  FileRun file_run;
  return report(run(*cli, file_run));
}

}  // namespace flip
