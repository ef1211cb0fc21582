// SPDX-License-Identifier: MIT
// The parts of the platform layer that are the same on every system.

#include "os/os.h"

#include "text/utf8.h"

namespace flip::os {

// Both platforms hold arguments and paths so that valid Unicode is exactly valid UTF-8: raw
// bytes on POSIX, WTF-8 (whose surrogates are not UTF-8) on Windows.
std::optional<std::string_view> as_unicode(const OsString& s) {
  if (!is_valid_utf8(s.bytes())) return std::nullopt;
  return std::string_view(s.bytes());
}

std::optional<IoFailure> write_std(StdStream stream, std::span<const std::string_view> pieces) {
  return system_file_system().std_stream(stream).write_all(pieces).failure;
}

}  // namespace flip::os
