// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "os/io_failure_kind.h"

namespace flip::os {

// Sorts a POSIX error number into a kind; every number not in the table is Uncategorized.
IoFailureKind kind_from_errno(std::int32_t code);

}  // namespace flip::os
