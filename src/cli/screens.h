// SPDX-License-Identifier: MIT
#pragma once

// The screens of the command line: help, usage lines, the version line and the error screens,
// composed as styled text, and the exit step that shows one of them.
// `program` is the name that usage lines show (see usage_name in parser.h).
//
//   render_usage("flip-text", {})                    // "flip-text [OPTIONS] <INPUT>"
//   render_usage("flip-text", {ArgId::File})         // "flip-text --file <INPUT>"
//   render_usage("flip-text", {ArgId::File, kCli})
//       // "flip-text <INPUT|--file|--output <OUTPUT>|--line-by-line>"
//
// The help lists its argument rows in sections:
//
//   Arguments:
//     <INPUT>  The input text or file path to hash
//
//   Options:
//     -f, --file             Specify if the input is a file
//     ...
//
// Each section's help column follows from its widest signature; a section whose signatures leave
// too little of a 100-column line for some help text puts every help text on a line of its own
// instead. Nothing depends on the width of the terminal.

#include <span>
#include <string_view>

#include "cli/definition.h"
#include "cli/parse_error.h"
#include "term/styled_text.h"

namespace flip {

// The help screen for "-h" and "--help" alike, listing `args` (the program's are kArgs) after
// the program's own usage line. It ends with exactly one line feed.
StyledText render_help(std::string_view program, std::span<const ArgRow> args);

// The usage line without its heading: the plain one for an empty list, otherwise the one built
// from the listed arguments and group.
StyledText render_usage(std::string_view program, std::span<const UsageItem> items);

// "flip-text 0.1.3" and a line feed, unstyled: always the command name.
StyledText render_version();

// The error screen of any outcome but the help and version requests: the labelled message, the
// tips, the usage line and the footer, separated by empty lines.
StyledText render_parse_error(const ParseError& error, std::string_view program);

// The screen of any outcome: the help, the version line or the error screen.
StyledText render_outcome(const ParseError& error, std::string_view program);

// The exit step: shows the outcome (help or version on standard output, an error on standard
// error) and returns the status the process is to end with, exit_status(error.kind). The only
// way out of the command-line layer other than a finished Cli record.
[[nodiscard]] int exit_with_outcome(const ParseError& error, std::string_view program);

}  // namespace flip
