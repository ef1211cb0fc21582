// SPDX-License-Identifier: MIT
#pragma once

// The outcome of a command line that yields no Cli record. One flat value: the kind says which
// context fields carry meaning (see each field); the others keep their empty defaults.
//
//   "--fil x"  -> {UnexpectedArgument, arg_text "--fil", similar_long "--file",
//                  escape_tip false, usage_present [File, Cli]}
//   "-o"       -> {MissingValue, arg_text "--output <OUTPUT>", value_text ""}
//   "--help"   -> {HelpRequested, form Long}

#include <optional>
#include <string>
#include <vector>

#include "cli/definition.h"
#include "os/exit_status.h"

namespace flip {

enum class ParseErrorKind {
  UnexpectedArgument,        // arg_text, similar_long, escape_tip, usage_present
  UnexpectedValue,           // arg_text (the flag's display text), value_text, usage_present
  MissingValue,              // arg_text (display text), value_text (always empty); no usage
  RepeatedArgument,          // arg_text, prior_arg_text (display texts), usage_present (empty)
  MissingRequiredArguments,  // missing_list, usage_present
  InvalidEncoding,           // usage_present (always empty)
  HelpRequested,             // form
  VersionRequested,          // form
};

// Which name of the help or version flag made the request.
enum class RequestForm { Short, Long };

struct ParseError {
  ParseErrorKind kind = ParseErrorKind::UnexpectedArgument;
  std::string arg_text{};    // as typed (U+FFFD for invalid parts), or a display text
  std::string value_text{};  // the attached value (UnexpectedValue); empty for MissingValue
  std::string prior_arg_text{};
  std::optional<std::string> similar_long{};  // "--file": a suggested long option
  bool escape_tip = false;                    // offer "-- <arg_text>"
  std::vector<std::string> missing_list{};    // as shown in usage lines: "<INPUT>"
  std::vector<UsageItem> usage_present{};     // what the usage line lists, in order
  RequestForm form = RequestForm::Short;      // HelpRequested, VersionRequested

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// Help and version are requests: they go to standard output with status 0.
inline bool is_request(ParseErrorKind kind) {
  return kind == ParseErrorKind::HelpRequested || kind == ParseErrorKind::VersionRequested;
}

// The process status that ends a run with this outcome: 0 for the requests, 2 otherwise.
inline int exit_status(ParseErrorKind kind) {
  return is_request(kind) ? kExitSuccess : kExitUsage;
}

}  // namespace flip
