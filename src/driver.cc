// SPDX-License-Identifier: MIT
#include "driver.h"

#include "cli/parser.h"
#include "io/output_file.h"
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

// Hands the pieces of a reversal to the output file.
class OutputSink final : public ByteSink {
 public:
  explicit OutputSink(OutputFile& output) : output_(output) {}
  bool put(std::span<const char> bytes) override { return output_.write(bytes); }

 private:
  OutputFile& output_;
};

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

// The output file is opened once the input is checked. An output that is the input file itself
// is rewritten from a copy in memory; any other receives the reversal piece by piece. A read
// failure on the way is reported before the output's own: the output then holds the first part
// of the result.
RunOutcome write_reversal(FileReversal& reversal, const OsString& path, const Cli& cli) {
  auto output = OutputFile::open(os::system_file_system(), path);
  if (!output) return Failed{std::move(output.error())};
  if (reversal.identity() && output->identity() == reversal.identity()) {
    auto whole = reversal.read_whole();
    if (!whole) return Failed{std::move(whole.error())};
    reverse_in_place(*whole, cli);
    if (output->begin(whole->size(), reversal.identity())) (void)output->write(whole->bytes());
  } else if (output->begin(reversal.length(), reversal.identity())) {
    OutputSink sink(*output);
    if (auto failure = reversal.write_to(sink)) {
      (void)output->finish();
      return Failed{std::move(*failure)};
    }
  }
  if (auto failure = output->finish()) return Failed{std::move(*failure)};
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

// The two "Error: " lines of a failure; the exit stage's line may fail without changing
// anything.
int report_failure(const IoFailure& failure) {
  if (auto failed = write_error_line(message_form(failure))) fatal_print_failure("stderr", *failed);
  (void)write_error_line(structured_form(failure));
  return kExitIoFailure;
}

// Prints the reversal of a checked file as it is made, and the line feed after it.
int print_reversal(FileReversal& reversal) {
  os::enlarge_std_pipe(os::StdStream::Output, os::file_piece_size());
  StdoutSink sink;
  auto read_failure = reversal.write_to(sink);
  if (sink.failure) fatal_print_failure("stdout", *sink.failure);
  if (read_failure) return report_failure(*read_failure);
  const std::string_view line_feed[] = {"\n"};
  if (auto failure = os::write_std(os::StdStream::Output, line_feed)) {
    fatal_print_failure("stdout", *failure);
  }
  return kExitSuccess;
}

}  // namespace

RunOutcome run(const Cli& cli) {
  if (!cli.file) {
    ByteBuffer text = ByteBuffer::copy_of(cli.input);
    reverse_in_place(text, cli);
    return deliver(std::move(text), cli, std::nullopt);
  }
  const ReversalMode mode = cli.line_by_line ? ReversalMode::Lines : ReversalMode::Whole;
  const auto printed_to = cli.output ? std::nullopt : os::std_file_identity(os::StdStream::Output);
  auto checked = check_text_file(OsString(cli.input), mode, printed_to);
  if (!checked) return Failed{std::move(checked.error())};
  if (auto* read = std::get_if<TextFile>(&*checked)) {
    reverse_in_place(read->text, cli);
    return deliver(std::move(read->text), cli, read->identity);
  }
  auto& reversal = std::get<FileReversal>(*checked);
  if (!cli.output) return PrintReversal{std::move(reversal)};
  return write_reversal(reversal, *cli.output, cli);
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
  if (auto* print = std::get_if<PrintReversal>(&outcome)) return print_reversal(print->reversal);
  if (auto* failed = std::get_if<Failed>(&outcome)) return report_failure(failed->failure);
  return kExitSuccess;
}

}  // namespace flip
