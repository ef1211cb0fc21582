// SPDX-License-Identifier: MIT
#include "io/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace flip {
namespace {

// Running out of memory ends the process at once with one line on standard error that names
// the size asked for, in decimal.
TEST(AllocationReportDeathTest, NamesTheSizeAndEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::size_t size;
    const char* line;
  };
  const Case cases[] = {
      {0, "^memory allocation of 0 bytes failed\n$"},
      {7, "^memory allocation of 7 bytes failed\n$"},
      {4096, "^memory allocation of 4096 bytes failed\n$"},
      {static_cast<std::size_t>(-1), "^memory allocation of 18446744073709551615 bytes failed\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size);
    EXPECT_DEATH(report_allocation_failure(c.size), c.line);
  }
}

}  // namespace
}  // namespace flip
