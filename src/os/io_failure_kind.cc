// SPDX-License-Identifier: MIT
#include "os/io_failure_kind.h"

namespace flip {
namespace {

// Turns a failure kind into its name or description by direct array lookup. Both functions use the
// enum's numeric value as the index into one table, so the two texts of a kind sit in the row at
// its position in the enum. Adding a kind means adding a row at the same place and raising the
// count; moving one means moving its row.
struct KindText {
  std::string_view name;
  std::string_view description;
};

// Indexed by IoFailureKind.
constexpr KindText kKindTexts[kIoFailureKindCount] = {
    {"NotFound", "entity not found"},
    {"PermissionDenied", "permission denied"},
    {"ConnectionRefused", "connection refused"},
    {"ConnectionReset", "connection reset"},
    {"HostUnreachable", "host unreachable"},
    {"NetworkUnreachable", "network unreachable"},
    {"ConnectionAborted", "connection aborted"},
    {"NotConnected", "not connected"},
    {"AddrInUse", "address in use"},
    {"AddrNotAvailable", "address not available"},
    {"NetworkDown", "network down"},
    {"BrokenPipe", "broken pipe"},
    {"AlreadyExists", "entity already exists"},
    {"WouldBlock", "operation would block"},
    {"NotADirectory", "not a directory"},
    {"IsADirectory", "is a directory"},
    {"DirectoryNotEmpty", "directory not empty"},
    {"ReadOnlyFilesystem", "read-only filesystem or storage medium"},
    {"FilesystemLoop", "filesystem loop or indirection limit (e.g. symlink loop)"},
    {"StaleNetworkFileHandle", "stale network file handle"},
    {"InvalidInput", "invalid input parameter"},
    {"InvalidData", "invalid data"},
    {"TimedOut", "timed out"},
    {"WriteZero", "write zero"},
    {"StorageFull", "no storage space"},
    {"NotSeekable", "seek on unseekable file"},
    {"FilesystemQuotaExceeded", "filesystem quota exceeded"},
    {"FileTooLarge", "file too large"},
    {"ResourceBusy", "resource busy"},
    {"ExecutableFileBusy", "executable file busy"},
    {"Deadlock", "deadlock"},
    {"CrossesDevices", "cross-device link or rename"},
    {"TooManyLinks", "too many links"},
    {"InvalidFilename", "invalid filename"},
    {"ArgumentListTooLong", "argument list too long"},
    {"Interrupted", "operation interrupted"},
    {"Unsupported", "unsupported"},
    {"UnexpectedEof", "unexpected end of file"},
    {"OutOfMemory", "out of memory"},
    {"InProgress", "in progress"},
    {"Other", "other error"},
    {"Uncategorized", "uncategorized error"},
};

}  // namespace

// The index is not checked, so `kind` must be a declared enumerator: NotFound is 0 and reads the
// first row, Uncategorized is 41 and reads the last. The view refers to a string literal and stays
// valid for the whole run.
std::string_view kind_name(IoFailureKind kind) {
  return kKindTexts[static_cast<int>(kind)].name;
}

// A surplus row fails to compile, but a forgotten one does not: later rows shift up and the last
// is left with empty texts.
std::string_view kind_description(IoFailureKind kind) {
  return kKindTexts[static_cast<int>(kind)].description;
}

}  // namespace flip
