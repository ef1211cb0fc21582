// SPDX-License-Identifier: MIT
// The platform layer on POSIX systems.

#include "os/os.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "os/console.h"
#include "os/file_system.h"
#include "os/posix/errno_kinds.h"
#include "os/posix/mapped_bytes.h"
#include "os/retrying.h"
#include "os/start_thread.h"
#include "os/std_stream_file.h"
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

std::uint64_t process_id() {
  return static_cast<std::uint64_t>(::getpid());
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

std::size_t usable_processors() {
#ifdef __linux__
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

namespace {

struct ThreadStart {
  void (*entry)(void*);
  void* arg;
};

void* run_thread(void* start) {
  const ThreadStart s = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  s.entry(s.arg);
  return nullptr;
}

}  // namespace

bool start_thread(void (*entry)(void*), void* arg) {
  constexpr std::size_t kStack = 512 * 1024;
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return false;
  (void)::pthread_attr_setstacksize(&attr, kStack);
  (void)::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  // The thread takes none of the signals that the process holds or handles on its main thread.
  sigset_t all, before;
  sigfillset(&all);
  (void)::pthread_sigmask(SIG_BLOCK, &all, &before);
  auto* start = new ThreadStart{entry, arg};
  pthread_t thread;
  const bool started = ::pthread_create(&thread, &attr, run_thread, start) == 0;
  if (!started) delete start;
  (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  (void)::pthread_attr_destroy(&attr);
  return started;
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
};

}  // namespace

Console& system_console() {
  static PosixConsole console;
  return console;
}

namespace {

FileTime file_time(const timespec& t) {
  return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::uint32_t>(t.tv_nsec)};
}

// Whether a file closes its descriptor: a file the program opened does; a standard stream,
// which belongs to the process, does not.
enum class Ownership { Owned, Borrowed };

// A file on an open descriptor: one system call per operation.
class PosixFile final : public RawFile {
 public:
  PosixFile(int fd, Ownership ownership) : fd_(fd), ownership_(ownership) {}
  ~PosixFile() override {
    if (fd_ >= 0 && ownership_ == Ownership::Owned) ::close(fd_);
  }

  std::expected<FileInfo, IoFailure> info() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return std::unexpected(last_error());
    const bool disk = S_ISREG(st.st_mode);
    return FileInfo{
        disk, disk ? static_cast<std::uint64_t>(st.st_size) : 0,
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)},
        file_time(st.st_mtim), file_time(st.st_ctim)};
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
    if (!mappable_) mappable_ = maps_without_allocating(fd_);
    if (!*mappable_) return std::unexpected(IoFailure::from_kind(IoFailureKind::Unsupported));
    return map_file(fd_, offset, size);
  }

  // The system reads ahead of a file read forwards by itself, but not of one read backwards.
  void will_need(std::uint64_t offset, std::uint64_t size) override {
    if (beyond_off_t(offset) || beyond_off_t(size)) return;
    (void)::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(size),
                          POSIX_FADV_WILLNEED);
  }

  // One piece with write, several with writev; at most kMaxTransfer bytes either way.
  std::expected<std::size_t, IoFailure> write(std::span<const std::string_view> pieces) override {
    if (pieces.size() == 1) {
      return transferred(::write(fd_, pieces[0].data(), std::min(pieces[0].size(), kMaxTransfer)));
    }
    iovec iov[kMaxWritePieces];
    std::size_t count = 0;
    for (std::size_t room = kMaxTransfer; count < pieces.size() && room > 0; ++count) {
      const std::size_t n = std::min(pieces[count].size(), room);
      iov[count] = {const_cast<char*>(pieces[count].data()), n};
      room -= n;
    }
    return transferred(::writev(fd_, iov, static_cast<int>(count)));
  }

  std::expected<std::size_t, IoFailure> write_at(std::uint64_t offset,
                                                 std::span<const char> bytes) override {
    if (beyond_off_t(offset)) return std::unexpected(IoFailure::from_os_code(EFBIG));
    return transferred(::pwrite(fd_, bytes.data(), std::min(bytes.size(), kMaxTransfer),
                                static_cast<off_t>(offset)));
  }

  // The position of the open file description, which the descriptors duplicated from it (a
  // shell's `2>&1`, the commands of a group that share its output) share.
  std::expected<WritePosition, IoFailure> write_position() override {
    const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset < 0) return std::unexpected(last_error());
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return std::unexpected(last_error());
    return WritePosition{static_cast<std::uint64_t>(offset), (flags & O_APPEND) != 0};
  }

  std::optional<IoFailure> set_position(std::uint64_t offset) override {
    if (beyond_off_t(offset)) return IoFailure::from_os_code(EINVAL);
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return last_error();
    return std::nullopt;
  }

  std::optional<IoFailure> reserve(std::uint64_t size) override {
    auto failure = reserve_exactly(size);
    if (failure && failure_kind(*failure) == IoFailureKind::Unsupported) return std::nullopt;
    return failure;
  }

  std::optional<IoFailure> reserve_exactly(std::uint64_t size) override {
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

  std::optional<IoFailure> flush() override {
    if (::fsync(fd_) != 0) return last_error();
    return std::nullopt;
  }

  // The descriptor is released even when close reports a failure. A borrowed one stays open.
  std::optional<IoFailure> close() override {
    const int fd = std::exchange(fd_, -1);
    if (ownership_ == Ownership::Borrowed) return std::nullopt;
    if (::close(fd) != 0) return last_error();
    return std::nullopt;
  }

 private:
  // Space for the first `size` bytes, the length unchanged; kind Unsupported where the file
  // system cannot reserve.
  std::optional<IoFailure> reserve_space(std::uint64_t size) {
#ifdef FALLOC_FL_KEEP_SIZE
    if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0) {
      return std::nullopt;
    }
    if (errno == EOPNOTSUPP || errno == ENOSYS) {
      return IoFailure::from_kind(IoFailureKind::Unsupported);
    }
    return last_error();
#else
    (void)size;
    return IoFailure::from_kind(IoFailureKind::Unsupported);
#endif
  }

  int fd_;
  Ownership ownership_;
  std::optional<bool> mappable_;  // decided at the first mapping
};

