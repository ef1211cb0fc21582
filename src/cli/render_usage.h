#pragma once

// The usage line, without its "Usage:" heading, shared by the help screen and the error screens.
//
//   render_usage(cmd, {})                 // "flip-text [OPTIONS] <INPUT>"
//   render_usage(cmd, {"file", "input"})  // "flip-text --file <INPUT>"
//   render_usage(cmd, {"file", "Cli"})    // "flip-text <INPUT|--file|--output
//   <OUTPUT>|--line-by-line>"
//
// The program name is the usage name, or the command name when none was set.

#include <span>
#include <string>

#include "cli/command.h"
#include "term/styled_text.h"

namespace flip {

// The plain usage line for an empty list; otherwise the line built from the listed argument
// and group ids (the ones an error found on the command line).
StyledText render_usage(const CommandSpec& cmd, std::span<const std::string> ids);

// How an argument is written as one element of a usage line: "--output <OUTPUT>", "<INPUT>".
void append_usage_element(StyledText& out, const ArgSpec& arg);

}  // namespace flip
