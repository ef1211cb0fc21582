/*
 * Looks up arguments and groups by a linear scan over ids and builds the texts that name an
 * argument.
 */
#include "cli/command.h"

#include <algorithm>

#include "text/utf8.h"

namespace flip {

const ArgSpec* CommandSpec::find_arg(std::string_view id) const {
  const auto it = std::ranges::find(args, id, &ArgSpec::id);
  return it == args.end() ? nullptr : &*it;
}

const ArgGroupSpec* CommandSpec::find_group(std::string_view id) const {
  const auto it = std::ranges::find(groups, id, &ArgGroupSpec::id);
  return it == groups.end() ? nullptr : &*it;
}

// The result refers into `arg`, so it must not outlive it.
const std::string& value_name(const ArgSpec& arg) {
  return arg.value_names.empty() ? arg.id : arg.value_names.front();
}

// Strings are built by appending: concatenating onto a temporary trips a false -Wrestrict in
// g++ 12's optimised builds.
std::string value_placeholder(const ArgSpec& arg) {
  std::string text = "<";
  text += value_name(arg);
  text += '>';
  return text;
}

std::string short_flag_text(const ArgSpec& arg) {
  std::string text = "-";
  // The short name must be present: flag_text comes here whenever the long name is missing, so
  // neither function may be given a positional argument.
  append_utf8(text, *arg.short_name);
  return text;
}

std::string flag_text(const ArgSpec& arg) {
  if (!arg.long_name) return short_flag_text(arg);
  std::string text = "--";
  text += *arg.long_name;
  return text;
}

std::string display_text(const ArgSpec& arg) {
  if (!arg.long_name) return value_placeholder(arg);
  std::string text = flag_text(arg);
  // Depends on values_per_occurrence, which complete_command sets; before that, "output" gives
  // "--output" instead of "--output <OUTPUT>".
  if (arg.takes_value()) {
    text += ' ';
    text += value_placeholder(arg);
  }
  return text;
}

}  // namespace flip
