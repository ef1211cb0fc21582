// SPDX-License-Identifier: MIT
#include "io/output_file.h"

#include <utility>

namespace flip {

std::expected<OutputFile, IoFailure> OutputFile::open(os::FileSystem& file_system,
                                                      const OsString& path) {
  auto file = file_system.open_for_writing(path);
  if (!file) return std::unexpected(std::move(file.error()));
  auto info = file->info();
  if (!info) return std::unexpected(std::move(info.error()));
  return OutputFile(file_system, std::move(*file), *info);
}

OutputFile::OutputFile(os::FileSystem& file_system, os::File file, os::FileInfo info)
    : file_system_(&file_system), file_(std::move(file)), info_(info) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_system_(other.file_system_),
      file_(std::move(other.file_)),
      info_(other.info_),
      written_(other.written_),
      failure_(std::move(other.failure_)),
      begun_(other.begun_),
      holding_(std::exchange(other.holding_, false)),
      finished_(std::exchange(other.finished_, true)) {}

OutputFile::~OutputFile() {
  if (!finished_) (void)finish();
}

bool OutputFile::begin(std::uint64_t length, const std::optional<os::FileIdentity>& source) {
  if (!info_.is_disk_file) return begun_ = true;
  if (source && info_.identity == source) {
    file_system_->hold_interrupts();
    holding_ = true;
  }
  failure_ = file_.reserve(length);
  return begun_ = !failure_;
}

bool OutputFile::write(std::span<const char> bytes) {
  if (failure_ || !begun_) return false;
  auto outcome = file_.write_all(bytes);
  written_ += outcome.written;
  failure_ = std::move(outcome.failure);
  return !failure_;
}

std::optional<IoFailure> OutputFile::finish() {
  finished_ = true;
  // What was written is all the file holds; a file whose reservation failed stays untouched.
  if (begun_ && info_.is_disk_file) {
    auto cut = file_.set_end_of_file(written_);
    if (!failure_) failure_ = std::move(cut);
  }
  auto closed = file_.close();
  if (!failure_) failure_ = std::move(closed);
  if (std::exchange(holding_, false)) file_system_->release_interrupts();
  return std::move(failure_);
}

}  // namespace flip
