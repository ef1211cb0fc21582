// SPDX-License-Identifier: MIT
// The platform layer on Windows.

#include "os/os.h"

#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>

#include "os/console.h"
#include "os/file_system.h"
#include "os/start_thread.h"
#include "os/std_stream_file.h"
#include "os/win32/append_only.h"
#include "os/win32/format_message.h"
#include "os/win32/pty_pipe_name.h"
#include "os/win32/read_ahead.h"
#include "os/win32/windows_codes.h"
#include "os/win32/windows_paths.h"
#include "text/utf8.h"
#include "text/wtf8.h"

namespace flip::os {
namespace {

constexpr FixedMessage kNulInPath{IoFailureKind::InvalidInput,
                                  "strings passed to WinAPI cannot contain NULs"};

// The most bytes handed to one console write; a chunk never ends inside a UTF-8 sequence.
constexpr std::size_t kConsoleChunk = 4096;

// Pieces smaller than this are gathered into one write to a file or pipe.
constexpr std::size_t kGatherSize = 4096;

// The most bytes one ReadFile or WriteFile call is asked to move.
constexpr std::size_t kMaxTransfer = 1u << 30;

IoFailure last_error() {
  return IoFailure::from_os_code(static_cast<std::int32_t>(::GetLastError()));
}

const wchar_t* wide(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

// The stream's handle, or null when the process has none.
HANDLE std_handle(StdStream stream) {
  HANDLE h = ::GetStdHandle(stream == StdStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

FileIdentity identity_of(const BY_HANDLE_FILE_INFORMATION& about) {
  return {about.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow};
}

bool is_console(HANDLE h) {
  DWORD mode;
  return ::GetConsoleMode(h, &mode) != 0;
}

// One WriteFile of at most kMaxTransfer bytes; says how many were taken.
std::expected<std::size_t, IoFailure> write_once(HANDLE h, std::string_view bytes) {
  DWORD put = 0;
  const auto n = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
  if (!::WriteFile(h, bytes.data(), n, &put, nullptr)) return std::unexpected(last_error());
  return put;
}

// Files and pipes take the bytes as they are, in one WriteFile: a first piece of kGatherSize
// bytes or more goes alone, smaller ones are gathered, as many whole pieces as fit.
std::expected<std::size_t, IoFailure> write_gathered(HANDLE h,
                                                     std::span<const std::string_view> pieces) {
  if (pieces.size() == 1 || pieces[0].size() >= kGatherSize) return write_once(h, pieces[0]);
  char gathered[kGatherSize];
  std::size_t used = 0;
  for (const std::string_view piece : pieces) {
    if (used + piece.size() > kGatherSize) break;
    std::memcpy(gathered + used, piece.data(), piece.size());
    used += piece.size();
  }
  return write_once(h, {gathered, used});
}

// The first chunk of `bytes` for the console: at most kConsoleChunk bytes, ending between
// characters. Bytes that are not UTF-8 at all have nothing to keep together.
std::string_view console_chunk(std::string_view bytes) {
  const std::string_view chunk = bytes.substr(0, kConsoleChunk);
  const std::size_t cut = complete_sequences_length(chunk);
  return cut == 0 ? chunk : chunk.substr(0, cut);
}

// One write to a console: the pieces are one UTF-8 stream, of which a chunk of at most
// kConsoleChunk bytes, ending between characters unless the pieces end first, goes to the
// wide-character call as UTF-16, so that no character is split across two writes. Says how
// many bytes the units it accepted stand for. Nothing is allocated: the report of a failed
// allocation comes this way.
std::expected<std::size_t, IoFailure> write_console(HANDLE h,
                                                    std::span<const std::string_view> pieces) {
  char staged[kConsoleChunk];
  std::size_t used = 0;
  std::size_t total = 0;
  for (const std::string_view piece : pieces) {
    const std::size_t n = std::min(piece.size(), kConsoleChunk - used);
    std::memcpy(staged + used, piece.data(), n);
    used += n;
    total += piece.size();
  }
  std::string_view chunk(staged, used);
  if (total > used) chunk = console_chunk(chunk);
  char16_t units[kConsoleChunk];
  const std::size_t count = utf16_from_wtf8(chunk, units);
  DWORD put = 0;
  if (!::WriteConsoleW(h, reinterpret_cast<const wchar_t*>(units), static_cast<DWORD>(count), &put,
                       nullptr)) {
    return std::unexpected(last_error());
  }
  if (put >= count) return chunk.size();
  return wtf8_length_of_units(chunk, put);
}

// The path in the form the file system takes: UTF-16, with the extended-length prefix when the
// full path is too long for the classic limit.
std::expected<std::u16string, IoFailure> system_path(const OsString& path) {
  if (path.bytes().find('\0') != std::string::npos) {
    return std::unexpected(IoFailure::from_fixed(kNulInPath));
  }
  std::u16string units = utf16_from_wtf8(path.bytes());
  const DWORD needed = ::GetFullPathNameW(wide(units), 0, nullptr, nullptr);
  if (needed == 0 || needed <= kClassicPathLimit) return units;
  std::u16string full(needed, u'\0');
  const DWORD length =
      ::GetFullPathNameW(wide(units), needed, reinterpret_cast<wchar_t*>(full.data()), nullptr);
  if (length == 0 || length >= needed) return units;
  full.resize(length);
  return extended_length_path(full);
}

// Opens with read, write and delete sharing and no special flags, unless `flags` or
// `security` ask for more.
std::expected<HANDLE, IoFailure> open_path(const OsString& path, DWORD access, DWORD disposition,
                                           DWORD flags = FILE_ATTRIBUTE_NORMAL,
                                           SECURITY_ATTRIBUTES* security = nullptr) {
  auto units = system_path(path);
  if (!units) return std::unexpected(std::move(units.error()));
  HANDLE h =
      ::CreateFileW(wide(*units), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    security, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  return h;
}

// The console attribute calls of the colour writer.
class Win32Console final : public Console {
 public:
  std::optional<Handle> std_handle(StdStream stream) override {
    HANDLE h = os::std_handle(stream);
    if (h == nullptr) return std::nullopt;
    return reinterpret_cast<Handle>(h);
  }
  std::expected<std::uint16_t, IoFailure> screen_attributes(Handle handle) override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(reinterpret_cast<HANDLE>(handle), &info)) {
      return std::unexpected(last_error());
    }
    return info.wAttributes;
  }
  std::optional<IoFailure> set_text_attribute(Handle handle, std::uint16_t word) override {
    if (!::SetConsoleTextAttribute(reinterpret_cast<HANDLE>(handle), word)) return last_error();
    return std::nullopt;
  }
};

// The system message tables through the real calls.
class SystemMessageTables final : public MessageTables {
 public:
  Module ntdll_module() override { return ::GetModuleHandleW(L"NTDLL.DLL"); }

  std::expected<std::size_t, std::int32_t> format_message(std::uint32_t flags, Module module,
                                                          std::uint32_t code,
                                                          std::span<char16_t> buffer) override {
    const DWORD n =
        ::FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(buffer.data()),
                         static_cast<DWORD>(buffer.size()), nullptr);
    if (n == 0) return std::unexpected(static_cast<std::int32_t>(::GetLastError()));
    return n;
  }
};

}  // namespace

// A vanished pipe reader already shows as a failed write on Windows. A path on a drive with no
// medium must fail as a value, not open the system's "insert a disk" dialog; the modes the
// parent set are kept.
void init_process() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS);
}

