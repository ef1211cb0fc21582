// SPDX-License-Identifier: MIT
#include "io/out_of_memory.h"

#include <string_view>

#include "os/os.h"

namespace flip {

void report_allocation_failure(std::size_t size) {
  // Formatted by hand: there is no memory to build a string with.
  char digits[24];
  char* p = digits + sizeof digits;
  do {
    *--p = static_cast<char>('0' + size % 10);
    size /= 10;
  } while (size != 0);
  const std::string_view pieces[] = {"memory allocation of ",
                                     {p, static_cast<std::size_t>(digits + sizeof digits - p)},
                                     " bytes failed\n"};
  (void)os::write_std(os::StdStream::Error, pieces);
  os::abort_process();
}

}  // namespace flip
