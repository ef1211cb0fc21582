/*
 * Checks that errno numbers are sorted into the portable failure kinds, several numbers sharing
 * one where needed.
 */
#include "os/errno_kinds.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace flip::os {
namespace {

TEST(ErrnoKindsTest, SortsNumbersIntoKinds) {
  using K = IoFailureKind;
  // 0 and -1 name no error and EIO has no kind here, so all three must come back as
  // `Uncategorized`.
  const std::pair<int, K> cases[] = {
      {ENOENT, K::NotFound},        {EACCES, K::PermissionDenied}, {EPERM, K::PermissionDenied},
      {EPIPE, K::BrokenPipe},       {EISDIR, K::IsADirectory},      {EINTR, K::Interrupted},
      {ENOSPC, K::StorageFull},     {ENOMEM, K::OutOfMemory},       {EAGAIN, K::WouldBlock},
      {ENAMETOOLONG, K::InvalidFilename}, {0, K::Uncategorized},    {-1, K::Uncategorized},
      {EIO, K::Uncategorized},
  };
  for (const auto& [code, kind] : cases) {
    EXPECT_EQ(kind_from_errno(code), kind) << "errno " << code;
  }
}

}  // namespace
}  // namespace flip::os
