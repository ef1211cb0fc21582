// SPDX-License-Identifier: MIT
#include "os/win32/windows_paths.h"

namespace flip::os {

std::u16string extended_length_path(std::u16string_view absolute) {
  if (absolute.starts_with(u"\\\\?\\") || absolute.starts_with(u"\\\\.\\") ||
      absolute.starts_with(u"\\??\\")) {
    return std::u16string(absolute);
  }
  if (absolute.starts_with(u"\\\\")) {
    return u"\\\\?\\UNC\\" + std::u16string(absolute.substr(2));
  }
  return u"\\\\?\\" + std::u16string(absolute);
}

}  // namespace flip::os
