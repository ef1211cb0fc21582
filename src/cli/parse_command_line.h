#pragma once

#include <span>

#include "cli/cli.h"
#include "os/os_string.h"

namespace flip {

// Parses the whole argument vector (its first element names the program). Returns the record,
// or shows help, the version or an error and ends the process (status 0 or 2).
Cli parse_command_line(std::span<const OsString> args);

}  // namespace flip
