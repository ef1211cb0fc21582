// SPDX-License-Identifier: MIT
#include "io/output_file.h"

#include <utility>

namespace flip {

std::expected<OutputFile, IoFailure> OutputFile::open(os::FileSystem& file_system,
                                                      const OsString& path) {
  return opened(file_system.open_for_writing(path));
}

std::expected<OutputFile, IoFailure> OutputFile::open_existing(os::FileSystem& file_system,
                                                               const OsString& path) {
  return opened(file_system.open_existing_for_writing(path));
}

std::expected<OutputFile, IoFailure> OutputFile::opened(std::expected<os::File, IoFailure> file) {
  if (!file) return std::unexpected(std::move(file.error()));
  auto info = file->info();
  if (!info) return std::unexpected(std::move(info.error()));
  return OutputFile(std::move(*file), *info);
}

OutputFile::OutputFile(os::File file, os::FileInfo info)
    : file_(std::make_unique<os::File>(std::move(file))), info_(info), sink_(*file_) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : file_(std::move(other.file_)),
      info_(other.info_),
      sink_(std::move(other.sink_)),
      failure_(std::move(other.failure_)),
      begun_(other.begun_),
      finished_(std::exchange(other.finished_, true)) {}

OutputFile::~OutputFile() {
  if (!finished_) (void)finish();
}

bool OutputFile::begin(std::uint64_t length) {
  if (info_.is_disk_file) failure_ = make_room(length);
  if (failure_) return false;
  if (fills_from_start(*file_)) sink_.place_at_offsets();
  return begun_ = true;
}

// 1. The room for the result, the old contents still whole.
// 2. For a file that holds anything: the cut, and the room again, which the cut gave back (the
//    file held at least the room reserved in step 1). Without it the writes find their room
//    only as they go, which took one and a half times as long over a large file.
std::optional<IoFailure> OutputFile::make_room(std::uint64_t length) {
  if (auto failure = file_->reserve(length)) return failure;
  if (info_.size == 0) return std::nullopt;
  if (auto failure = file_->set_end_of_file(0)) return failure;
  return file_->reserve(length);
}

bool OutputFile::put(std::span<const char> bytes) {
  return begun_ && sink_.put(bytes);
}

bool OutputFile::takes_offsets() const {
  return begun_ && sink_.takes_offsets();
}

bool OutputFile::put_at(std::uint64_t offset, std::span<const char> bytes) {
  return begun_ && sink_.put_at(offset, bytes);
}

void OutputFile::complete_to(std::uint64_t size) {
  sink_.complete_to(size);
}

os::File OutputFile::release() && {
  finished_ = true;
  return std::move(*file_);
}

std::optional<IoFailure> OutputFile::finish() {
  finished_ = true;
  std::optional<IoFailure> failure = std::move(failure_);
  if (begun_) failure = sink_.finish();
  auto closed = file_->close();
  return failure ? std::move(failure) : std::move(closed);
}

}  // namespace flip
