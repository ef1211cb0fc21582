#pragma once

// The screen of a command-line error: the labelled message, the tips, the usage line and the
// footer, separated by empty lines.
//
//   error: unexpected argument '--fil' found
//
//     tip: a similar argument exists: '--file'
//
//   Usage: flip-text <INPUT|--file|--output <OUTPUT>|--line-by-line>
//
//   For more information, try '--help'.

#include "cli/command.h"
#include "cli/parse_error.h"
#include "term/styled_text.h"

namespace flip {

// Renders any outcome but the help and version requests. An error that carries a plain message
// (the record could not be filled from the values) is shown with the plain usage line of a
// freshly built definition, since it does not come from the command line that `cmd` saw.
StyledText render_parse_error(const ParseError& error, const CommandSpec& cmd);

}  // namespace flip
