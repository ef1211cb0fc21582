// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "cli/cli.h"
#include "io/byte_buffer.h"
#include "io/checked_input.h"
#include "io/file_run.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

// What a run hands back to be reported, one per shape of the command line: a text's result to
// print; a checked input file whose reversal is to be printed as it is made; the news that the
// result was written to the output file; or the failure that stopped it.
struct Print {
  ByteBuffer text;  // the input's own buffer, reversed in place
};
struct PrintReversal {
  CheckedInput input;
};
struct Written {};
struct Failed {
  IoFailure failure;
  // The output, partly overwritten, and the copy beside it that holds the whole result.
  std::optional<std::pair<OsString, OsString>> kept{};
};
using RunOutcome = std::variant<Print, PrintReversal, Written, Failed>;

// Acquires the text, reverses it and delivers the result. Never writes to the standard
// streams. A file input goes through `file_run`, which is to outlive the report of the outcome.
RunOutcome run(const Cli& cli, FileRun& file_run);

// The whole process: parses `args`, runs, reports, and returns the status the process ends
// with. The one way out of the program: nothing below ends the process.
[[nodiscard]] int process_main(std::span<const OsString> args);

}  // namespace flip
