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
  // The error renderer shows this failure against a definition of its own.
  if (!cli) exit_with_outcome(cli.error(), cmd);
  return std::move(*cli);
}

}  // namespace flip
