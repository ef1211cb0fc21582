#pragma once

// Completed definitions for the command-line tests.

#include <optional>
#include <string>
#include <utility>

#include "cli/build_command.h"

namespace flip {

// `cmd` (the program's own definition by default) after complete_command.
inline CommandSpec completed(CommandSpec cmd) {
  complete_command(cmd);
  return cmd;
}

inline CommandSpec completed() {
  return completed(build_command());
}

// The program's completed definition, with this name in its usage lines.
inline CommandSpec completed(std::optional<std::string> usage_name) {
  CommandSpec cmd = completed();
  cmd.usage_name = std::move(usage_name);
  return cmd;
}

}  // namespace flip
