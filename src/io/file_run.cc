// SPDX-License-Identifier: MIT
#include "io/file_run.h"

#include <utility>
#include <variant>

#include "io/checked_input.h"
#include "io/file_sink.h"
#include "io/in_place_rewrite.h"
#include "io/output_file.h"

namespace flip {

std::optional<IoFailure> FileRun::write_reversal(const OsString& input, ReversalMode mode,
                                                 const OsString& output) {
  const bool same_name = input == output;
  auto result = CheckedInput::check(file_system_, input, mode, std::nullopt);
  if (!result) return std::move(result.error());
  // One name given twice names the file just checked: it is there, and not made anew when the
  // name has come to lead nowhere meanwhile.
  auto file = same_name ? OutputFile::open_existing(file_system_, output)
                        : OutputFile::open(file_system_, output);
  if (!file && same_name && failure_kind(file.error()) == IoFailureKind::NotFound) {
    return IoFailure::from_fixed(kFileChanged);
  }
  if (!file) return std::move(file.error());
  switch (output_relation(result->identity(), file->info().identity, file->info().is_disk_file,
                          same_name)) {
    case OutputRelation::TheInput: {
      os::File original = std::move(*file).release();
      auto failure =
          rewrite_in_place(*result, original, result->info(), output, file_system_, hold_);
      if (!failure) return std::nullopt;
      kept_copy_ = std::move(failure->kept_copy);
      return std::move(failure->failure);
    }
    case OutputRelation::Repointed:
      // The name now leads to another file than the one checked: it is left as it is.
      return IoFailure::from_fixed(kFileChanged);
    case OutputRelation::Another:
      break;
  }
  // A read failure on the way is reported before the output's own: the output then holds the
  // first part of the result.
  if (!file->begin(result->length())) return file->finish();
  auto read_failure = result->write_to(*file);
  auto write_failure = file->finish();
  return read_failure ? std::move(read_failure) : std::move(write_failure);
}

std::expected<CheckedInput, IoFailure> FileRun::check_to_print(
    const OsString& input, ReversalMode mode, const std::optional<os::FileIdentity>& printed_to) {
  return CheckedInput::check(file_system_, input, mode, printed_to);
}

// The room for the result comes first, as for an output file. Where there is none (a full disk, a
// file-size limit), the pieces go in order instead, so that the stream takes what fits before
// the writes fail.
FileRun::PrintFailures FileRun::print_reversal(CheckedInput& input) {
  os::File& out = file_system_.std_stream(os::StdStream::Output);
  FileSink sink(out);
  if (fills_from_start(out) && !out.reserve(input.length())) sink.place_at_offsets();
  auto read_failure = input.write_to(sink);
  return {std::move(read_failure), sink.finish()};
}

}  // namespace flip
