#pragma once

#include <expected>
#include <span>

#include "cli/arg_values.h"
#include "cli/command.h"
#include "cli/parse_error.h"
#include "os/os_string.h"

namespace flip {

// Reads the argument vector (without the program name) against a completed definition. Stops
// at the first error, a help request or a version request; otherwise returns every stored
// value record with the defaults filled in. Pure: no output, no process exit.
[[nodiscard]] std::expected<ArgValues, ParseError> parse_arguments(const CommandSpec& cmd,
                                                                   std::span<const OsString> args);

}  // namespace flip
