// SPDX-License-Identifier: MIT
#include "os/win32/windows_codes.h"

#include <algorithm>

namespace flip::os {
namespace {

using K = IoFailureKind;

// Sorted by code, so that a binary search finds an entry. Codes from 10000 on are those of the
// socket layer.
constexpr WindowsCodeKind kWindowsCodeKinds[] = {
    {2, K::NotFound},
    {3, K::NotFound},
    {5, K::PermissionDenied},
    {8, K::OutOfMemory},
    {14, K::OutOfMemory},
    {15, K::NotFound},
    {17, K::CrossesDevices},
    {19, K::ReadOnlyFilesystem},
    {39, K::StorageFull},
    {53, K::NotFound},
    {67, K::NotFound},
    {80, K::AlreadyExists},
    {87, K::InvalidInput},
    {109, K::BrokenPipe},
    {112, K::StorageFull},
    {120, K::Unsupported},
    {121, K::TimedOut},
    {123, K::InvalidFilename},
    {132, K::NotSeekable},
    {145, K::DirectoryNotEmpty},
    {161, K::InvalidFilename},
    {170, K::ResourceBusy},
    {183, K::AlreadyExists},
    {206, K::InvalidFilename},
    {223, K::FileTooLarge},
    {232, K::BrokenPipe},
    {258, K::TimedOut},
    {267, K::NotADirectory},
    {336, K::IsADirectory},
    {594, K::TimedOut},
    {995, K::TimedOut},
    {1053, K::TimedOut},
    {1121, K::TimedOut},
    {1131, K::Deadlock},
    {1142, K::TooManyLinks},
    {1231, K::NetworkUnreachable},
    {1232, K::HostUnreachable},
    {1295, K::FilesystemQuotaExceeded},
    {1460, K::TimedOut},
    {1921, K::FilesystemLoop},
    {5910, K::TimedOut},
    {7012, K::TimedOut},
    {7040, K::TimedOut},
    {8014, K::TimedOut},
    {8226, K::TimedOut},
    {9705, K::TimedOut},
    {10013, K::PermissionDenied},
    {10022, K::InvalidInput},
    {10035, K::WouldBlock},
    {10048, K::AddrInUse},
    {10049, K::AddrNotAvailable},
    {10050, K::NetworkDown},
    {10051, K::NetworkUnreachable},
    {10053, K::ConnectionAborted},
    {10054, K::ConnectionReset},
    {10057, K::NotConnected},
    {10060, K::TimedOut},
    {10061, K::ConnectionRefused},
    {10065, K::HostUnreachable},
    {10069, K::FilesystemQuotaExceeded},
    {13805, K::TimedOut},
    {15402, K::TimedOut},
    {15403, K::TimedOut},
};

// The binary search below relies on this order. A row added out of place fails the build here,
// where otherwise lookups could miss rows that are present. Equal neighbouring codes would still
// pass, and the search would then use the first of them.
static_assert(std::ranges::is_sorted(kWindowsCodeKinds, {}, &WindowsCodeKind::code));

}  // namespace

// The span views a constant array with static storage, so it owns nothing and stays valid for as
// long as the program runs.
std::span<const WindowsCodeKind> windows_code_kinds() {
  return kWindowsCodeKinds;
}

IoFailureKind kind_from_windows_code(std::int32_t code) {
  const std::span<const WindowsCodeKind> table(kWindowsCodeKinds);
  // Finds the first row whose code is not less than the one asked for, which need not be a match:
  // 4 lands on the row for 5, so the codes are compared before its kind is used. A code above the
  // last row, such as 0x10000002, gives the end of the table, so that test has to come before the
  // row is read.
  const auto it = std::ranges::lower_bound(table, code, {}, &WindowsCodeKind::code);
  return it != table.end() && it->code == code ? it->kind : K::Uncategorized;
}

}  // namespace flip::os
