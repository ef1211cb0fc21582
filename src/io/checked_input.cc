// SPDX-License-Identifier: MIT
#include "io/checked_input.h"

#include <utility>
#include <variant>

#include "io/output_relation.h"
#include "text/reverse.h"

namespace flip {

std::expected<CheckedInput, IoFailure> CheckedInput::check(
    os::FileSystem& file_system, const OsString& path, ReversalMode mode,
    const std::optional<os::FileIdentity>& printed_to) {
  auto file = file_system.open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  const auto info = file->info();
  // Files that report no size, such as those of /proc, make their bytes as they are read.
  const bool readable_twice = info && info->is_disk_file && info->size > 0;
  // When standard output is the input file itself, printing would change the bytes that a second
  // read needs, so such a file is not offered for rereading.
  const bool printed_into =
      info && output_relation(info->identity, printed_to, printed_to.has_value(), false) ==
                  OutputRelation::TheInput;
  auto checked = check_text_file(std::move(*file), info, mode, readable_twice && !printed_into);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // Failing to get the info does not fail the check: the file counts as not readable twice and an
  // empty FileInfo is stored.
  return CheckedInput(std::move(*checked), mode, info ? *info : os::FileInfo{});
}

CheckedInput::CheckedInput(CheckedText checked, ReversalMode mode, const os::FileInfo& info)
    : checked_(std::move(checked)), info_(info) {
  // Text held in memory is reversed here, once, so length() and write_to() see the finished
  // result; a FileReversal does its work in write_to().
  if (auto* read = std::get_if<TextFile>(&checked_)) {
    if (mode == ReversalMode::Lines) {
      // The line reversal returns the length of its result, and truncate drops whatever bytes lie
      // beyond it.
      read->text.truncate(reverse_lines_in_place(read->text.bytes()));
    } else {
      reverse_text_in_place(read->text.bytes());
    }
  }
}

const std::optional<os::FileIdentity>& CheckedInput::identity() const {
  if (const auto* reversal = std::get_if<FileReversal>(&checked_)) return reversal->identity();
  return std::get<TextFile>(checked_).identity;
}

std::uint64_t CheckedInput::length() const {
  if (const auto* reversal = std::get_if<FileReversal>(&checked_)) return reversal->result_length();
  return std::get<TextFile>(checked_).text.size();
}

std::optional<IoFailure> CheckedInput::write_to(ByteSink& sink) {
  if (auto* reversal = std::get_if<FileReversal>(&checked_)) return reversal->write_to(sink);
  (void)sink.put(std::get<TextFile>(checked_).text.bytes());
  // The sink keeps the reason for a piece it refused, so nullopt does not prove that the bytes
  // were delivered; the caller must ask the sink.
  return std::nullopt;
}

}  // namespace flip
