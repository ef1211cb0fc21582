/*
 * Looks up arguments and groups by id, the first match winning, and builds the text that names an
 * argument.
 */
#include "cli/command_spec.h"

#include <algorithm>

namespace flip {

const ArgSpec* CommandSpec::find_arg(std::string_view id) const {
  const auto it = std::ranges::find(args, id, &ArgSpec::id);
  return it == args.end() ? nullptr : &*it;
}

const ArgGroupSpec* CommandSpec::find_group(std::string_view id) const {
  const auto it = std::ranges::find(groups, id, &ArgGroupSpec::id);
  return it == groups.end() ? nullptr : &*it;
}

std::string display_text(const ArgSpec& arg) {
  // Without value names the id stands in: id "input" with no long name gives "<input>".
  const std::string value = arg.value_names.empty() ? arg.id : arg.value_names.front();
  if (arg.long_name) {
    std::string text = "--" + *arg.long_name;
    if (arg.takes_value()) text += " <" + value + ">";
    return text;
  }
  return "<" + value + ">";
}

}  // namespace flip
