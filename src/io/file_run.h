// SPDX-License-Identifier: MIT
#pragma once

// The run of a file input, from its name to the last byte of its reversal:
//
//   1. The input is opened and checked in the first pass chosen for it (see CheckedInput).
//   2. Nothing is written before the whole input is checked. Then the output is opened, and
//      what it is to the input is decided (see OutputRelation): another file is replaced by
//      the result; the input itself is rewritten in place (see rewrite_in_place); one name
//      given for both that was re-pointed in between, to another file or to none, fails with
//      "file changed while it was read" before anything is written or made.
//   3. Printed, the result goes to standard output from where it stands (see FileSink).
//
//   FileRun run;
//   auto failure = run.write_reversal(input, ReversalMode::Lines, output);
//   ... report ...   // the interrupts held by a rewrite act when `run` goes

#include <expected>
#include <optional>

#include "io/checked_input.h"
#include "io/file_reversal.h"
#include "io/interrupt_hold.h"
#include "io/output_relation.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

class FileRun {
 public:
  explicit FileRun(os::FileSystem& file_system = os::system_file_system())
      : file_system_(file_system), hold_(file_system) {}

  // The reversal of the file `input` into the file `output`. Returns the failure that stopped
  // the run.
  [[nodiscard]] std::optional<IoFailure> write_reversal(const OsString& input, ReversalMode mode,
                                                        const OsString& output);
  // After a failed rewrite in place that left the file partly overwritten: the copy beside it
  // that holds the whole reversal.
  const std::optional<OsString>& kept_copy() const { return kept_copy_; }
  // The file `input`, checked, its reversal to be printed as it is made. `printed_to`: the
  // file that standard output writes into, when it is a file on a disk.
  [[nodiscard]] std::expected<CheckedInput, IoFailure> check_to_print(
      const OsString& input, ReversalMode mode, const std::optional<os::FileIdentity>& printed_to);
  // What stopped a printed reversal: a read of the input, a write of standard output, or both.
  struct PrintFailures {
    std::optional<IoFailure> read;
    std::optional<IoFailure> write;
  };
  // The reversal of the checked input, printed on standard output as it is made. A fresh file
  // there (see fills_from_start) takes it at its offsets, as an output file does; at the end,
  // and after a failure, the stream stands after the part of the result it holds.
  [[nodiscard]] PrintFailures print_reversal(CheckedInput& input);

 private:
  os::FileSystem& file_system_;
  InterruptHold hold_;
  std::optional<OsString> kept_copy_;
};

}  // namespace flip
