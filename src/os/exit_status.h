// SPDX-License-Identifier: MIT
#pragma once

// The statuses the process ends with, the one table of them. They live beside exit_process so
// that every layer that ends the process names them the same way.

namespace flip {

inline constexpr int kExitSuccess = 0;    // the result, the help or the version
inline constexpr int kExitIoFailure = 1;  // the input or output file failed
inline constexpr int kExitUsage = 2;      // the command line is malformed
inline constexpr int kExitFatal = 101;    // a standard stream failed during the result or report

}  // namespace flip
