#include "cli/parse_command_line.h"

#include "cli/build_command.h"
#include "cli/exit_with_outcome.h"
#include "cli/fill_cli.h"
#include "cli/parse_arguments.h"
#include "cli/usage_name.h"

namespace flip {

Cli parse_command_line(std::span<const OsString> args) {
  CommandSpec cmd = build_command();
  if (!args.empty()) cmd.usage_name = usage_name_from(args.front());
  complete_command(cmd);
  const auto values = parse_arguments(cmd, args.empty() ? args : args.subspan(1));
  if (!values) exit_with_outcome(values.error(), cmd);
  auto cli = fill_cli(*values);
  if (!cli) {
    // Rendered against a definition that has seen no argument vector: "flip-text" in usage.
    CommandSpec fresh = build_command();
    complete_command(fresh);
    exit_with_outcome(cli.error(), fresh);
  }
  return std::move(*cli);
}

}  // namespace flip
