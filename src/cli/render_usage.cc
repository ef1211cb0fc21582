#include "cli/render_usage.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <vector>

#include "cli/screen_text.h"

namespace flip {
namespace {

// "[OPTIONS]" stands for the options a user may add freely: those that store a value or set a
// flag and are neither hidden nor required, on their own or through a required group.
bool has_free_options(const CommandSpec& cmd) {
  const auto in_required_group = [&](const ArgSpec& arg) {
    return std::ranges::any_of(cmd.groups, [&](const ArgGroupSpec& group) {
      return group.required && std::ranges::find(group.members, arg.id) != group.members.end();
    });
  };
  return std::ranges::any_of(cmd.args, [&](const ArgSpec& arg) {
    const bool stores = arg.role == ArgRole::StoreValue || arg.role == ArgRole::SetFlag;
    return stores && !arg.is_positional() && !arg.hidden && !arg.required &&
           !in_required_group(arg);
  });
}

std::vector<const ArgSpec*> by_position(std::vector<const ArgSpec*> positionals) {
  std::ranges::stable_sort(positionals, {}, [](const ArgSpec* arg) { return arg->position; });
  return positionals;
}

void append_plain(StyledText& out, const CommandSpec& cmd) {
  if (has_free_options(cmd)) {
    push_styled(out, StyleRole::Placeholder, "[OPTIONS]");
    out.append(" ");
  }
  std::vector<const ArgSpec*> required;
  for (const ArgSpec& arg : cmd.args) {
    if (arg.is_positional() && arg.required && !arg.hidden) required.push_back(&arg);
  }
  for (const ArgSpec* arg : by_position(required)) {
    append_usage_element(out, *arg);
    out.append(" ");
  }
}

// "<INPUT|--file|--output <OUTPUT>|--line-by-line>": a positional member by its bare value name.
void append_group(StyledText& out, const CommandSpec& cmd, const ArgGroupSpec& group) {
  std::string text = "<";
  for (const std::string& id : group.members) {
    const ArgSpec* member = cmd.find_arg(id);
    if (!member) continue;
    if (text.size() > 1) text += '|';
    text += member->is_positional() ? value_name(*member) : display_text(*member);
  }
  text += '>';
  push_styled(out, StyleRole::Placeholder, text);
}

void append_listed(StyledText& out, const CommandSpec& cmd, std::span<const std::string> ids) {
  // 1. The required arguments, then the list; each id counts at its first occurrence.
  std::vector<std::string_view> walk;
  const auto add = [&](std::string_view id) {
    if (std::ranges::find(walk, id) == walk.end()) walk.push_back(id);
  };
  for (const ArgSpec& arg : cmd.args) {
    if (arg.required) add(arg.id);
  }
  for (const std::string& id : ids) add(id);

  // 2. Coverage is decided over the whole walk before anything is written: a member of a
  //    listed group is shown only inside the group's element.
  std::set<std::string_view> covered;
  std::vector<const ArgGroupSpec*> groups;
  for (const std::string_view id : walk) {
    if (const ArgGroupSpec* group = cmd.find_group(id)) {
      groups.push_back(group);
      covered.insert(group->members.begin(), group->members.end());
    }
  }
  std::vector<const ArgSpec*> options, positionals;
  for (const std::string_view id : walk) {
    const ArgSpec* arg = cmd.find_arg(id);
    if (!arg || covered.contains(id)) continue;
    (arg->is_positional() ? positionals : options).push_back(arg);
  }

  // 3. Options in the order first met, then the groups, then the positionals by position.
  for (const ArgSpec* arg : options) {
    append_usage_element(out, *arg);
    out.append(" ");
  }
  for (const ArgGroupSpec* group : groups) {
    append_group(out, cmd, *group);
    out.append(" ");
  }
  for (const ArgSpec* arg : by_position(positionals)) {
    append_usage_element(out, *arg);
    out.append(" ");
  }
}

}  // namespace

void append_usage_element(StyledText& out, const ArgSpec& arg) {
  if (arg.is_positional()) {
    push_styled(out, StyleRole::Placeholder, value_placeholder(arg));
    return;
  }
  push_styled(out, StyleRole::Literal, flag_text(arg));
  if (arg.takes_value()) {
    push_styled(out, StyleRole::Placeholder, " ");
    push_styled(out, StyleRole::Placeholder, value_placeholder(arg));
  }
}

StyledText render_usage(const CommandSpec& cmd, std::span<const std::string> ids) {
  StyledText out;
  push_styled(out, StyleRole::Literal, cmd.program_name());
  out.append(" ");
  if (ids.empty()) {
    append_plain(out, cmd);
  } else {
    append_listed(out, cmd, ids);
  }
  return without_trailing_space(out);
}

}  // namespace flip
