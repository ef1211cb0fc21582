// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

#include "os/io_failure_kind.h"

namespace flip::os {

struct ErrnoKind {
  std::int32_t code;
  IoFailureKind kind;
};

// The table that kind_from_errno reads: one row for each number that has a kind of its own.
std::span<const ErrnoKind> errno_kinds();

// Sorts a POSIX error number into a kind; every number not in the table is Uncategorized.
IoFailureKind kind_from_errno(std::int32_t code);

}  // namespace flip::os