std::optional<FileIdentity> std_file_identity(StdStream stream) {
  HANDLE h = std_handle(stream);
  BY_HANDLE_FILE_INFORMATION about;
  if (h == nullptr || ::GetFileType(h) != FILE_TYPE_DISK ||
      !::GetFileInformationByHandle(h, &about)) {
    return std::nullopt;
  }
  return identity_of(about);
}

// A pipe's buffer is fixed when the pipe is made.
void enlarge_std_pipe(StdStream, std::size_t) {}

std::uint64_t process_id() {
  return ::GetCurrentProcessId();
}

void exit_process(int status) {
  ::ExitProcess(static_cast<UINT>(status));
}

void* allocate_aligned(std::size_t size, std::size_t alignment) {
  return ::_aligned_malloc(size == 0 ? 1 : size, alignment);
}

void free_aligned(void* p) {
  ::_aligned_free(p);
}

// Large pages on Windows need a privilege that ordinary users lack.
void advise_large_pages(void*, std::size_t) {}

std::size_t usable_processors() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    std::size_t count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return active > 0 ? active : 1;
}

namespace {

struct ThreadStart {
  void (*entry)(void*);
  void* arg;
};

DWORD WINAPI run_thread(void* start) {
  const ThreadStart s = *static_cast<ThreadStart*>(start);
  delete static_cast<ThreadStart*>(start);
  s.entry(s.arg);
  return 0;
}

}  // namespace

