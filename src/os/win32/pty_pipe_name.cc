// SPDX-License-Identifier: MIT
#include "os/win32/pty_pipe_name.h"

#include <string_view>

namespace flip::os {

bool is_terminal_pipe_name(std::uint32_t length_in_bytes, std::span<const char16_t> units) {
  if (length_in_bytes >= 522) return false;
  const std::size_t count = length_in_bytes / 2;
  if (count > units.size()) return false;
  // The markers are ASCII, so the UTF-16 units can be compared directly: a unit that would
  // decode to U+FFFD matches none of them either way.
  std::u16string_view name(units.data(), count);
  const std::size_t slash = name.rfind(u'\\');
  if (slash != std::u16string_view::npos) name.remove_prefix(slash + 1);
  const bool prefix = name.starts_with(u"msys-") || name.starts_with(u"cygwin-");
  return prefix && name.find(u"-pty") != std::u16string_view::npos;
}

}  // namespace flip::os
