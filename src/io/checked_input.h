// SPDX-License-Identifier: MIT
#pragma once

// The input file of a run, checked in the first pass chosen for it: a file on a disk with a
// size is checked and kept open for a second pass that makes the reversal as it is handed on;
// anything else (a pipe, a device, a file that reports no size, such as those of /proc), and
// the file that standard output writes into, is read whole and reversed in its own buffer, so
// that the process holds one copy.

#include <cstdint>
#include <expected>
#include <optional>

#include "io/file_reversal.h"
#include "io/result_source.h"
#include "io/text_file.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

class CheckedInput final : public ResultSource {
 public:
  // Opens and checks the file at `path`. `printed_to`: the file that standard output writes
  // into, when the result is printed there.
  [[nodiscard]] static std::expected<CheckedInput, IoFailure> check(
      os::FileSystem& file_system, const OsString& path, ReversalMode mode,
      const std::optional<os::FileIdentity>& printed_to);

  // What the check saw of the input: its size, identity and times.
  const os::FileInfo& info() const { return info_; }
  // Which file the input is, when the system can tell.
  const std::optional<os::FileIdentity>& identity() const;

  std::uint64_t length() const override;
  [[nodiscard]] std::optional<IoFailure> write_to(ByteSink& sink) override;

 private:
  CheckedInput(CheckedText checked, ReversalMode mode, const os::FileInfo& info);

  CheckedText checked_;
  os::FileInfo info_;
};

}  // namespace flip
