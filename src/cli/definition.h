// SPDX-License-Identifier: MIT
#pragma once

// The command line of flip-text as data: its six arguments, one constant row each, and the
// group `Cli` of the four that the user gives. The parser reads the rows, the screens list
// them; an argument's position and its place in the help follow from the order of the rows.
//
//   arg_row(ArgId::Output).long_name        // "output"
//   display_text(arg_row(ArgId::Output))    // "--output <OUTPUT>"
//   is_cli_member(ArgId::Help)              // false

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>

namespace flip {

enum class ArgId : std::uint8_t { Input, File, Output, LineByLine, Help, Version };

// What an occurrence of an argument does.
enum class ArgRole {
  StoreValue,   // takes exactly one value per occurrence and stores it
  SetFlag,      // takes no value; an occurrence stores true
  ShowHelp,     // an occurrence ends parsing with HelpRequested
  ShowVersion,  // an occurrence ends parsing with VersionRequested
};

// How a value from the command line is checked and converted when it is stored.
enum class ValueKind {
  Text,     // must be valid Unicode; becomes a text (the empty text is accepted)
  Path,     // any operating-system string, unchanged; the empty value is rejected
  Boolean,  // a flag: true when it occurs, false when it does not
  None,     // help and version: their occurrence ends the parse before anything is stored
};

struct ArgRow {
  ArgId id;
  char32_t short_name;          // U'\0': none
  std::string_view long_name;   // without the leading "--"; empty: none
  std::string_view value_name;  // "OUTPUT", shown as "<OUTPUT>"; empty: none
  std::string_view help;
  ArgRole role;
  ValueKind value_kind;
  bool required;

  // Neither a short nor a long name: the argument is taken by position.
  constexpr bool is_positional() const { return short_name == U'\0' && long_name.empty(); }
  constexpr bool takes_value() const { return role == ArgRole::StoreValue; }
};

// In the order of ArgId. Positional arguments take positions 1, 2, ... in this order, and the
// help lists the rows in it.
inline constexpr ArgRow kArgs[] = {
    {ArgId::Input, U'\0', "", "INPUT", "The input text or file path to hash", ArgRole::StoreValue,
     ValueKind::Text, true},
    {ArgId::File, U'f', "file", "FILE", "Specify if the input is a file", ArgRole::SetFlag,
     ValueKind::Boolean, false},
    {ArgId::Output, U'o', "output", "OUTPUT", "Output file path (optional)", ArgRole::StoreValue,
     ValueKind::Path, false},
    {ArgId::LineByLine, U'l', "line-by-line", "LINE_BY_LINE",
     "Reverse by line instead of the whole content", ArgRole::SetFlag, ValueKind::Boolean, false},
    {ArgId::Help, U'h', "help", "", "Print help", ArgRole::ShowHelp, ValueKind::None, false},
    {ArgId::Version, U'V', "version", "", "Print version", ArgRole::ShowVersion, ValueKind::None,
     false},
};

inline constexpr std::size_t kArgCount = std::size(kArgs);

constexpr const ArgRow& arg_row(ArgId id) {
  return kArgs[static_cast<std::size_t>(id)];
}

// The group `Cli`: the arguments a user gives, as opposed to the two requests. It places no
// constraint on the command line; some usage lines show it in place of its members.
inline constexpr ArgId kCliMembers[] = {ArgId::Input, ArgId::File, ArgId::Output,
                                        ArgId::LineByLine};

constexpr bool is_cli_member(ArgId id) {
  for (const ArgId member : kCliMembers) {
    if (member == id) return true;
  }
  return false;
}

// The group itself, as an element of a usage line's list.
struct CliGroup {
  friend constexpr bool operator==(CliGroup, CliGroup) = default;
};
inline constexpr CliGroup kCli{};

// What an error lists for its usage line: arguments, and the group `Cli`.
using UsageItem = std::variant<ArgId, CliGroup>;

inline constexpr std::string_view kCommandName = "flip-text";
inline constexpr std::string_view kAbout =
    "A CLI tool to encode strings and files using Flip-Text encoding";
extern const std::string_view kVersion;  // the project version, "0.1.3"

// "<" + value name + ">", as usage lines and the help show a value.
std::string value_placeholder(const ArgRow& arg);

// "--" and the long name when there is one, else "-" and the short name.
std::string flag_text(const ArgRow& arg);

// The plain form by which errors name an argument and the help measures it: the flag text, then
// " <VALUE>" when it takes a value; a positional argument is "<VALUE>". "--output <OUTPUT>".
std::string display_text(const ArgRow& arg);

}  // namespace flip
