// SPDX-License-Identifier: MIT
#include "os/posix/errno_kinds.h"

#include <cerrno>

namespace flip::os {
namespace {

using K = IoFailureKind;

// Sorts POSIX error numbers into failure kinds through one constant table, which is scanned from
// the top for a lookup and can also be handed out whole. Several numbers may share a kind, as
// EPERM and EACCES do, but a number needs only one row because the first match wins.
constexpr ErrnoKind kErrnoKinds[] = {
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
#if EWOULDBLOCK != EAGAIN  // one number on Linux
    {EWOULDBLOCK, K::WouldBlock},
#endif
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
};

}  // namespace

// The span views the static table itself, so it stays valid for the whole run.
std::span<const ErrnoKind> errno_kinds() {
  return kErrnoKinds;
}

// ENOENT matches at the first row; 0 matches none, as errno constants are positive, and reaches
// the fallback. InvalidData, WriteZero, UnexpectedEof and Other have no row, so they never result
// from a number.
IoFailureKind kind_from_errno(std::int32_t code) {
  for (const ErrnoKind& entry : kErrnoKinds) {
    if (entry.code == code) return entry.kind;
  }
  return K::Uncategorized;
}

}  // namespace flip::os
