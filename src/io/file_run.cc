// SPDX-License-Identifier: MIT
#include "io/file_run.h"

#include <utility>
#include <variant>

#include "io/in_place_rewrite.h"
#include "io/output_file.h"
#include "io/result_source.h"
#include "io/text_file.h"
#include "text/reverse.h"

namespace flip {
namespace {

// The result of a checked input: the second pass of a file checked in the first, or the
// reversal of a file read whole, made in its own buffer so that the process holds one copy.
class CheckedResult final : public ResultSource {
 public:
  CheckedResult(CheckedText checked, ReversalMode mode, const os::FileInfo& info)
      : checked_(std::move(checked)), info_(info) {
    if (auto* read = std::get_if<TextFile>(&checked_)) {
      if (mode == ReversalMode::Lines) {
        read->text.truncate(reverse_lines_in_place(read->text.bytes()));
      } else {
        reverse_text_in_place(read->text.bytes());
      }
    }
  }

  // What the check saw of the input: its size, identity and times.
  const os::FileInfo& info() const { return info_; }

  // Which file the input is, when the system can tell.
  const std::optional<os::FileIdentity>& identity() const {
    if (const auto* reversal = std::get_if<FileReversal>(&checked_)) return reversal->identity();
    return std::get<TextFile>(checked_).identity;
  }

  std::uint64_t length() const override {
    if (const auto* reversal = std::get_if<FileReversal>(&checked_))
      return reversal->result_length();
    return std::get<TextFile>(checked_).text.size();
  }

  std::optional<IoFailure> write_to(ByteSink& sink) override {
    if (auto* reversal = std::get_if<FileReversal>(&checked_)) return reversal->write_to(sink);
    (void)sink.put(std::get<TextFile>(checked_).text.bytes());
    return std::nullopt;
  }

 private:
  CheckedText checked_;
  os::FileInfo info_;
};

// The input opened and checked in the first pass chosen for it (see file_run.h).
// `printed_to`: the file that standard output writes into, if the result is printed.
std::expected<CheckedResult, IoFailure> check_input(
    os::FileSystem& file_system, const OsString& path, ReversalMode mode,
    const std::optional<os::FileIdentity>& printed_to) {
  auto file = file_system.open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  const auto info = file->info();
  // Files that report no size, such as those of /proc, make their bytes as they are read.
  const bool readable_twice = info && info->is_disk_file && info->size > 0;
  const bool printed_into =
      info && output_relation(info->identity, printed_to, printed_to.has_value(), false) ==
                  OutputRelation::TheInput;
  auto checked = check_text_file(std::move(*file), info, mode, readable_twice && !printed_into);
  if (!checked) return std::unexpected(std::move(checked.error()));
  return CheckedResult(std::move(*checked), mode, info ? *info : os::FileInfo{});
}

}  // namespace

OutputRelation output_relation(const std::optional<os::FileIdentity>& input,
                               const std::optional<os::FileIdentity>& output, bool output_on_disk,
                               bool same_name) {
  if (input && output) {
    if (*input == *output)
      return output_on_disk ? OutputRelation::TheInput : OutputRelation::Another;
    return same_name ? OutputRelation::Repointed : OutputRelation::Another;
  }
  return same_name && output_on_disk ? OutputRelation::TheInput : OutputRelation::Another;
}

std::optional<IoFailure> FileRun::write_reversal(const OsString& input, ReversalMode mode,
                                                 const OsString& output) {
  const bool same_name = input == output;
  auto result = check_input(file_system_, input, mode, std::nullopt);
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
  if (!file->begin(result->length(), OutputWay::Replace)) return file->finish();
  auto read_failure = result->write_to(*file);
  auto write_failure = file->finish();
  return read_failure ? std::move(read_failure) : std::move(write_failure);
}

std::optional<IoFailure> FileRun::print_reversal(const OsString& input, ReversalMode mode,
                                                 const Printer& printer) {
  auto result = check_input(file_system_, input, mode, printer.writes_into);
  if (!result) return std::move(result.error());
  return result->write_to(printer.sink);
}

}  // namespace flip
