// SPDX-License-Identifier: MIT
// The one place where partial transfers of files, the standard streams among them, are
// continued; interrupted calls are repeated through retrying.

#include <algorithm>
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

void RawFile::will_need(std::uint64_t, std::uint64_t) {}

std::expected<std::unique_ptr<MappedBytes>, IoFailure> File::map(std::uint64_t offset,
                                                                 std::size_t size) {
  return raw_->map(offset, size);
}

namespace {

// The loop that continues partial writes, for a write of pieces and a positioned write alike:
// 1. Takes the next group of at most kMaxWritePieces pieces, leaving out the empty ones.
// 2. Hands what is left of the group to `write_once`, with the count written so far, again
//    after an interruption, and moves past the bytes it took, until the group is written or a
//    write fails or takes nothing.
template <typename WriteOnce>
WriteOutcome write_every_piece(std::span<const std::string_view> pieces, WriteOnce write_once) {
  WriteOutcome outcome;
  std::string_view group[kMaxWritePieces];
  while (!pieces.empty()) {
    std::size_t count = 0;
    for (; !pieces.empty() && count < kMaxWritePieces; pieces = pieces.subspan(1)) {
      if (!pieces.front().empty()) group[count++] = pieces.front();
    }
    std::size_t first = 0;
    while (first < count) {
      const std::span<const std::string_view> left(group + first, count - first);
      auto put = retrying([&] { return write_once(left, outcome.written); });
      if (!put) {
        outcome.failure = std::move(put.error());
        return outcome;
      }
      if (*put == 0) {
        outcome.failure = IoFailure::from_fixed(kWriteZero);
        return outcome;
      }
      outcome.written += *put;
      for (std::size_t n = *put; first < count && n > 0;) {
        const std::size_t taken = std::min(n, group[first].size());
        group[first].remove_prefix(taken);
        n -= taken;
        if (group[first].empty()) ++first;
      }
    }
  }
  return outcome;
}

}  // namespace

WriteOutcome File::write_all(std::span<const std::string_view> pieces) {
  return write_every_piece(pieces, [&](std::span<const std::string_view> left, std::uint64_t) {
    return raw_->write(left);
  });
}

WriteOutcome File::write_all(std::span<const char> bytes) {
  const std::string_view pieces[] = {{bytes.data(), bytes.size()}};
  return write_all(pieces);
}

std::expected<std::size_t, IoFailure> RawFile::write_at(std::uint64_t, std::span<const char>) {
  return std::unexpected(IoFailure::from_kind(IoFailureKind::Unsupported));
}

// A positioned write takes one piece, what is left of `bytes`.
WriteOutcome File::write_all_at(std::uint64_t offset, std::span<const char> bytes) {
  const std::string_view pieces[] = {{bytes.data(), bytes.size()}};
  return write_every_piece(pieces, [&](std::span<const std::string_view> left,
                                       std::uint64_t written) {
    return raw_->write_at(offset + written, std::span<const char>(left[0].data(), left[0].size()));
  });
}

std::expected<WritePosition, IoFailure> RawFile::write_position() {
  return std::unexpected(IoFailure::from_kind(IoFailureKind::Unsupported));
}

std::optional<IoFailure> RawFile::set_position(std::uint64_t) {
  return IoFailure::from_kind(IoFailureKind::Unsupported);
}

std::expected<WritePosition, IoFailure> File::write_position() {
  return retrying([&] { return raw_->write_position(); });
}

std::optional<IoFailure> File::set_position(std::uint64_t offset) {
  return retrying([&] { return raw_->set_position(offset); });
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
  auto failure = raw_->close();
  raw_.reset();
  if (failure && is_interrupted(*failure)) return std::nullopt;
  return failure;
}

}  // namespace flip::os
