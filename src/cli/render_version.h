#pragma once

#include "cli/command.h"
#include "term/styled_text.h"

namespace flip {

// "flip-text 0.1.3" and a line feed, unstyled. Always the command name, never the usage name.
StyledText render_version(const CommandSpec& cmd);

}  // namespace flip