bool start_thread(void (*entry)(void*), void* arg) {
  constexpr SIZE_T kStack = 512 * 1024;
  auto* start = new ThreadStart{entry, arg};
  HANDLE h = ::CreateThread(nullptr, kStack, run_thread, start, STACK_SIZE_PARAM_IS_A_RESERVATION,
                            nullptr);
  if (h == nullptr) {
    delete start;
    return false;
  }
  ::CloseHandle(h);
  return true;
}

// The C runtime's abort would add a message of its own after the report; the status is the one
// its abort ends with.
void abort_process() {
  constexpr UINT kAbortStatus = 3;
  ::TerminateProcess(::GetCurrentProcess(), kAbortStatus);
  ::ExitProcess(kAbortStatus);
}

std::optional<std::string> environment_variable(const char* name) {
  const std::u16string wide_name = utf16_from_wtf8(name);
  std::u16string value(64, u'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD n =
        ::GetEnvironmentVariableW(wide(wide_name), reinterpret_cast<wchar_t*>(value.data()),
                                  static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return wtf8_from_utf16(value);
    }
    value.resize(n);  // n is the size needed, the terminating NUL included
  }
}

Console& system_console() {
  static Win32Console console;
  return console;
}

// A console, or the pipe of an MSYS or Cygwin terminal, recognised by its name.
TerminalKind terminal_kind(StdStream stream) {
  HANDLE h = std_handle(stream);
  if (h == nullptr) return TerminalKind::None;
  if (is_console(h)) return TerminalKind::Console;
  if (::GetFileType(h) != FILE_TYPE_PIPE) return TerminalKind::None;
  // FILE_NAME_INFO: a 4-byte length, then the name; aligned for its length field.
  alignas(FILE_NAME_INFO) unsigned char buffer[kPipeNameBufferBytes];
  if (!::GetFileInformationByHandleEx(h, FileNameInfo, buffer, sizeof buffer)) {
    return TerminalKind::None;
  }
  const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
  const auto* units = reinterpret_cast<const char16_t*>(buffer + sizeof info->FileNameLength);
  const bool named = is_terminal_pipe_name(info->FileNameLength, {units, kPipeNameUnits});
  return named ? TerminalKind::Pipe : TerminalKind::None;
}

