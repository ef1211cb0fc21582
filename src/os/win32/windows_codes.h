// SPDX-License-Identifier: MIT
#pragma once

// How Windows error codes (the last-error values of failed calls) sort into failure kinds.
// Plain data, built on every platform so that it is tested everywhere; the Win32 layer's
// kind_from_os_code is this function.
//
//   kind_from_windows_code(2)           NotFound
//   kind_from_windows_code(232)         BrokenPipe
//   kind_from_windows_code(0x10000002)  Uncategorized

#include <cstdint>
#include <span>

#include "os/io_failure_kind.h"

namespace flip::os {

struct WindowsCodeKind {
  std::int32_t code;
  IoFailureKind kind;
};

// The table that kind_from_windows_code reads, sorted by code: one row for each code that has a
// kind of its own.
std::span<const WindowsCodeKind> windows_code_kinds();

// The kind for a Windows error code; every code not in the table is Uncategorized.
IoFailureKind kind_from_windows_code(std::int32_t code);

}  // namespace flip::os
