// SPDX-License-Identifier: MIT
#pragma once

// Path forms for the Windows file system. Portable code; only the Windows platform layer uses
// it in the program.

#include <cstddef>
#include <string>
#include <string_view>

namespace flip::os {

// Paths at least this long (in UTF-16 units, without the terminating NUL) exceed the classic
// limit and need the extended-length form.
inline constexpr std::size_t kClassicPathLimit = 260;

// The extended-length form of an absolute, normalised path, which the file system takes at any
// length: "C:\dir\f" becomes "\\?\C:\dir\f", "\\server\share\f" becomes
// "\\?\UNC\server\share\f". Paths already in a device or extended-length form stay as they are.
std::u16string extended_length_path(std::u16string_view absolute);

// The directory that holds the file at `path` (WTF-8): everything before its last "\\" or
// "/", a root kept whole ("C:\\f" gives "C:\\"); a bare name, or one after a drive, is in the
// current directory ("f" gives ".", "C:f" gives "C:.").
std::string directory_of(std::string_view path);

}  // namespace flip::os
