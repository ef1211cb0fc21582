// The platform layer on Windows.

#include "os/os.h"

#include <malloc.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "os/console.h"
#include "os/win32/format_message.h"
#include "os/win32/pty_pipe_name.h"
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

HANDLE to_handle(File::Native native) {
  return reinterpret_cast<HANDLE>(native);
}

const wchar_t* wide(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}

// The stream's handle, or null when the process has none.
HANDLE std_handle(StdStream stream) {
  HANDLE h = ::GetStdHandle(stream == StdStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  return h == INVALID_HANDLE_VALUE ? nullptr : h;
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

std::optional<IoFailure> write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    auto put = write_once(h, bytes);
    if (!put) return std::move(put.error());
    if (*put == 0) return IoFailure::from_fixed(kWriteZero);
    bytes.remove_prefix(*put);
  }
  return std::nullopt;
}

// Files and pipes take the bytes as they are; small pieces go out together in one write.
std::optional<IoFailure> write_bytes(HANDLE h, std::span<const std::string_view> pieces) {
  char gathered[kGatherSize];
  std::size_t used = 0;
  for (const std::string_view piece : pieces) {
    if (used + piece.size() <= kGatherSize) {
      std::memcpy(gathered + used, piece.data(), piece.size());
      used += piece.size();
      continue;
    }
    if (auto failure = write_all(h, {gathered, used})) return failure;
    used = 0;
    if (auto failure = write_all(h, piece)) return failure;
  }
  return write_all(h, {gathered, used});
}

// The first chunk of `bytes` for the console: at most kConsoleChunk bytes, ending between
// characters. Bytes that are not UTF-8 at all have nothing to keep together.
std::string_view console_chunk(std::string_view bytes) {
  const std::string_view chunk = bytes.substr(0, kConsoleChunk);
  const std::size_t cut = complete_sequences_length(chunk);
  return cut == 0 ? chunk : chunk.substr(0, cut);
}

// One chunk of UTF-8 (at most kConsoleChunk bytes) to the console, as UTF-16 through the
// wide-character call. Nothing is allocated: the report of a failed allocation comes this way.
std::optional<IoFailure> write_console_chunk(HANDLE h, std::string_view bytes) {
  char16_t units[kConsoleChunk];
  std::size_t left = utf16_from_wtf8(bytes.substr(0, kConsoleChunk), units);
  const wchar_t* p = reinterpret_cast<const wchar_t*>(units);
  while (left > 0) {
    DWORD put = 0;
    if (!::WriteConsoleW(h, p, static_cast<DWORD>(left), &put, nullptr)) return last_error();
    if (put == 0) return IoFailure::from_fixed(kWriteZero);
    p += put;
    left -= put;
  }
  return std::nullopt;
}

// A console gets the pieces as one UTF-8 stream, cut into chunks of at most kConsoleChunk
// bytes that end between characters, so no character is split across two wide writes.
std::optional<IoFailure> write_console(HANDLE h, std::span<const std::string_view> pieces) {
  char staged[kConsoleChunk];
  std::size_t used = 0;
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      const std::size_t n = std::min(piece.size(), kConsoleChunk - used);
      std::memcpy(staged + used, piece.data(), n);
      used += n;
      piece.remove_prefix(n);
      if (used < kConsoleChunk) continue;
      const std::size_t cut = console_chunk({staged, used}).size();
      if (auto failure = write_console_chunk(h, {staged, cut})) return failure;
      std::memmove(staged, staged + cut, used - cut);
      used -= cut;
    }
  }
  return write_console_chunk(h, {staged, used});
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

// Opens with read, write and delete sharing and no special flags. `existed` tells whether an
// OPEN_ALWAYS open found a file already there.
std::expected<File, IoFailure> open_path(const OsString& path, DWORD access, DWORD disposition,
                                         bool* existed = nullptr) {
  auto units = system_path(path);
  if (!units) return std::unexpected(std::move(units.error()));
  HANDLE h =
      ::CreateFileW(wide(*units), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::unexpected(last_error());
  if (existed != nullptr) *existed = ::GetLastError() == ERROR_ALREADY_EXISTS;
  return File(reinterpret_cast<File::Native>(h));
}

// One write of a standard stream: on a console, one chunk converted to UTF-16; elsewhere one
// WriteFile. Says how many bytes were taken.
std::expected<std::size_t, IoFailure> write_std_once(HANDLE h, std::string_view bytes) {
  if (!is_console(h)) return write_once(h, bytes);
  const std::string_view chunk = console_chunk(bytes);
  if (auto failure = write_console_chunk(h, chunk)) return std::unexpected(std::move(*failure));
  return chunk.size();
}

// The console calls of the colour writer. Nothing is buffered above the system, so a flush has
// nothing to do.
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
  std::expected<std::size_t, IoFailure> write(StdStream stream, std::string_view bytes) override {
    HANDLE h = os::std_handle(stream);
    if (h == nullptr) return bytes.size();  // a stream the process does not have swallows
    return write_std_once(h, bytes);
  }
  std::optional<IoFailure> flush(StdStream) override { return std::nullopt; }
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

// Nothing to set up: a vanished pipe reader already shows as a failed write on Windows.
void init_process() {}

std::optional<IoFailure> write_std(StdStream stream, std::span<const std::string_view> pieces) {
  HANDLE h = std_handle(stream);
  if (h == nullptr) return std::nullopt;
  return is_console(h) ? write_console(h, pieces) : write_bytes(h, pieces);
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

// The C runtime's abort would add a message of its own after the report.
void abort_process() {
  ::TerminateProcess(::GetCurrentProcess(), 3);
  ::ExitProcess(3);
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

File::~File() {
  if (native_ != kNone) ::CloseHandle(to_handle(native_));
}

std::expected<File, IoFailure> open_for_reading(const OsString& path) {
  return open_path(path, GENERIC_READ, OPEN_EXISTING);
}

std::expected<File, IoFailure> open_for_writing(const OsString& path) {
  bool existed = false;
  auto file = open_path(path, GENERIC_WRITE, OPEN_ALWAYS, &existed);
  if (!file || !existed) return file;
  // An existing file is kept (not deleted and made anew) and cut to length zero.
  FILE_END_OF_FILE_INFO end{};
  if (!::SetFileInformationByHandle(to_handle(file->native()), FileEndOfFileInfo, &end,
                                    sizeof end)) {
    return std::unexpected(last_error());
  }
  return file;
}

std::optional<std::uint64_t> file_size(const File& file) {
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(to_handle(file.native()), &size)) return std::nullopt;
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::expected<std::size_t, IoFailure> read(const File& file, std::span<char> buffer) {
  DWORD got = 0;
  const auto n = static_cast<DWORD>(std::min(buffer.size(), kMaxTransfer));
  if (!::ReadFile(to_handle(file.native()), buffer.data(), n, &got, nullptr)) {
    return std::unexpected(last_error());
  }
  return got;
}

std::expected<std::size_t, IoFailure> write(const File& file, std::span<const char> bytes) {
  return write_once(to_handle(file.native()), {bytes.data(), bytes.size()});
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
