// SPDX-License-Identifier: MIT
#include "os/posix/errno_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "os/io_failure.h"
#include "os/os.h"

namespace flip::os {
namespace {

using K = IoFailureKind;

// The numbers whose kinds and texts the program prints for the failures a user meets, in both
// forms, with the C library's texts.
TEST(ErrnoKindsTest, PrintedFailures) {
  struct Case {
    int code;
    K kind;
    const char* message;
    const char* structured;
  };
  const Case cases[] = {
      {ENOENT, K::NotFound, "No such file or directory (os error 2)",
       R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {EACCES, K::PermissionDenied, "Permission denied (os error 13)",
       R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {EPERM, K::PermissionDenied, "Operation not permitted (os error 1)",
       R"(Os { code: 1, kind: PermissionDenied, message: "Operation not permitted" })"},
      {EISDIR, K::IsADirectory, "Is a directory (os error 21)",
       R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
      {EPIPE, K::BrokenPipe, "Broken pipe (os error 32)",
       R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
      {EFBIG, K::FileTooLarge, "File too large (os error 27)",
       R"(Os { code: 27, kind: FileTooLarge, message: "File too large" })"},
      {ENOSPC, K::StorageFull, "No space left on device (os error 28)",
       R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"},
      {EINTR, K::Interrupted, "Interrupted system call (os error 4)",
       R"(Os { code: 4, kind: Interrupted, message: "Interrupted system call" })"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "errno " << c.code);
    const IoFailure failure = IoFailure::from_os_code(c.code);
    EXPECT_EQ(kind_name(failure_kind(failure)), kind_name(c.kind));
    EXPECT_EQ(message_form(failure), c.message);
    EXPECT_EQ(structured_form(failure), c.structured);
  }
}

// A number past every error number: no kind of its own, and still a text, without trailing
// white space.
TEST(ErrnoKindsTest, UnknownNumber) {
  const IoFailure failure = IoFailure::from_os_code(4095);
  const std::string text = system_error_text(4095);
  EXPECT_EQ(kind_name(failure_kind(failure)), "Uncategorized");
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.back(), ' ');
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(structured_form(failure),
            "Os { code: 4095, kind: Uncategorized, message: " + quote_text(text) + " }");
}

TEST(ErrnoKindsTest, NoNumberTwice) {
  std::vector<int> codes, twice;
  for (const ErrnoKind& row : errno_kinds()) codes.push_back(row.code);
  std::ranges::sort(codes);
  for (std::size_t i = 1; i < codes.size(); ++i) {
    if (codes[i] == codes[i - 1]) twice.push_back(codes[i]);
  }
  EXPECT_EQ(twice, std::vector<int>{});
}

// Every kind is what some number sorts into, but the kinds of the program's own failures
// (invalid data, a zero write, a cut-short file, any other), which no number gives.
TEST(ErrnoKindsTest, EveryKindButTheProgramsOwnIsReachable) {
  std::set<K> reached;
  for (int code = -1; code < 4096; ++code) reached.insert(kind_from_errno(code));
  std::set<std::string_view> unreached;
  for (int i = 0; i < kIoFailureKindCount; ++i) {
    const auto kind = static_cast<K>(i);
    if (!reached.contains(kind)) unreached.insert(kind_name(kind));
  }
  EXPECT_EQ(unreached,
            (std::set<std::string_view>{"InvalidData", "WriteZero", "UnexpectedEof", "Other"}));
}

}  // namespace
}  // namespace flip::os
