// SPDX-License-Identifier: MIT
// Mapped file bytes that survive the file being cut short.
//
// Reading a mapped page that lies past the end of its file raises SIGBUS, which would end the
// process. While a mapping is in use, a handler puts a page of zeros in the place of the one
// that is gone and notes the loss; reading then goes on, and the owner of the mapping checks
// lost() afterwards. A bus error anywhere else takes its default course.

#include "os/posix/mapped_bytes.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/vfs.h>
#endif

#include <atomic>
#include <cerrno>

namespace flip::os {
namespace {

// The one mapping in use, for the handler. Lock-free atomics may be read in a handler.
std::atomic<std::uintptr_t> g_begin{0}, g_end{0};
std::atomic<std::uintptr_t> g_page{4096};
volatile sig_atomic_t g_lost = 0;

void on_bus_error(int, siginfo_t* info, void*) {
  const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (at >= g_begin.load() && at < g_end.load()) {
    const std::uintptr_t page = g_page.load();
    void* zeros = ::mmap(reinterpret_cast<void*>(at & ~(page - 1)), page, PROT_READ,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros != MAP_FAILED) {
      g_lost = 1;
      return;
    }
  }
  // Returning with the default action in place repeats the access, which then ends the
  // process as it would have without this handler.
  ::signal(SIGBUS, SIG_DFL);
}

bool install_handler() {
  static const bool installed = [] {
    g_page.store(static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)));
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    return ::sigaction(SIGBUS, &action, nullptr) == 0;
  }();
  return installed;
}

class PosixMappedBytes final : public MappedBytes {
 public:
  PosixMappedBytes(void* mapping, std::size_t mapping_size, std::size_t skip, std::size_t size)
      : mapping_(mapping), mapping_size_(mapping_size), skip_(skip), size_(size) {
    g_lost = 0;
    g_begin.store(reinterpret_cast<std::uintptr_t>(mapping));
    g_end.store(reinterpret_cast<std::uintptr_t>(mapping) + mapping_size);
  }
  ~PosixMappedBytes() override {
    g_begin.store(0);
    g_end.store(0);
    ::munmap(mapping_, mapping_size_);
  }
  PosixMappedBytes(const PosixMappedBytes&) = delete;
  PosixMappedBytes& operator=(const PosixMappedBytes&) = delete;

  std::span<const char> bytes() const override {
    return {static_cast<const char*>(mapping_) + skip_, size_};
  }
  bool lost() const override { return g_lost != 0; }

 private:
  void* mapping_;
  std::size_t mapping_size_;
  std::size_t skip_;  // from the page boundary the mapping starts at to `offset`
  std::size_t size_;
};

}  // namespace

bool maps_without_allocating(int fd) {
#ifdef __linux__
  // The types of file systems whose files live in memory.
  constexpr long kTmpfs = 0x01021994;
  constexpr long kRamfs = static_cast<long>(0x858458f6);
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<long>(fs.f_type);
  if (type == kTmpfs || type == kRamfs) return false;
#endif
  // A file with fewer blocks than its length needs has holes.
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_blocks) * 512 >= static_cast<std::uint64_t>(st.st_size);
}

std::expected<std::unique_ptr<MappedBytes>, IoFailure> map_file(int fd, std::uint64_t offset,
                                                                std::size_t size) {
  if (size == 0 || !install_handler()) {
    return std::unexpected(IoFailure::from_kind(IoFailureKind::Unsupported));
  }
  const std::uint64_t page = g_page.load();
  const std::uint64_t start = offset & ~(page - 1);
  const auto skip = static_cast<std::size_t>(offset - start);
  int flags = MAP_SHARED;
#ifdef MAP_POPULATE
  flags |= MAP_POPULATE;  // one call maps every page that the cache holds, instead of a fault each
#endif
  void* mapping = ::mmap(nullptr, skip + size, PROT_READ, flags, fd, static_cast<off_t>(start));
  if (mapping == MAP_FAILED) return std::unexpected(IoFailure::from_os_code(errno));
  return std::make_unique<PosixMappedBytes>(mapping, skip + size, skip, size);
}

}  // namespace flip::os
