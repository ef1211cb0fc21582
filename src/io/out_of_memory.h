// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace flip {

// What running out of memory anywhere but in the input buffer does: writes "memory allocation
// of <size> bytes failed" to standard error and ends the process at once.
[[noreturn]] void report_allocation_failure(std::size_t size);

}  // namespace flip
