// SPDX-License-Identifier: MIT
#include "os/win32/read_ahead.h"

#include <algorithm>

namespace flip::os {
namespace {

// The most ranges in flight at once; one asked for beyond them is dropped, which also bounds
// what the asks make the system hold in its cache ahead of the readers.
constexpr std::size_t kMostInFlight = 16;

// A range in flight: the file, the bytes asked for in it, and the call that fetches them.
struct Ask {
  HANDLE file = nullptr;
  std::uint64_t offset = 0;
  std::uint64_t end = 0;
  PrefetchMemory prefetch = nullptr;
};

// The asks in flight, oldest first, in a ring of fixed slots: `queued` of them from asks[first]
// on wait for the worker; `in_flight` counts those and the one it is fetching. Guarded by `lock`.
SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE work_queued = CONDITION_VARIABLE_INIT;
CONDITION_VARIABLE none_in_flight = CONDITION_VARIABLE_INIT;
Ask asks[kMostInFlight];
std::size_t first = 0;
std::size_t queued = 0;
std::size_t in_flight = 0;
enum class Worker { NotStarted, Running, Failed } worker = Worker::NotStarted;

// Views start at a multiple of this (64 KiB on every Windows so far).
std::uint64_t allocation_granularity() {
  static const DWORD granularity = [] {
    SYSTEM_INFO about;
    ::GetSystemInfo(&about);
    return about.dwAllocationGranularity;
  }();
  return granularity;
}

// Maps the asked bytes, from the start of their allocation granule on, hands them to the
// prefetch call, which may wait until they are read, and unmaps them. The section is of the
// whole file as it is now, and read-only: it can never make the file longer. The view keeps it,
// so its handle is closed at once.
void fetch_range(const Ask& ask) {
  HANDLE section = ::CreateFileMappingW(ask.file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  if (section == nullptr) return;
  const std::uint64_t start = ask.offset - ask.offset % allocation_granularity();
  void* view = ::MapViewOfFile(section, FILE_MAP_READ, static_cast<DWORD>(start >> 32),
                               static_cast<DWORD>(start), static_cast<SIZE_T>(ask.end - start));
  ::CloseHandle(section);
  if (view == nullptr) return;
  MemoryRange range{static_cast<char*>(view) + (ask.offset - start),
                    static_cast<std::size_t>(ask.end - ask.offset)};
  (void)ask.prefetch(::GetCurrentProcess(), 1, &range, 0);
  ::UnmapViewOfFile(view);
}

// The worker's loop: fetches the asks in turn, oldest first, and never ends. One thread keeps up
// with asks that come a window at a time; it is started once, with the first ask, and then only
// waits, where a pool of the system's may start threads of its own at any time, even while the
// process is ending.
DWORD WINAPI fetch_asked(void*) {
  ::AcquireSRWLockExclusive(&lock);
  for (;;) {
    while (queued == 0) ::SleepConditionVariableSRW(&work_queued, &lock, INFINITE, 0);
    const Ask ask = asks[first];
    first = (first + 1) % kMostInFlight;
    --queued;
    ::ReleaseSRWLockExclusive(&lock);
    fetch_range(ask);
    ::AcquireSRWLockExclusive(&lock);
    if (--in_flight == 0) ::WakeAllConditionVariable(&none_in_flight);
  }
}

// Whether the worker runs, started here the first time; called with `lock` held.
bool worker_runs() {
  if (worker == Worker::NotStarted) {
    constexpr SIZE_T kStack = 64 * 1024;
    HANDLE h = ::CreateThread(nullptr, kStack, fetch_asked, nullptr,
                              STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    worker = h != nullptr ? Worker::Running : Worker::Failed;
    if (h != nullptr) ::CloseHandle(h);
  }
  return worker == Worker::Running;
}

}  // namespace

PrefetchMemory system_prefetch_memory() {
  static const PrefetchMemory prefetch = [] {
    const FARPROC found =
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "PrefetchVirtualMemory");
    return reinterpret_cast<PrefetchMemory>(reinterpret_cast<void (*)()>(found));
  }();
  return prefetch;
}

// 1. Leaves out what lies past the file's end, and a range that a view cannot span.
// 2. Queues the ask for the worker, unless too many are in flight.
void read_ahead(HANDLE file, std::uint64_t offset, std::uint64_t size, PrefetchMemory prefetch) {
  LARGE_INTEGER length;
  if (prefetch == nullptr || size == 0 || !::GetFileSizeEx(file, &length) || length.QuadPart <= 0 ||
      offset >= static_cast<std::uint64_t>(length.QuadPart)) {
    return;
  }
  const std::uint64_t end =
      offset + std::min(size, static_cast<std::uint64_t>(length.QuadPart) - offset);
  if (end - offset > SIZE_MAX - allocation_granularity()) return;
  ::AcquireSRWLockExclusive(&lock);
  if (in_flight < kMostInFlight && worker_runs()) {
    asks[(first + queued) % kMostInFlight] = {file, offset, end, prefetch};
    ++queued;
    ++in_flight;
    ::WakeConditionVariable(&work_queued);
  }
  ::ReleaseSRWLockExclusive(&lock);
}

void wait_for_read_ahead() {
  ::AcquireSRWLockExclusive(&lock);
  while (in_flight > 0) ::SleepConditionVariableSRW(&none_in_flight, &lock, INFINITE, 0);
  ::ReleaseSRWLockExclusive(&lock);
}

}  // namespace flip::os
