// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include "os/os_string.h"

namespace flip {

// The whole process: parses `args`, runs, reports, and returns the status the process ends
// with. The one way out of the program: nothing below ends the process.
[[nodiscard]] int process_main(std::span<const OsString> args);

}  // namespace flip