// Both standard streams are switched, whichever is written; the first failing call ends it.
std::optional<IoFailure> enable_escape_processing() {
  HANDLE handles[] = {std_handle(StdStream::Output), std_handle(StdStream::Error)};
  for (HANDLE h : handles) {
    if (h == nullptr) {
      return IoFailure::wrapped(kConsoleDetached);
    }
    DWORD mode;
    if (!::GetConsoleMode(h, &mode)) return last_error();
    if (!::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return last_error();
    if (handles[1] == handles[0]) break;
  }
  return std::nullopt;
}

namespace {

// The largest value a LARGE_INTEGER offset or size can hold.
constexpr std::uint64_t kMaxOffset = 0x7fffffffffffffff;

// A FILETIME-like count of 100-nanosecond intervals since 1601.
FileTime file_time(const LARGE_INTEGER& t) {
  constexpr std::int64_t kPerSecond = 10'000'000;
  return {t.QuadPart / kPerSecond, static_cast<std::uint32_t>(t.QuadPart % kPerSecond) * 100};
}

// The codes of a file system that cannot reserve space.
bool cannot_reserve(DWORD code) {
  return code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
         code == ERROR_CALL_NOT_IMPLEMENTED || code == ERROR_INVALID_PARAMETER;
}

// Whether a file closes its handle: a file the program opened does; a standard stream, which
// belongs to the process, does not.
enum class Ownership { Owned, Borrowed };

// A file on an open handle: one system call per operation. A console's writes are its own
// (write_console); the other operations are the same.
class Win32File final : public RawFile {
 public:
  Win32File(HANDLE h, Ownership ownership, bool console = false)
      : h_(h), ownership_(ownership), console_(console) {}
  ~Win32File() override {
    if (h_ == nullptr || ownership_ == Ownership::Borrowed) return;
    if (asked_ahead_) wait_for_read_ahead();
    ::CloseHandle(h_);
  }

  // Devices (NUL, CON, COM1) and pipes are not disk files: they have no size to trust and
  // cannot be cut.
  std::expected<FileInfo, IoFailure> info() override {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD type = ::GetFileType(h_);
    if (type == FILE_TYPE_UNKNOWN && ::GetLastError() != ERROR_SUCCESS) {
      return std::unexpected(last_error());
    }
    if (type != FILE_TYPE_DISK) return FileInfo{};
    BY_HANDLE_FILE_INFORMATION about;
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandle(h_, &about) ||
        !::GetFileInformationByHandleEx(h_, FileBasicInfo, &basic, sizeof basic)) {
      return std::unexpected(last_error());
    }
    return FileInfo{
        true, (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow,
        identity_of(about), file_time(basic.LastWriteTime), file_time(basic.ChangeTime)};
  }

  // A pipe whose writing end has gone reports that as a failure; it is the end of its input.
  std::expected<std::size_t, IoFailure> read(std::span<char> buffer) override {
    DWORD got = 0;
    const auto n = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
    if (!::ReadFile(h_, buffer.data(), n, &got, nullptr)) {
      if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
      return std::unexpected(last_error());
    }
    return got;
  }

  std::expected<std::size_t, IoFailure> read_at(std::uint64_t offset,
                                                std::span<char> buffer) override {
    if (offset > kMaxOffset) return 0;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto n = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
    if (!::ReadFile(h_, buffer.data(), n, &got, &at)) {
      if (::GetLastError() == ERROR_HANDLE_EOF) return 0;
      return std::unexpected(last_error());
    }
    return got;
  }

  // The system reads ahead of a file read forwards by itself, but not of one read backwards a
  // piece at a time, which would wait on the disk for every piece: the bytes asked for are
  // fetched while the caller goes on.
  void will_need(std::uint64_t offset, std::uint64_t size) override {
    asked_ahead_.store(true, std::memory_order_relaxed);
    read_ahead(h_, offset, size, system_prefetch_memory());
  }

  std::expected<std::size_t, IoFailure> write(std::span<const std::string_view> pieces) override {
    return console_ ? write_console(h_, pieces) : write_gathered(h_, pieces);
  }

  // WriteFile with an offset; the handle's own position is of no concern to the caller.
  std::expected<std::size_t, IoFailure> write_at(std::uint64_t offset,
                                                 std::span<const char> bytes) override {
    if (offset > kMaxOffset) return std::unexpected(IoFailure::from_os_code(ERROR_FILE_TOO_LARGE));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD put = 0;
    const auto n = static_cast<DWORD>(std::min(bytes.size(), kMaxTransfer));
    if (!::WriteFile(h_, bytes.data(), n, &put, &at)) return std::unexpected(last_error());
    return put;
  }

  // The handle's file pointer, which a positioned write on a handle opened for synchronous use
  // moves too; duplicates of the handle (a shell's `2>&1`) share it.
  std::expected<WritePosition, IoFailure> write_position() override {
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(h_, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
      return std::unexpected(last_error());
    }
    auto appends = appends_only(h_);
    if (!appends) return std::unexpected(std::move(appends.error()));
    return WritePosition{static_cast<std::uint64_t>(at.QuadPart), *appends};
  }

  std::optional<IoFailure> set_position(std::uint64_t offset) override {
    if (offset > kMaxOffset) return IoFailure::from_os_code(ERROR_INVALID_PARAMETER);
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(h_, at, nullptr, FILE_BEGIN)) return last_error();
    return std::nullopt;
  }

  // A file system that cannot reserve is written without.
  std::optional<IoFailure> reserve(std::uint64_t size) override {
    auto failure = reserve_exactly(size);
    if (failure && failure_kind(*failure) == IoFailureKind::Unsupported) return std::nullopt;
    return failure;
  }

  // An allocation below the file's length would cut it, so only growth is asked for; the
  // length a file has is on the disk, unless the file is sparse or compressed.
  std::optional<IoFailure> reserve_exactly(std::uint64_t size) override {
    if (size > kMaxOffset) return IoFailure::from_os_code(ERROR_FILE_TOO_LARGE);
    BY_HANDLE_FILE_INFORMATION about;
    if (!::GetFileInformationByHandle(h_, &about)) return last_error();
    if (about.dwFileAttributes & (FILE_ATTRIBUTE_SPARSE_FILE | FILE_ATTRIBUTE_COMPRESSED)) {
      return IoFailure::from_kind(IoFailureKind::Unsupported);
    }
    const std::uint64_t current =
        (static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow;
    if (size <= current) return std::nullopt;
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(h_, FileAllocationInfo, &allocation, sizeof allocation)) {
      return std::nullopt;
    }
    const DWORD code = ::GetLastError();
    if (cannot_reserve(code)) return IoFailure::from_kind(IoFailureKind::Unsupported);
    return IoFailure::from_os_code(static_cast<std::int32_t>(code));
  }

  // A view of the file mapped to read it ahead would keep it from being made shorter.
  std::optional<IoFailure> set_end_of_file(std::uint64_t size) override {
    if (size > kMaxOffset) return IoFailure::from_os_code(ERROR_FILE_TOO_LARGE);
    wait_for_read_ahead();
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(h_, FileEndOfFileInfo, &end, sizeof end)) {
      return last_error();
    }
    return std::nullopt;
  }

  std::optional<IoFailure> flush() override {
    if (!::FlushFileBuffers(h_)) return last_error();
    return std::nullopt;
  }

  // The handle is released even when CloseHandle reports a failure, once no read ahead uses it.
  // A borrowed one stays open.
  std::optional<IoFailure> close() override {
    HANDLE h = std::exchange(h_, nullptr);
    if (ownership_ == Ownership::Borrowed) return std::nullopt;
    if (asked_ahead_) wait_for_read_ahead();
    if (!::CloseHandle(h)) return last_error();
    return std::nullopt;
  }

 private:
  HANDLE h_;
  Ownership ownership_;
  bool console_;
  std::atomic<bool> asked_ahead_{false};  // whether read ahead may still use the handle
};

