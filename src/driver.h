#pragma once

#include <span>
#include <string>
#include <variant>

#include "byte_buffer.h"
#include "cli/cli.h"
#include "io_failure.h"
#include "os_string.h"

namespace flip {

// What a run hands back to the process entry: a result to print, the news that it was written
// to the output file, or the failure that stopped it.
struct Print {
  ByteBuffer text;  // the input's own buffer, reversed in place
};
struct Written {};
struct Failed {
  IoFailure failure;
};
using RunOutcome = std::variant<Print, Written, Failed>;

// Acquires the text, reverses it and delivers the result. Never writes to the standard streams.
RunOutcome run(const Cli& cli);

// The whole process: parses `args`, runs, reports, and returns the exit status.
int process_main(std::span<const OsString> args);

// The exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitIoFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitFatal = 101;

}  // namespace flip
