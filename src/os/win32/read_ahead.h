// SPDX-License-Identifier: MIT
#pragma once

// Asking Windows to read ranges of a file into its cache before they are read, without waiting
// for the disk: a thread of this module maps a view of the range, hands it to
// PrefetchVirtualMemory and unmaps it. The pages come into the cache that reads of the file go
// through; when they are there already, nothing is copied.
//
//   read_ahead(file, offset, size, system_prefetch_memory());  // returns at once
//   wait_for_read_ahead();  // before the file is made shorter or its handle closed

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace flip::os {

// One range of PrefetchVirtualMemory, laid out as the system's WIN32_MEMORY_RANGE_ENTRY, which
// the headers declare only to programs that require Windows 8.
struct MemoryRange {
  void* address;
  std::size_t size;
};

// The type of PrefetchVirtualMemory.
using PrefetchMemory = BOOL(WINAPI*)(HANDLE process, ULONG_PTR count, MemoryRange* ranges,
                                     ULONG flags);

// The system's PrefetchVirtualMemory, looked up at run time; null on systems older than
// Windows 8, which lack it.
PrefetchMemory system_prefetch_memory();

// Starts reading the `size` bytes from `offset` on of the file on `file`, as far as it reaches,
// into the system's cache, and returns at once; the handle stays open until wait_for_read_ahead
// has returned. Only a hint: nothing is done for an empty range, one past the file's end, a
// handle that cannot be mapped for reading (a device, a pipe, a file open for writing only), a
// null `prefetch`, or while too many ranges are in flight.
void read_ahead(HANDLE file, std::uint64_t offset, std::uint64_t size, PrefetchMemory prefetch);

// Waits until no range asked for is in flight any longer: its handle is no longer used, and its
// view is unmapped. A file with a mapped view cannot be made shorter (ERROR_USER_MAPPED_FILE).
void wait_for_read_ahead();

}  // namespace flip::os
