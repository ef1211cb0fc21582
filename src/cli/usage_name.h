#pragma once

#include <optional>
#include <string>

#include "os/os_string.h"

namespace flip {

// The program name for usage lines from the first element of the argument vector: its file
// name ("flip-text.exe" for C:\tools\flip-text.exe) when there is one and it is valid Unicode.
std::optional<std::string> usage_name_from(const OsString& program);

}  // namespace flip