std::expected<File, IoFailure> open_file(const OsString& path, DWORD access, DWORD disposition) {
  auto h = open_path(path, access, disposition);
  if (!h) return std::unexpected(std::move(h.error()));
  return File(std::make_unique<Win32File>(*h, Ownership::Owned));
}

// A handle that is not one (a parent may pass a closed or made-up handle) is a stream that the
// process does not have, as no handle at all is. A handle that fails any other way is a stream
// whose writes fail.
bool lacks_stream(StdStream, const IoFailure& failure) {
  const auto* code = std::get_if<IoFailure::OsCode>(&failure.representation());
  return code != nullptr && code->code == ERROR_INVALID_HANDLE;
}

// The parts of one standard stream, which live for the whole run: no handle is a stream the
// process does not have; a console is written through the wide-character call.
struct StdStreamParts {
  StdStreamParts(StdStream stream, HANDLE h)
      : system(h, Ownership::Borrowed, h != nullptr && is_console(h)),
        raw(stream, system, lacks_stream, h == nullptr),
        file(File::lasting(raw)) {}
  explicit StdStreamParts(StdStream stream) : StdStreamParts(stream, std_handle(stream)) {}
  Win32File system;
  StdStreamFile raw;
  File file;
};

// Signalled whenever no hold is in force; console events wait for it.
HANDLE interrupts_released = nullptr;

