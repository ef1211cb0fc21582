// SPDX-License-Identifier: MIT
#pragma once

// The run of a file input, from its name to the last byte of its reversal:
//
//   1. The input is opened and its first pass chosen: a file on a disk with a size is checked
//      and kept open for a second pass that makes the reversal as it is handed on; anything
//      else (a pipe, a device, a file that reports no size, such as those of /proc), and the
//      file that standard output writes into, is read whole.
//   2. Nothing is written before the whole input is checked. Then the output is opened, and
//      what it is to the input is decided (see OutputRelation): another file is replaced by
//      the result; the input itself is rewritten in place (see rewrite_in_place); one name
//      given for both that was re-pointed in between, to another file or to none, fails with
//      "file changed while it was read" before anything is written or made.
//
//   FileRun run;
//   auto failure = run.write_reversal(input, ReversalMode::Lines, output);
//   ... report ...   // the interrupts held by a rewrite act when `run` goes

#include <optional>

#include "io/byte_sink.h"
#include "io/file_reversal.h"
#include "io/interrupt_hold.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

// Standard output as a run prints to it: the sink that writes it, which keeps the reason of
// a failed write, and the file it writes into when that is a file on a disk.
struct Printer {
  ByteSink& sink;
  std::optional<os::FileIdentity> writes_into;
};

// What the output is to the input.
enum class OutputRelation {
  Another,    // another file, a device or a pipe: it receives the result
  TheInput,   // the input file, however the two are named
  Repointed,  // one name given for both, which names another file than the one checked
};

// The rule, for the input file (`input`: which file it is) and an output: which file the
// output is, whether it is a file on a disk, and whether both were given by the same name. A
// device or a pipe is never rewritten; where the system cannot tell which files they are, one
// name given twice is the input.
OutputRelation output_relation(const std::optional<os::FileIdentity>& input,
                               const std::optional<os::FileIdentity>& output, bool output_on_disk,
                               bool same_name);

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
  // The reversal of the file `input`, handed to the printer's sink. Returns the failure of the
  // input; a sink that stops ends the run without one.
  [[nodiscard]] std::optional<IoFailure> print_reversal(const OsString& input, ReversalMode mode,
                                                        const Printer& printer);

 private:
  os::FileSystem& file_system_;
  InterruptHold hold_;
  std::optional<OsString> kept_copy_;
};

}  // namespace flip
