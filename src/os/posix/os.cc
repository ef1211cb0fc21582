// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems.

#include "os/os.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "os/console.h"
#include "os/file_system.h"
#include "os/posix/errno_kinds.h"
#include "os/posix/mapped_bytes.h"
#include "os/retrying.h"
#include "text/utf8.h"

namespace flip::os {
namespace {

constexpr FixedMessage kNulInPath{IoFailureKind::InvalidInput,
                                  "file name contained an unexpected NUL byte"};

// The most bytes one read or write call is asked to move: Linux moves at most about 2 GiB.
constexpr std::size_t kMaxTransfer = 0x7ffff000;

int descriptor(StdStream stream) {
  return stream == StdStream::Output ? 1 : 2;
}

IoFailure last_error() {
  return IoFailure::from_os_code(errno);
}

// The count of a read or write call, or the failure it reported.
std::expected<std::size_t, IoFailure> transferred(ssize_t n) {
  if (n < 0) return std::unexpected(last_error());
  return static_cast<std::size_t>(n);
}

// Whether a size or an offset is past what the system's file offsets hold.
bool beyond_off_t(std::uint64_t n) {
  return n > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

// Hands the pieces to writev until all bytes are written. More than kMaxPieces pieces never
// occur: callers pass a handful.
std::optional<IoFailure> write_pieces(int fd, std::span<const std::string_view> pieces) {
  constexpr std::size_t kMaxPieces = 16;
  iovec iov[kMaxPieces];
  std::size_t count = 0;
  for (const std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (count == kMaxPieces) std::abort();
    iov[count++] = {const_cast<char*>(piece.data()), piece.size()};
  }
  std::size_t first = 0;
  while (first < count) {
    auto n = retrying(
        [&] { return transferred(::writev(fd, iov + first, static_cast<int>(count - first))); });
    if (!n) return std::move(n.error());
    if (*n == 0) return IoFailure::from_fixed(kWriteZero);
    std::size_t left = *n;
    while (first < count && left >= iov[first].iov_len) left -= iov[first++].iov_len;
    if (first < count) {
      iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
      iov[first].iov_len -= left;
    }
  }
  return std::nullopt;
}

// A file never takes the number of a standard stream that the process does not have, since
// what the program writes to that stream would land in the file; it moves above them.
std::expected<int, IoFailure> above_std_streams(int fd) {
  if (fd > 2) return fd;
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (moved < 0) {
    auto failure = last_error();
    ::close(fd);
    return std::unexpected(std::move(failure));
  }
  ::close(fd);
  return moved;
}

// The descriptor of the file at `path`.
std::expected<int, IoFailure> open_path(const OsString& path, int flags) {
  if (path.bytes().find('\0') != std::string::npos) {
    return std::unexpected(IoFailure::from_fixed(kNulInPath));
  }
  auto fd = retrying([&]() -> std::expected<int, IoFailure> {
    const int fd = ::open(path.bytes().c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return std::unexpected(last_error());
    return fd;
  });
  if (!fd) return fd;
  return above_std_streams(*fd);
}

}  // namespace

void init_process() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

std::optional<IoFailure> write_std(StdStream stream, std::span<const std::string_view> pieces) {
  const int fd = descriptor(stream);
  auto failure = write_pieces(fd, pieces);
  // A closed descriptor is a stream the process does not have: its output is swallowed. One
  // that is open but not for writing (EBADF too) is a stream that failed.
  if (failure && std::holds_alternative<IoFailure::OsCode>(failure->representation()) &&
      std::get<IoFailure::OsCode>(failure->representation()).code == EBADF &&
      ::fcntl(fd, F_GETFD) == -1) {
    return std::nullopt;
  }
  return failure;
}

std::optional<FileIdentity> std_file_identity(StdStream stream) {
  struct stat st;
  if (::fstat(descriptor(stream), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

void enlarge_std_pipe(StdStream stream, std::size_t size) {
#ifdef F_SETPIPE_SZ
  const int fd = descriptor(stream);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  const int now = ::fcntl(fd, F_GETPIPE_SZ);
  if (now >= 0 && static_cast<std::size_t>(now) < size && size <= INT_MAX) {
    (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size));
  }
#else
  (void)stream;
  (void)size;
#endif
}

void exit_process(int status) {
  ::_exit(status);
}

// std::aligned_alloc wants a size that is a multiple of the alignment.
void* allocate_aligned(std::size_t size, std::size_t alignment) {
  const std::size_t rounded =
      size == 0 ? alignment : (size + alignment - 1) / alignment * alignment;
  return rounded < size ? nullptr : std::aligned_alloc(alignment, rounded);
}

void free_aligned(void* p) {
  std::free(p);
}

void advise_large_pages(void* data, std::size_t size) {
#ifdef MADV_HUGEPAGE
  // Only whole pages inside the buffer can be advised.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(page - 1);
  if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

void abort_process() {
  std::abort();
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

TerminalKind terminal_kind(StdStream stream) {
  return ::isatty(descriptor(stream)) == 1 ? TerminalKind::Console : TerminalKind::None;
}

std::optional<IoFailure> enable_escape_processing() {
  return std::nullopt;
}

namespace {

// Terminals here read escape sequences, so console attributes are never chosen; the attribute
// calls say so instead of pretending.
class PosixConsole final : public Console {
 public:
  std::optional<Handle> std_handle(StdStream stream) override { return descriptor(stream); }
  std::expected<std::uint16_t, IoFailure> screen_attributes(Handle) override {
    return std::unexpected(IoFailure::from_kind(IoFailureKind::Unsupported));
  }
  std::optional<IoFailure> set_text_attribute(Handle, std::uint16_t) override {
    return IoFailure::from_kind(IoFailureKind::Unsupported);
  }
  std::expected<std::size_t, IoFailure> write(StdStream stream, std::string_view bytes) override {
    return retrying(
        [&] { return transferred(::write(descriptor(stream), bytes.data(), bytes.size())); });
  }
  std::optional<IoFailure> flush(StdStream) override { return std::nullopt; }
};

}  // namespace

Console& system_console() {
  static PosixConsole console;
  return console;
}

namespace {

// A file on an open descriptor: one system call per operation.
class PosixFile final : public RawFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  std::expected<FileInfo, IoFailure> info() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::unexpected(last_error());
    const bool disk = S_ISREG(st.st_mode);
    return FileInfo{
        disk, disk ? static_cast<std::uint64_t>(st.st_size) : 0,
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)}};
  }

  std::expected<std::size_t, IoFailure> read(std::span<char> buffer) override {
    return transferred(::read(fd_, buffer.data(), std::min(buffer.size(), kMaxTransfer)));
  }

  std::expected<std::size_t, IoFailure> read_at(std::uint64_t offset,
                                                std::span<char> buffer) override {
    if (beyond_off_t(offset)) return 0;
    return transferred(::pread(fd_, buffer.data(), std::min(buffer.size(), kMaxTransfer),
                               static_cast<off_t>(offset)));
  }

  std::expected<std::unique_ptr<MappedBytes>, IoFailure> map(std::uint64_t offset,
                                                             std::size_t size) override {
    if (beyond_off_t(offset)) {
      return std::unexpected(IoFailure::from_os_code(EOVERFLOW));
    }
    return map_file(fd_, offset, size);
  }

  std::expected<std::size_t, IoFailure> write(std::span<const char> bytes) override {
    return transferred(::write(fd_, bytes.data(), std::min(bytes.size(), kMaxTransfer)));
  }

  std::optional<IoFailure> reserve(std::uint64_t size) override {
    if (size == 0) return std::nullopt;
    if (beyond_off_t(size)) {
      return IoFailure::from_os_code(EFBIG);
    }
    // The file-size limit would stop the writes part-way; it is checked before any byte
    // changes.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        size > limit.rlim_cur) {
      return IoFailure::from_os_code(EFBIG);
    }
    return reserve_space(size);
  }

  std::optional<IoFailure> set_end_of_file(std::uint64_t size) override {
    if (beyond_off_t(size)) {
      return IoFailure::from_os_code(EFBIG);
    }
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return last_error();
    return std::nullopt;
  }

  // The descriptor is released even when close reports a failure.
  std::optional<IoFailure> close() override {
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) return last_error();
    return std::nullopt;
  }

 private:
  // Space for the first `size` bytes, the length unchanged. A file system that cannot
  // reserve is written without.
  std::optional<IoFailure> reserve_space(std::uint64_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) {
      return std::nullopt;
    }
    if (errno == EOPNOTSUPP || errno == ENOSYS) return std::nullopt;
    return last_error();
#else
    (void)size;
    return std::nullopt;
#endif
  }

