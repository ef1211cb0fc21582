// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <string>
#include <variant>

#include "cli/cli.h"
#include "io/byte_buffer.h"
#include "io/file_reversal.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

// What a run hands back to the process entry: a result to print, a checked input file whose
// reversal is to be printed as it is made, the news that it was written to the output file, or
// the failure that stopped it.
struct Print {
  ByteBuffer text;  // the input's own buffer, reversed in place
};
struct PrintReversal {
  FileReversal reversal;
};
struct Written {};
struct Failed {
  IoFailure failure;
};
using RunOutcome = std::variant<Print, PrintReversal, Written, Failed>;

// Acquires the text, reverses it and delivers the result. Never writes to the standard streams.
RunOutcome run(const Cli& cli);

// The whole process: parses `args`, runs, reports, and returns the exit status.
int process_main(std::span<const OsString> args);

}  // namespace flip
