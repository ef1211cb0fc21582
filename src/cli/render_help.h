#pragma once

// The help screen, laid out from the definition:
//
//   A CLI tool to encode strings and files using Flip-Text encoding
//
//   Usage: flip-text [OPTIONS] <INPUT>
//
//   Arguments:
//     <INPUT>  The input text or file path to hash
//
//   Options:
//     -f, --file             Specify if the input is a file
//     ...
//
// Each section's help column follows from its widest argument signature; a section whose signatures
// leave too little of a 100-column line for some help text puts every help text on a line of
// its own instead. Nothing depends on the width of the terminal.

#include "cli/command.h"
#include "cli/parse_error.h"
#include "term/styled_text.h"

namespace flip {

// The screen for "-h" (Short) or "--help" (Long). The long form differs only when the
// definition has long help texts; it ends with exactly one line feed.
StyledText render_help(const CommandSpec& cmd, RequestForm form);

}  // namespace flip
