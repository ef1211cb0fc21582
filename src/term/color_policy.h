// SPDX-License-Identifier: MIT
#pragma once

// Whether a standard stream gets colour, and how styled text reaches it.
//
//   color_wanted(os::StdStream::Error, env)        // true on a terminal with no colour variables
//   choose_writer_mode(os::StdStream::Output, env) // Strip, PassThrough or ConsoleAttributes
//
// The environment is read afresh at every decision; values are compared as exact bytes.

#include <optional>
#include <string>

#include "os/io_failure.h"
#include "os/os.h"

namespace flip {

// What the colour decision asks of the system; tests substitute their own answers.
class ColorEnvironment {
 public:
  virtual ~ColorEnvironment() = default;
  // The variable's value as raw bytes, or nothing when it is not set.
  virtual std::optional<std::string> variable(const char* name) const = 0;
  virtual os::TerminalKind terminal_kind(os::StdStream stream) const = 0;
  // Switches the terminal into escape-sequence processing; a failure only steers the choice.
  virtual std::optional<IoFailure> enable_escape_processing() const = 0;
};

// The real environment and terminals of this process.
const ColorEnvironment& system_color_environment();

bool color_wanted(os::StdStream stream, const ColorEnvironment& env);

enum class WriterMode {
  PassThrough,        // the bytes as they are
  Strip,              // escape sequences removed
  ConsoleAttributes,  // colours shown by console text attributes
};

WriterMode choose_writer_mode(os::StdStream stream, const ColorEnvironment& env);

}  // namespace flip
