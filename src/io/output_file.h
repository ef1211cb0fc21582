// SPDX-License-Identifier: MIT
#pragma once

// An output file rewritten so that a failure never costs more than it must:
//
//   1. open: the file is opened (created when missing) without cutting it.
//   2. begin(length): for a disk file, before any old byte changes, the file-size limit is
//      checked and room for `length` bytes reserved; a result that cannot fit fails here with
//      the file untouched. When the output is the input file itself, interrupting signals (on
//      Windows, console events) are held from here until finish.
//   3. write: the result from offset 0, in one or more pieces.
//   4. finish: the end of file is set to the bytes written (all of them, or the part before a
//      failed write, so the file never mixes new and old bytes), the file is closed and a
//      failed close reported; devices and pipes just receive the bytes.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

class OutputFile {
 public:
  [[nodiscard]] static std::expected<OutputFile, IoFailure> open(os::FileSystem& file_system,
                                                                 const OsString& path);
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();

  // Which file was opened, when the system can tell.
  const std::optional<os::FileIdentity>& identity() const { return info_.identity; }

  // Steps 2 and 3 say false once a step has failed; nothing more is then done, and finish
  // reports the failure. `source`: the file the result is made from, if any.
  [[nodiscard]] bool begin(std::uint64_t length, const std::optional<os::FileIdentity>& source);
  [[nodiscard]] bool write(std::span<const char> bytes);
  // The first failure of the whole procedure, or nothing.
  [[nodiscard]] std::optional<IoFailure> finish();

 private:
  OutputFile(os::FileSystem& file_system, os::File file, os::FileInfo info);

  os::FileSystem* file_system_;
  os::File file_;
  os::FileInfo info_;
  std::uint64_t written_ = 0;
  std::optional<IoFailure> failure_;
  bool begun_ = false;
  bool holding_ = false;
  bool finished_ = false;
};

}  // namespace flip
