// SPDX-License-Identifier: MIT
#include "os/posix/errno_kinds.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "os/io_failure.h"
#include "os/os.h"

namespace flip::os {
namespace {

using K = IoFailureKind;

TEST(ErrnoKindsTest, SortsNumbersIntoKinds) {
  const std::pair<int, K> cases[] = {
      {ENOENT, K::NotFound},
      {EPERM, K::PermissionDenied},
      {EACCES, K::PermissionDenied},
      {ECONNREFUSED, K::ConnectionRefused},
      {ECONNRESET, K::ConnectionReset},
      {EHOSTUNREACH, K::HostUnreachable},
      {ENETUNREACH, K::NetworkUnreachable},
      {ECONNABORTED, K::ConnectionAborted},
      {ENOTCONN, K::NotConnected},
      {EADDRINUSE, K::AddrInUse},
      {EADDRNOTAVAIL, K::AddrNotAvailable},
      {ENETDOWN, K::NetworkDown},
      {EPIPE, K::BrokenPipe},
      {EEXIST, K::AlreadyExists},
      {EAGAIN, K::WouldBlock},
      {EWOULDBLOCK, K::WouldBlock},
      {ENOTDIR, K::NotADirectory},
      {EISDIR, K::IsADirectory},
      {ENOTEMPTY, K::DirectoryNotEmpty},
      {EROFS, K::ReadOnlyFilesystem},
      {ELOOP, K::FilesystemLoop},
      {ESTALE, K::StaleNetworkFileHandle},
      {EINVAL, K::InvalidInput},
      {ETIMEDOUT, K::TimedOut},
      {ENOSPC, K::StorageFull},
      {ESPIPE, K::NotSeekable},
      {EDQUOT, K::FilesystemQuotaExceeded},
      {EFBIG, K::FileTooLarge},
      {EBUSY, K::ResourceBusy},
      {ETXTBSY, K::ExecutableFileBusy},
      {EDEADLK, K::Deadlock},
      {EXDEV, K::CrossesDevices},
      {EMLINK, K::TooManyLinks},
      {ENAMETOOLONG, K::InvalidFilename},
      {E2BIG, K::ArgumentListTooLong},
      {EINTR, K::Interrupted},
      {ENOSYS, K::Unsupported},
      {ENOMEM, K::OutOfMemory},
      {EINPROGRESS, K::InProgress},
      {0, K::Uncategorized},
      {-1, K::Uncategorized},
      {EIO, K::Uncategorized},
      {EBADF, K::Uncategorized},
      {ENXIO, K::Uncategorized},
      {INT_MAX, K::Uncategorized},
      {INT_MIN, K::Uncategorized},
  };
  for (const auto& [code, kind] : cases) {
    EXPECT_EQ(kind_from_errno(code), kind) << "errno " << code;
    EXPECT_EQ(kind_from_os_code(code), kind) << "errno " << code;
  }
}

// The C library's texts, as the two forms show them.
TEST(ErrnoKindsTest, SystemTextsInBothForms) {
  struct Case {
    int code;
    const char* message;
    const char* structured;
  };
  const Case cases[] = {
      {ENOENT, "No such file or directory (os error 2)",
       R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
      {EACCES, "Permission denied (os error 13)",
       R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
      {EISDIR, "Is a directory (os error 21)",
       R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
      {ENOSPC, "No space left on device (os error 28)",
       R"(Os { code: 28, kind: StorageFull, message: "No space left on device" })"},
      {EPIPE, "Broken pipe (os error 32)",
       R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })"},
  };
  for (const Case& c : cases) {
    const IoFailure failure = IoFailure::from_os_code(c.code);
    EXPECT_EQ(message_form(failure), c.message);
    EXPECT_EQ(structured_form(failure), c.structured);
  }
  // A number the C library has no text for still gets one, without trailing white space.
  const std::string unknown = system_error_text(-5);
  EXPECT_FALSE(unknown.empty());
  EXPECT_NE(unknown.back(), ' ');
  EXPECT_NE(unknown.back(), '\n');
}

}  // namespace
}  // namespace flip::os
