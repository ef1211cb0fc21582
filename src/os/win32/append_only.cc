// SPDX-License-Identifier: MIT
#include "os/win32/append_only.h"

#include <windows.h>
#include <winternl.h>

#include <cstdint>

namespace flip::os {

// The access a handle was granted is the system's own record of it, which only the native call
// reads.
std::expected<bool, IoFailure> appends_only(void* handle) {
  IO_STATUS_BLOCK status_block{};
  FILE_ACCESS_INFORMATION access{};
  const NTSTATUS status = ::NtQueryInformationFile(handle, &status_block, &access, sizeof access,
                                                   FileAccessInformation);
  if (!NT_SUCCESS(status)) {
    return std::unexpected(
        IoFailure::from_os_code(static_cast<std::int32_t>(::RtlNtStatusToDosError(status))));
  }
  return (access.AccessFlags & FILE_APPEND_DATA) != 0 &&
         (access.AccessFlags & FILE_WRITE_DATA) == 0;
}

}  // namespace flip::os