std::expected<File, IoFailure> open_file(const OsString& path, int flags) {
  auto fd = open_path(path, flags);
  if (!fd) return std::unexpected(std::move(fd.error()));
  return File(std::make_unique<PosixFile>(*fd, Ownership::Owned));
}

// A closed descriptor is a stream the process does not have. One that is open but not for
// writing fails with EBADF too, and is a stream whose writes fail.
bool lacks_stream(StdStream stream, const IoFailure& failure) {
  const auto* code = std::get_if<IoFailure::OsCode>(&failure.representation());
  return code != nullptr && code->code == EBADF && ::fcntl(descriptor(stream), F_GETFD) == -1;
}

// The parts of one standard stream, which live for the whole run. Nothing is asked of the
// system until the first write.
struct StdStreamParts {
  explicit StdStreamParts(StdStream stream)
      : system(descriptor(stream), Ownership::Borrowed),
        raw(stream, system, lacks_stream, false),
        file(File::lasting(raw)) {}
  PosixFile system;
  StdStreamFile raw;
  File file;
};

// Signals whose default action ends the process at the user's or the system's request.
constexpr int kInterruptingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t interrupting_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kInterruptingSignals) sigaddset(&set, signal);
  return set;
}

// The path that an interrupting signal removes, while remove_on_interrupt is in force; read by
// the signal handler, so it changes only through this one pointer.
std::atomic<const char*> removed_on_interrupt{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Removes the file, then ends the process as the signal would have: its action is set back to
// the default and the signal raised again, which acts once the handler returns.
extern "C" void remove_then_end(int signal) {
  const int saved = errno;
  if (const char* path = removed_on_interrupt.load()) ::unlink(path);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  (void)::sigaction(signal, &action, nullptr);
  (void)::raise(signal);
  errno = saved;
}

// The directory that holds the file at `path`: everything before its last "/".
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<IoFailure> no_nul(const OsString& path) {
  if (path.bytes().find('\0') != std::string::npos) return IoFailure::from_fixed(kNulInPath);
  return std::nullopt;
}

// Moves `from` to `to` unless something is at `to`. Where the file system cannot rename that
// way, a second link is made and the first removed.
std::optional<IoFailure> rename_without_replacing(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return std::nullopt;
  if (errno != EINVAL && errno != ENOSYS) return last_error();
#endif
  if (::link(from, to) != 0) return last_error();
  if (::unlink(from) != 0) {
    auto failure = last_error();
    (void)::unlink(to);
    return failure;
  }
  return std::nullopt;
}

class PosixFileSystem final : public FileSystem {
 public:
  std::expected<File, IoFailure> open_for_reading(const OsString& path) override {
    return open_file(path, O_RDONLY);
  }
  std::expected<File, IoFailure> open_for_writing(const OsString& path) override {
    return open_file(path, O_WRONLY | O_CREAT);
  }
  std::expected<File, IoFailure> open_existing_for_writing(const OsString& path) override {
    return open_file(path, O_WRONLY);
  }
  std::expected<File, IoFailure> create_new(const OsString& path) override {
    if (auto failure = no_nul(path)) return std::unexpected(std::move(*failure));
    auto fd = retrying([&]() -> std::expected<int, IoFailure> {
      const int fd = ::open(path.bytes().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return std::unexpected(last_error());
      return fd;
    });
    if (!fd) return std::unexpected(std::move(fd.error()));
    auto moved = above_std_streams(*fd);
    if (!moved) {
      (void)::unlink(path.bytes().c_str());
      return std::unexpected(std::move(moved.error()));
    }
    return File(std::make_unique<PosixFile>(*moved, Ownership::Owned));
  }
  std::optional<IoFailure> rename_new(const OsString& from, const OsString& to) override {
    if (auto failure = no_nul(from)) return failure;
    if (auto failure = no_nul(to)) return failure;
    return rename_without_replacing(from.bytes().c_str(), to.bytes().c_str());
  }
  std::optional<IoFailure> remove(const OsString& path) override {
    if (auto failure = no_nul(path)) return failure;
    if (::unlink(path.bytes().c_str()) != 0) return last_error();
    return std::nullopt;
  }
  // A file system whose directories cannot be flushed says EINVAL.
  std::optional<IoFailure> flush_directory_of(const OsString& path) override {
    if (auto failure = no_nul(path)) return failure;
    auto fd = open_path(OsString(directory_of(path.bytes())), O_RDONLY | O_DIRECTORY);
    if (!fd) return std::move(fd.error());
    std::optional<IoFailure> failure;
    if (::fsync(*fd) != 0 && errno != EINVAL) failure = last_error();
    ::close(*fd);
    return failure;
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
  File& std_stream(StdStream stream) override { return lasting_std_stream<StdStreamParts>(stream); }

  // The handler never sees the path change under it: the pointer is cleared first.
  void remove_on_interrupt(const OsString& path) override {
    removed_on_interrupt.store(nullptr);
    removal_path_ = path.bytes();
    removed_on_interrupt.store(removal_path_.c_str());
    if (handling_) return;
    handling_ = true;
    struct sigaction action {};
    action.sa_handler = remove_then_end;
    action.sa_mask = interrupting_signals();
    for (std::size_t i = 0; i < std::size(kInterruptingSignals); ++i) {
      struct sigaction& before = saved_[i];
      (void)::sigaction(kInterruptingSignals[i], nullptr, &before);
      if (before.sa_handler != SIG_IGN)
        (void)::sigaction(kInterruptingSignals[i], &action, nullptr);
    }
  }
  void keep_on_interrupt() override {
    removed_on_interrupt.store(nullptr);
    if (!std::exchange(handling_, false)) return;
    for (std::size_t i = 0; i < std::size(kInterruptingSignals); ++i) {
      (void)::sigaction(kInterruptingSignals[i], &saved_[i], nullptr);
    }
  }

 private:
  std::string removal_path_;
  bool handling_ = false;
  struct sigaction saved_[std::size(kInterruptingSignals)]{};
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
