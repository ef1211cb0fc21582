// SPDX-License-Identifier: MIT
// The one place where partial transfers of files are continued; interrupted calls are
// repeated through retrying.

#include <utility>

#include "os/file_system.h"
#include "os/retrying.h"

namespace flip::os {

File::~File() {
  if (raw_) (void)raw_->close();
}

std::expected<FileInfo, IoFailure> File::info() {
  return retrying([&] { return raw_->info(); });
}

std::expected<std::size_t, IoFailure> File::read(std::span<char> buffer) {
  return retrying([&] { return raw_->read(buffer); });
}

std::expected<std::size_t, IoFailure> File::read_at(std::uint64_t offset, std::span<char> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    auto got = retrying([&] { return raw_->read_at(offset + filled, buffer.subspan(filled)); });
    if (!got) return got;
    if (*got == 0) break;
    filled += *got;
  }
  return filled;
}

std::expected<std::unique_ptr<MappedBytes>, IoFailure> RawFile::map(std::uint64_t, std::size_t) {
  return std::unexpected(IoFailure::from_kind(IoFailureKind::Unsupported));
}

std::expected<std::unique_ptr<MappedBytes>, IoFailure> File::map(std::uint64_t offset,
                                                                 std::size_t size) {
  return raw_->map(offset, size);
}

WriteOutcome File::write_all(std::span<const char> bytes) {
  WriteOutcome outcome;
  while (!bytes.empty()) {
    auto put = retrying([&] { return raw_->write(bytes); });
    if (!put) {
      outcome.failure = std::move(put.error());
      break;
    }
    if (*put == 0) {
      outcome.failure = IoFailure::from_fixed(kWriteZero);
      break;
    }
    outcome.written += *put;
    bytes = bytes.subspan(*put);
  }
  return outcome;
}

std::optional<IoFailure> File::reserve(std::uint64_t size) {
  return retrying([&] { return raw_->reserve(size); });
}

std::optional<IoFailure> File::reserve_exactly(std::uint64_t size) {
  return retrying([&] { return raw_->reserve_exactly(size); });
}

std::optional<IoFailure> File::set_end_of_file(std::uint64_t size) {
  return retrying([&] { return raw_->set_end_of_file(size); });
}

std::optional<IoFailure> File::flush() {
  return retrying([&] { return raw_->flush(); });
}

// A close is never repeated: the handle is gone whatever it reports.
std::optional<IoFailure> File::close() {
  if (!raw_) return std::nullopt;
  auto failure = std::exchange(raw_, nullptr)->close();
  if (failure && is_interrupted(*failure)) return std::nullopt;
  return failure;
}

}  // namespace flip::os