// Runs on a thread of the system's for each console event (Ctrl-C, Ctrl-Break, a closed
// console, a logoff or shutdown): waits for the hold to end, then hands the event on to the
// next handler, which by default ends the process.
BOOL WINAPI wait_for_release(DWORD) {
  ::WaitForSingleObject(interrupts_released, INFINITE);
  return FALSE;
}

// The path that a console event removes while remove_on_interrupt is in force, in the form the
// file system takes.
std::u16string removal_path;

// Runs on a thread of the system's for a console event that is not held: removes the file, then
// hands the event on to the next handler, which by default ends the process.
BOOL WINAPI remove_then_end(DWORD) {
  ::DeleteFileW(wide(removal_path));
  return FALSE;
}

// An access list that lets in the process's own user alone, inherited from nothing.
class OwnerOnly {
 public:
  std::optional<IoFailure> make() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return last_error();
    DWORD size = 0;
    (void)::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_ = std::make_unique<unsigned char[]>(size);
    const BOOL got = ::GetTokenInformation(token, TokenUser, user_.get(), size, &size);
    const DWORD code = ::GetLastError();
    ::CloseHandle(token);
    if (!got) return IoFailure::from_os_code(static_cast<std::int32_t>(code));
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.get())->User.Sid;
    const DWORD acl_size = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
    acl_ = std::make_unique<unsigned char[]>(acl_size);
    auto* acl = reinterpret_cast<ACL*>(acl_.get());
    if (!::InitializeAcl(acl, acl_size, ACL_REVISION) ||
        !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
        !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
        !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
      return last_error();
    }
    attributes_ = {sizeof attributes_, &descriptor_, FALSE};
    return std::nullopt;
  }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

 private:
  std::unique_ptr<unsigned char[]> user_;
  std::unique_ptr<unsigned char[]> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// The codes of a directory that cannot be opened for flushing, or of a file system that
// cannot flush one; NTFS keeps its directories durable by itself.
bool cannot_flush_directory(DWORD code) {
  return cannot_reserve(code) || code == ERROR_ACCESS_DENIED;
}

