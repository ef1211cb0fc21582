#pragma once

#include "cli/command.h"
#include "cli/parse_error.h"

namespace flip {

// Shows the outcome (help or version on standard output, an error on standard error) and ends
// the process with exit_status(error.kind). The only way out of the command-line layer other
// than a finished Cli record.
[[noreturn]] void exit_with_outcome(const ParseError& error, const CommandSpec& cmd);

}  // namespace flip
