// SPDX-License-Identifier: MIT
#include "os/win32/windows_codes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>
#include <vector>

namespace flip::os {
namespace {

using K = IoFailureKind;

// The codes of the failures a user meets, with the kind name that their structured form prints.
TEST(WindowsCodesTest, PrintedFailures) {
  struct Case {
    std::int32_t code;
    std::string_view kind;
  };
  const Case cases[] = {
      {2, "NotFound"},          // no such file
      {3, "NotFound"},          // no such path
      {5, "PermissionDenied"},  // access denied
      {109, "BrokenPipe"},      // the pipe has been ended
      {232, "BrokenPipe"},      // the pipe is being closed
      {223, "FileTooLarge"},    // the file is too large
      {112, "StorageFull"},     // the disk is full
      {39, "StorageFull"},      // the disk is full, for a handle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind_name(kind_from_windows_code(c.code)), c.kind) << "code " << c.code;
  }
}

// The neighbours of listed codes, codes that are not error codes, and HRESULT-style codes.
TEST(WindowsCodesTest, EveryOtherCodeIsUncategorized) {
  const std::int32_t codes[] = {
      0,          1,
      4,          6,
      16,         18,
      40,         110,
      231,        233,
      1920,       1922,
      10012,      10062,
      15404,      -2,
      -109,       INT32_MIN,
      INT32_MAX,  0x10000002,
      0x10000005, static_cast<std::int32_t>(0x80070002),
  };
  for (const std::int32_t code : codes) {
    EXPECT_EQ(kind_from_windows_code(code), K::Uncategorized) << "code " << code;
  }
}

TEST(WindowsCodesTest, NoCodeTwice) {
  std::vector<std::int32_t> codes, twice;
  for (const WindowsCodeKind& row : windows_code_kinds()) codes.push_back(row.code);
  std::ranges::sort(codes);
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (codes[i] == codes[i - 1]) twice.push_back(codes[i]);
  }
  EXPECT_EQ(twice, std::vector<std::int32_t>{});
}

// Every kind is what some code sorts into, but those that no Windows code gives: the kinds of
// the program's own failures (invalid data, a zero write, a cut-short file, any other) and those
// that only POSIX numbers have (a stale handle, a busy executable, an argument list too long,
// an interrupted call, an operation in progress).
TEST(WindowsCodesTest, EveryKindButThoseNoCodeGivesIsReachable) {
  std::set<K> reached;
  for (std::int32_t code = -1; code < 0x10000; ++code) reached.insert(kind_from_windows_code(code));
  std::set<std::string_view> unreached;
  for (int i = 0; i < kIoFailureKindCount; ++i) {
    const auto kind = static_cast<K>(i);
    if (!reached.contains(kind)) unreached.insert(kind_name(kind));
  }
  EXPECT_EQ(unreached,
            (std::set<std::string_view>{"InvalidData", "WriteZero", "UnexpectedEof", "Other",
                                        "StaleNetworkFileHandle", "ExecutableFileBusy",
                                        "ArgumentListTooLong", "Interrupted", "InProgress"}));
}

}  // namespace
}  // namespace flip::os