  int fd_;
};

std::expected<File, IoFailure> open_file(const OsString& path, int flags) {
  auto fd = open_path(path, flags);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return File(std::make_unique<PosixFile>(*fd));
}

// Signals whose default action ends the process at the user's or the system's request.
sigset_t interrupting_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, signal);
  return set;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::expected<File, IoFailure> open_for_reading(const OsString& path) override {
    return open_file(path, O_RDONLY);
  }
  std::expected<File, IoFailure> open_for_writing(const OsString& path) override {
    return open_file(path, O_WRONLY | O_CREAT);
  }
  void hold_interrupts() override {
    const sigset_t set = interrupting_signals();
    (void)::sigprocmask(SIG_BLOCK, &set, nullptr);
  }
  // A signal that arrived meanwhile acts as soon as it is unblocked.
  void release_interrupts() override {
    const sigset_t set = interrupting_signals();
    (void)::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  }
};

}  // namespace

std::size_t file_piece_size() {
  return 1024 * 1024;
}

FileSystem& system_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

std::string system_error_text(std::int32_t code) {
  char buffer[256];
  // The GNU form returns a pointer that may or may not be into the buffer.
  const char* text = ::strerror_r(code, buffer, sizeof buffer);
  return trim_trailing_white_space(text);
}

IoFailureKind kind_from_os_code(std::int32_t code) {
  return kind_from_errno(code);
}

std::optional<OsString> file_name(const OsString& path) {
  const std::string& bytes = path.bytes();
  const std::size_t slash = bytes.rfind('/');
  std::string name = slash == std::string::npos ? bytes : bytes.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return OsString(std::move(name));
}

std::string to_display(const OsString& s) {
  return utf8_lossy(s.bytes());
}

}  // namespace flip::os
