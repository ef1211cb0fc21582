// SPDX-License-Identifier: MIT
#include "io/file_sink.h"

#include <algorithm>
#include <utility>

namespace flip {

bool fills_from_start(os::File& file) {
  auto info = file.info();
  if (!info || !info->is_disk_file || info->size != 0) return false;
  auto position = file.write_position();
  return position && position->offset == 0 && !position->appends;
}

bool FileSink::put(std::span<const char> bytes) {
  if (failure_) return false;
  auto outcome = file_->write_all(bytes);
  written_ += outcome.written;
  failure_ = std::move(outcome.failure);
  return !failure_;
}

bool FileSink::put_at(std::uint64_t offset, std::span<const char> bytes) {
  {
    std::lock_guard lock(*guard_);
    if (failure_ || !placing_) return false;
    placed_ = true;
  }
  auto outcome = file_->write_all_at(offset, bytes);
  std::lock_guard lock(*guard_);
  placed_end_ = std::max(placed_end_, offset + outcome.written);
  if (outcome.failure && !failure_) failure_ = std::move(outcome.failure);
  return !failure_;
}

void FileSink::complete_to(std::uint64_t size) {
  written_ = size;
}

// 1. Pieces put at their offsets past the complete part go: the file held nothing before them.
// 2. The position, which positioned writes leave where it was (POSIX) or after the last of them
//    (Windows), goes to the end of the complete part.
std::optional<IoFailure> FileSink::finish() {
  if (!placed_) return std::move(failure_);
  std::optional<IoFailure> cut;
  if (placed_end_ > written_) cut = file_->set_end_of_file(written_);
  auto moved = file_->set_position(written_);
  if (!failure_) failure_ = cut ? std::move(cut) : std::move(moved);
  return std::move(failure_);
}

}  // namespace flip
