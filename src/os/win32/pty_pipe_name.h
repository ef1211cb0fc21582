// SPDX-License-Identifier: MIT
#pragma once

// Recognises the pipes that MSYS and Cygwin terminals hand to programs as their standard
// streams, from the file name the system reports for the pipe handle, for example
//   \msys-1888ae32e00d56aa-pty0-to-master
// Portable, so that it is tested everywhere; the Windows terminal test calls it.

#include <cstdint>
#include <span>

namespace flip::os {

// The room the name query gets: a 4-byte length and 260 UTF-16 units.
inline constexpr std::size_t kPipeNameBufferBytes = 524;
inline constexpr std::size_t kPipeNameUnits = 260;

// `length_in_bytes` is the name length the query reported, `units` the buffer it filled.
// True when the name fits (below 522 bytes) and its last backslash-separated part begins with
// "msys-" or "cygwin-" and contains "-pty".
bool is_terminal_pipe_name(std::uint32_t length_in_bytes, std::span<const char16_t> units);

}  // namespace flip::os
