#pragma once

#include "cli/command.h"

namespace flip {

// A fresh definition of flip-text: metadata, the four user arguments (input, file, output,
// line_by_line) in definition order and the group `Cli`. Not yet completed.
CommandSpec build_command();

// Completes the definition in place: decides whether long help exists, appends the help and
// version flags, fills in the defaults, value kinds and value counts that each role implies,
// numbers the positional arguments and builds the key table. A second call does nothing.
void complete_command(CommandSpec& cmd);

}  // namespace flip
