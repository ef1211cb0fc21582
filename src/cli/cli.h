// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

#include "os/os_string.h"

namespace flip {

// The parsed command line.
struct Cli {
  std::string input;               // the text, or with `file` the path; valid UTF-8
  bool file = false;               // `input` names a file
  std::optional<OsString> output;  // write the result here instead of printing it
  bool line_by_line = false;       // reverse each line on its own (with `file` only)
};

}  // namespace flip
