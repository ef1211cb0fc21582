#include "cli/build_command.h"

#include <algorithm>

namespace flip {
namespace {

struct UserArg {
  const char* id;
  char32_t short_name;    // 0: none
  const char* long_name;  // null: none
  const char* value_name;
  ArgRole role;
  bool required;
  std::optional<ValueKind> value_kind;
  const char* help;
};

// The user arguments in definition order; complete_command appends help and version.
constexpr UserArg kUserArgs[] = {
    {"input", 0, nullptr, "INPUT", ArgRole::StoreValue, true, ValueKind::Text,
     "The input text or file path to hash"},
    {"file", U'f', "file", "FILE", ArgRole::SetFlag, false, std::nullopt,
     "Specify if the input is a file"},
    {"output", U'o', "output", "OUTPUT", ArgRole::StoreValue, false, ValueKind::Path,
     "Output file path (optional)"},
    {"line_by_line", U'l', "line-by-line", "LINE_BY_LINE", ArgRole::SetFlag, false, std::nullopt,
     "Reverse by line instead of the whole content"},
};

// Adds an argument; options and flags take the next display ordinal.
void add_arg(CommandSpec& cmd, ArgSpec arg, bool with_ordinal) {
  if (with_ordinal && !arg.is_positional()) arg.display_ordinal = cmd.next_display_ordinal++;
  cmd.args.push_back(std::move(arg));
}

ArgSpec flag(std::string id, char32_t short_name, std::string long_name, ArgRole role,
             std::string help) {
  ArgSpec arg;
  arg.id = std::move(id);
  arg.short_name = short_name;
  arg.long_name = std::move(long_name);
  arg.role = role;
  arg.help = std::move(help);
  return arg;
}

bool has_long_help(const CommandSpec& cmd) {
  if (cmd.long_about || cmd.before_long_help || cmd.after_long_help) return true;
  // Arguments here have no possible values and are never hidden from only one screen, so a
  // long help text is the remaining reason.
  return std::ranges::any_of(cmd.args,
                             [](const ArgSpec& arg) { return !arg.hidden && arg.long_help; });
}

// What a role implies, where the definition says nothing yet.
void fill_role_defaults(ArgSpec& arg) {
  const bool is_flag = arg.role == ArgRole::SetFlag;
  if (is_flag && arg.default_values.empty()) arg.default_values = {"false"};
  if (is_flag && arg.value_when_present.empty()) arg.value_when_present = {"true"};
  if (!arg.value_kind) {
    if (is_flag) arg.value_kind = ValueKind::Boolean;
    if (arg.role == ArgRole::StoreValue) arg.value_kind = ValueKind::Text;
  }
  if (!arg.values_per_occurrence) {
    const bool one = arg.role == ArgRole::StoreValue && arg.value_names.size() == 1;
    arg.values_per_occurrence = one ? 1 : 0;
  }
}

void build_key_table(CommandSpec& cmd) {
  for (std::size_t i = 0; i < cmd.args.size(); ++i) {
    const ArgSpec& arg = cmd.args[i];
    if (arg.is_positional()) {
      if (arg.position) cmd.keys.add(*arg.position, i);
      continue;
    }
    if (arg.short_name) cmd.keys.add(*arg.short_name, i);
    if (arg.long_name) cmd.keys.add(*arg.long_name, i);
  }
}

}  // namespace

CommandSpec build_command() {
  CommandSpec cmd;
  cmd.name = "flip-text";
  cmd.version = FLIP_VERSION;
  cmd.about = "A CLI tool to encode strings and files using Flip-Text encoding";
  ArgGroupSpec group{.id = "Cli", .members = {}, .multiple = true, .required = false};
  for (const UserArg& user : kUserArgs) {
    ArgSpec arg;
    arg.id = user.id;
    if (user.short_name) arg.short_name = user.short_name;
    if (user.long_name) arg.long_name = user.long_name;
    arg.value_names = {user.value_name};
    arg.role = user.role;
    arg.required = user.required;
    arg.value_kind = user.value_kind;
    arg.help = user.help;
    group.members.push_back(arg.id);
    add_arg(cmd, std::move(arg), true);
  }
  cmd.groups.push_back(std::move(group));
  return cmd;
}

void complete_command(CommandSpec& cmd) {
  if (cmd.completed) return;
  // 1. Long help decides the help flag's texts.
  cmd.long_help_exists = has_long_help(cmd);
  // 2, 3. The implicit flags; they take no display ordinal.
  ArgSpec help = flag("help", U'h', "help", ArgRole::ShowHelp, "Print help");
  if (cmd.long_help_exists) {
    help.help = "Print help (see more with '--help')";
    help.long_help = "Print help (see a summary with '-h')";
  }
  add_arg(cmd, std::move(help), false);
  if (!cmd.version.empty()) {
    add_arg(cmd, flag("version", U'V', "version", ArgRole::ShowVersion, "Print version"), false);
  }
  // 4. What each role implies.
  for (ArgSpec& arg : cmd.args) fill_role_defaults(arg);
  // 5. Positions in definition order.
  std::size_t next_position = 1;
  for (ArgSpec& arg : cmd.args) {
    if (arg.is_positional() && !arg.position) arg.position = next_position++;
  }
  // 6.
  build_key_table(cmd);
  cmd.completed = true;
}

}  // namespace flip
