// SPDX-License-Identifier: MIT
#pragma once

// The files behind the standard streams. A stream that the process does not have swallows what
// is written to it, and the writes succeed: from the start, when the system says so when asked
// for the stream, or from the first write that fails in the way that says so.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "os/file_system.h"
#include "os/io_failure.h"

namespace flip::os {

// Takes every write whole and keeps nothing.
class AbsentStream final : public RawFile {
 public:
  std::expected<FileInfo, IoFailure> info() override { return FileInfo{}; }
  std::expected<std::size_t, IoFailure> read(std::span<char>) override { return 0; }
  std::expected<std::size_t, IoFailure> read_at(std::uint64_t, std::span<char>) override {
    return 0;
  }
  std::expected<std::size_t, IoFailure> write(std::span<const std::string_view> pieces) override;
  std::optional<IoFailure> reserve(std::uint64_t) override { return std::nullopt; }
  std::optional<IoFailure> reserve_exactly(std::uint64_t) override { return std::nullopt; }
  std::optional<IoFailure> set_end_of_file(std::uint64_t) override { return std::nullopt; }
  std::optional<IoFailure> flush() override { return std::nullopt; }
  std::optional<IoFailure> close() override { return std::nullopt; }
};

// A standard stream: its operations go to the system's file of the stream until a write fails
// as `lacks_stream` says only a stream that the process does not have fails (a closed
// descriptor, an invalid handle); that write and every one after it are swallowed instead.
class StdStreamFile final : public RawFile {
 public:
  using LacksStream = bool (*)(StdStream stream, const IoFailure& failure);

  // `absent`: the system has already said that the process has no such stream.
  StdStreamFile(StdStream stream, RawFile& system, LacksStream lacks_stream, bool absent)
      : stream_(stream), system_(&system), lacks_stream_(lacks_stream) {
    if (absent) system_ = &absent_;
  }

  std::expected<FileInfo, IoFailure> info() override { return system_->info(); }
  std::expected<std::size_t, IoFailure> read(std::span<char> buffer) override {
    return system_->read(buffer);
  }
  std::expected<std::size_t, IoFailure> read_at(std::uint64_t offset,
                                                std::span<char> buffer) override {
    return system_->read_at(offset, buffer);
  }
  std::expected<std::size_t, IoFailure> write(std::span<const std::string_view> pieces) override;
  // A stream on a disk file is written at offsets as any disk file is.
  std::expected<std::size_t, IoFailure> write_at(std::uint64_t offset,
                                                 std::span<const char> bytes) override {
    return system_->write_at(offset, bytes);
  }
  std::expected<WritePosition, IoFailure> write_position() override {
    return system_->write_position();
  }
  std::optional<IoFailure> set_position(std::uint64_t offset) override {
    return system_->set_position(offset);
  }
  std::optional<IoFailure> reserve(std::uint64_t size) override { return system_->reserve(size); }
  std::optional<IoFailure> reserve_exactly(std::uint64_t size) override {
    return system_->reserve_exactly(size);
  }
  std::optional<IoFailure> set_end_of_file(std::uint64_t size) override {
    return system_->set_end_of_file(size);
  }
  std::optional<IoFailure> flush() override { return system_->flush(); }
  // The stream belongs to the process; it stays open.
  std::optional<IoFailure> close() override { return std::nullopt; }

 private:
  StdStream stream_;
  RawFile* system_;
  LacksStream lacks_stream_;
  AbsentStream absent_;
};

// The File of a standard stream, out of the parts that a platform makes for it (`Parts` from
// the stream, with its File as `file`), each made on first use and kept for the run.
template <typename Parts>
File& lasting_std_stream(StdStream stream) {
  if (stream == StdStream::Output) {
    static Parts output(StdStream::Output);
    return output.file;
  }
  static Parts error(StdStream::Error);
  return error.file;
}

}  // namespace flip::os
