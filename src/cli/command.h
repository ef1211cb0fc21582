#pragma once

// The command-line definition as data: the command's metadata, its arguments in definition
// order and its argument groups. `build_command` (build_command.h) makes one; `complete_command`
// adds the implicit help and version flags, fills in what each role implies and builds the
// key table. The parser, the help and usage screens and the error screens all read it.
//
//   CommandSpec cmd = build_command();
//   complete_command(cmd);
//   const ArgSpec* output = cmd.find_arg("output");
//   display_text(*output)                          // "--output <OUTPUT>"
//   cmd.keys.find_long("line-by-line")             // index of `line_by_line` in cmd.args

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/key_table.h"

namespace flip {

// What an occurrence of an argument does.
enum class ArgRole {
  StoreValue,   // takes exactly one value per occurrence and stores it
  SetFlag,      // takes no value; an occurrence stores "true"
  ShowHelp,     // an occurrence ends parsing with HelpRequested
  ShowVersion,  // an occurrence ends parsing with VersionRequested
};

// How a value from the command line is checked and converted when it is stored.
enum class ValueKind {
  Text,     // must be valid Unicode; becomes a text (the empty text is accepted)
  Path,     // any operating-system string, unchanged; the empty value is rejected
  Boolean,  // "true" or "false"; only the flag machinery feeds it
};

struct ArgSpec {
  std::string id;
  std::optional<char32_t> short_name;    // one character
  std::optional<std::string> long_name;  // without the leading "--"
  std::vector<std::string> value_names;  // "OUTPUT"; shown as "<OUTPUT>"
  std::string help;
  std::optional<std::string> long_help;
  ArgRole role = ArgRole::StoreValue;
  bool required = false;
  std::optional<ValueKind> value_kind;               // none for help and version
  std::optional<std::size_t> values_per_occurrence;  // 0 or 1, set by complete_command
  std::vector<std::string> default_values;           // used when the argument is absent
  std::vector<std::string> value_when_present;       // used when it occurs without values
  std::optional<std::size_t> position;               // 1-based, positional arguments only
  std::optional<std::size_t> display_ordinal;        // options only
  bool hidden = false;

  // Neither a short nor a long name: the argument is taken by position.
  bool is_positional() const { return !short_name && !long_name; }
  bool takes_value() const { return values_per_occurrence.value_or(0) > 0; }
};

struct ArgGroupSpec {
  std::string id;
  std::vector<std::string> members;  // argument ids, in order
  bool multiple = true;              // several members may be given together
  bool required = false;
};

struct CommandSpec {
  std::string name;
  std::string version;
  std::string about;
  std::optional<std::string> long_about;
  std::optional<std::string> before_help;
  std::optional<std::string> after_help;
  std::optional<std::string> before_long_help;
  std::optional<std::string> after_long_help;
  // The program name for usage lines, taken from the first element of the argument vector;
  // when absent, usage lines show `name`.
  std::optional<std::string> usage_name;
  std::vector<ArgSpec> args;  // definition order; help and version last once completed
  std::vector<ArgGroupSpec> groups;
  std::size_t next_display_ordinal = 0;
  bool long_help_exists = false;  // decided by complete_command
  bool completed = false;
  KeyTable keys;  // built by complete_command

  // The argument or group with this id, or null.
  const ArgSpec* find_arg(std::string_view id) const;
  const ArgGroupSpec* find_group(std::string_view id) const;
  // The usage name, or the command name when there is none.
  const std::string& program_name() const { return usage_name ? *usage_name : name; }
};

// The name of the argument's value: its first value name, or its id when it has none.
const std::string& value_name(const ArgSpec& arg);

// "<" + value_name + ">", as usage lines and the help show a value.
std::string value_placeholder(const ArgSpec& arg);

// "--" and the long name when there is one, else "-" and the short name.
std::string flag_text(const ArgSpec& arg);

// "-" and the short name.
std::string short_flag_text(const ArgSpec& arg);

// The plain form by which errors name an argument: "--" and the long name, then " <VALUE>" when
// it takes a value; a positional argument is "<VALUE>". For example "--output <OUTPUT>".
std::string display_text(const ArgSpec& arg);

}  // namespace flip
