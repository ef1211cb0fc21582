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

std::string directory_of(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  const std::size_t start = drive ? 2 : 0;
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos || separator < start) {
    return std::string(path.substr(0, start)) + ".";
  }
  // The separators that end a root: the first after a drive, or the only ones before a name.
  const std::size_t kept =
      path.find_first_not_of("\\/", start) > separator ? separator + 1 : separator;
  return std::string(path.substr(0, kept));
}

}  // namespace flip::os
