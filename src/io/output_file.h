// SPDX-License-Identifier: MIT
#pragma once

// An output file that is not the input, whose contents the result replaces so that a failure
// never costs more than it must. The steps:
//
//   1. open: the file is opened (created when missing) without cutting it.
//   2. begin(length): for a disk file, before any old byte changes, the file-size limit is
//      checked and room for `length` bytes reserved; a result that cannot fit fails here with
//      the file untouched. Then the old contents are cut away and the room reserved again, so
//      that a run that is killed part-way leaves a file visibly shorter than the result, never
//      the new bytes followed by old ones that look complete.
//   3. put: the result from offset 0, in one or more pieces.
//   4. finish: the file is closed and a failed close reported.
//
// Devices and pipes just receive the bytes: they are neither reserved nor cut.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "io/byte_sink.h"
#include "io/file_sink.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

class OutputFile final : public ByteSink {
 public:
  [[nodiscard]] static std::expected<OutputFile, IoFailure> open(os::FileSystem& file_system,
                                                                 const OsString& path);
  // The same for a file that must be there already; kind NotFound when it is not.
  [[nodiscard]] static std::expected<OutputFile, IoFailure> open_existing(
      os::FileSystem& file_system, const OsString& path);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile() override;

  // What was opened: the kind of file, its size then, and which file it is.
  const os::FileInfo& info() const { return info_; }

  // Steps 2 and 3 say false once a step has failed; nothing more is then done, and finish
  // reports the failure.
  [[nodiscard]] bool begin(std::uint64_t length);
  [[nodiscard]] bool put(std::span<const char> bytes) override;
  // A disk file, cut in step 2, also takes pieces at their offsets, from several threads at
  // once; finish then cuts the file after the part of the result said to be complete, so that
  // no byte past it stays.
  bool takes_offsets() const override;
  [[nodiscard]] bool put_at(std::uint64_t offset, std::span<const char> bytes) override;
  void complete_to(std::uint64_t size) override;
  // The first failure of the whole procedure, or nothing.
  [[nodiscard]] std::optional<IoFailure> finish();
  // The open file itself, unbegun, for a caller that writes it its own way; nothing more is
  // done here.
  [[nodiscard]] os::File release() &&;

 private:
  OutputFile(os::File file, os::FileInfo info);
  static std::expected<OutputFile, IoFailure> opened(std::expected<os::File, IoFailure> file);

  [[nodiscard]] std::optional<IoFailure> make_room(std::uint64_t length);

  std::unique_ptr<os::File> file_;  // where the sink finds it when the OutputFile moves
  os::FileInfo info_;
  FileSink sink_;
  std::optional<IoFailure> failure_;  // of step 2
  bool begun_ = false;
  bool finished_ = false;
};

}  // namespace flip