class Win32FileSystem final : public FileSystem {
 public:
  std::expected<File, IoFailure> open_for_reading(const OsString& path) override {
    return open_file(path, GENERIC_READ, OPEN_EXISTING);
  }
  std::expected<File, IoFailure> open_for_writing(const OsString& path) override {
    return open_file(path, GENERIC_WRITE, OPEN_ALWAYS);
  }
  std::expected<File, IoFailure> open_existing_for_writing(const OsString& path) override {
    return open_file(path, GENERIC_WRITE, OPEN_EXISTING);
  }
  std::expected<File, IoFailure> create_new(const OsString& path) override {
    OwnerOnly owner_only;
    if (auto failure = owner_only.make()) return std::unexpected(std::move(*failure));
    auto h = open_path(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                       owner_only.attributes());
    if (!h) return std::unexpected(std::move(h.error()));
    return File(std::make_unique<Win32File>(*h, Ownership::Owned));
  }
  std::optional<IoFailure> rename_new(const OsString& from, const OsString& to) override {
    auto source = system_path(from);
    if (!source) return std::move(source.error());
    auto target = system_path(to);
    if (!target) return std::move(target.error());
    if (!::MoveFileExW(wide(*source), wide(*target), MOVEFILE_WRITE_THROUGH)) return last_error();
    return std::nullopt;
  }
  std::optional<IoFailure> remove(const OsString& path) override {
    auto units = system_path(path);
    if (!units) return std::move(units.error());
    if (!::DeleteFileW(wide(*units))) return last_error();
    return std::nullopt;
  }
  std::optional<IoFailure> flush_directory_of(const OsString& path) override {
    auto h = open_path(OsString(directory_of(path.bytes())), GENERIC_READ | GENERIC_WRITE,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (!h) {
      const auto* code = std::get_if<IoFailure::OsCode>(&h.error().representation());
      if (code && cannot_flush_directory(static_cast<DWORD>(code->code))) return std::nullopt;
      return std::move(h.error());
    }
    std::optional<IoFailure> failure;
    if (!::FlushFileBuffers(*h) && !cannot_flush_directory(::GetLastError())) {
      failure = last_error();
    }
    ::CloseHandle(*h);
    return failure;
  }
  void hold_interrupts() override {
    if (interrupts_released == nullptr) {
      interrupts_released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    } else {
      ::ResetEvent(interrupts_released);
    }
    ::SetConsoleCtrlHandler(wait_for_release, TRUE);
  }
  void release_interrupts() override {
    ::SetEvent(interrupts_released);
    ::SetConsoleCtrlHandler(wait_for_release, FALSE);
  }
  File& std_stream(StdStream stream) override { return lasting_std_stream<StdStreamParts>(stream); }

  // The path changes only while no handler of this kind is registered. Handlers are called
  // from the last registered on, so one that holds events comes before this one.
  void remove_on_interrupt(const OsString& path) override {
    keep_on_interrupt();
    auto units = system_path(path);
    if (!units) return;
    removal_path = std::move(*units);
    removing_ = ::SetConsoleCtrlHandler(remove_then_end, TRUE) != 0;
  }
  void keep_on_interrupt() override {
    if (std::exchange(removing_, false)) ::SetConsoleCtrlHandler(remove_then_end, FALSE);
  }

 private:
  bool removing_ = false;
};

}  // namespace

FileSystem& system_file_system() {
  static Win32FileSystem file_system;
  return file_system;
}

// Each ReadFile and WriteFile costs more than a read or write on POSIX (under Wine a reversal
// through a 1 MiB buffer takes a quarter longer than through this one), so there are fewer.
std::size_t file_piece_size() {
  return 4 * 1024 * 1024;
}

std::string system_error_text(std::int32_t code) {
  SystemMessageTables tables;
  return format_system_message(code, tables);
}

IoFailureKind kind_from_os_code(std::int32_t code) {
  return kind_from_windows_code(code);
}

// Both slashes separate components, and a drive ("C:") may stand before the first one.
std::optional<OsString> file_name(const OsString& path) {
  std::string_view bytes = path.bytes();
  if (bytes.size() >= 2 && bytes[1] == ':' && std::isalpha(static_cast<unsigned char>(bytes[0]))) {
    bytes.remove_prefix(2);
  }
  const std::size_t separator = bytes.find_last_of("/\\");
  if (separator != std::string_view::npos) bytes.remove_prefix(separator + 1);
  if (bytes.empty() || bytes == "." || bytes == "..") return std::nullopt;
  return OsString(std::string(bytes));
}

std::string to_display(const OsString& s) {
  return wtf8_display(s.bytes());
}

}  // namespace flip::os
