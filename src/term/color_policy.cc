// SPDX-License-Identifier: MIT
#include "term/color_policy.h"

#include <string_view>

namespace flip {
namespace {

class SystemColorEnvironment final : public ColorEnvironment {
 public:
  std::optional<std::string> variable(const char* name) const override {
    return os::environment_variable(name);
  }
  os::TerminalKind terminal_kind(os::StdStream stream) const override {
    return os::terminal_kind(stream);
  }
  std::optional<IoFailure> enable_escape_processing() const override {
    return os::enable_escape_processing();
  }
};

bool set_non_empty(const std::optional<std::string>& value) {
  return value && !value->empty();
}

bool equals(const std::optional<std::string>& value, std::string_view text) {
  return value && *value == text;
}

// The decision for a stream whose terminal test has already been made.
bool color_wanted_given(bool terminal, const ColorEnvironment& env) {
  if (set_non_empty(env.variable("NO_COLOR"))) return false;
  if (set_non_empty(env.variable("CLICOLOR_FORCE"))) return true;
  const std::optional<std::string> clicolor = env.variable("CLICOLOR");
  if (equals(clicolor, "0")) return false;
  if (!terminal) return false;
  if (!equals(env.variable("TERM"), "dumb")) return true;
  return clicolor.has_value() || env.variable("CI").has_value();
}

}  // namespace

const ColorEnvironment& system_color_environment() {
  static const SystemColorEnvironment env;
  return env;
}

bool color_wanted(os::StdStream stream, const ColorEnvironment& env) {
  return color_wanted_given(env.terminal_kind(stream) != os::TerminalKind::None, env);
}

WriterMode choose_writer_mode(os::StdStream stream, const ColorEnvironment& env) {
  const os::TerminalKind kind = env.terminal_kind(stream);
  if (!color_wanted_given(kind != os::TerminalKind::None, env)) return WriterMode::Strip;
  if (kind == os::TerminalKind::None) return WriterMode::PassThrough;
  if (!env.enable_escape_processing()) return WriterMode::PassThrough;
  // The pipe of an MSYS or Cygwin terminal has no console mode to switch, and no console
  // attributes either: the terminal behind it reads the sequences, whatever TERM says.
  if (kind == os::TerminalKind::Pipe) return WriterMode::PassThrough;
  // A terminal that names itself is trusted to read the sequences even so.
  const std::optional<std::string> term = env.variable("TERM");
  if (term && *term != "dumb" && *term != "cygwin") return WriterMode::PassThrough;
  return WriterMode::ConsoleAttributes;
}

}  // namespace flip
