// SPDX-License-Identifier: MIT
// Starts a program the way a Windows parent process does, for the end-to-end cases under Wine:
//
//   spawn.exe OUT ERR PROGRAM ARGV0 ARG...
//
// OUT and ERR give the child's standard output and error: "inherit" (this process's own),
// "none" (no handle at all), "broken-pipe" (a pipe whose reading end is already closed),
// "msys-pty" or "cygwin-pty" (a named pipe called as the terminals of MSYS and Cygwin call the
// pipes they give programs, whose bytes are passed on unchanged to this process's own stream),
// or "console:XXXX" (a new console screen buffer whose text attribute is set to the hexadecimal
// word XXXX; after the run it is read back into this process's own stream, see
// screen_text). The consoles need this process to have one: Wine provides it when standard
// input is a pseudo-terminal.
// PROGRAM, ARGV0 and every ARG are "x" followed by the hexadecimal bytes of their UTF-16LE
// code units, so that any element, unpaired surrogates included, survives the trip through a
// Unix argument vector. The elements are joined into one command line by the quoting rules
// that the C runtime's splitting undoes. The exit status is the child's.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLaunchFailed = 125;

int hex_digit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

bool decode(const wchar_t* text, std::wstring& out) {
  if (*text++ != L'x') return false;
  const std::size_t n = std::wcslen(text);
  if (n % 4 != 0) return false;
  for (std::size_t i = 0; i < n; i += 4) {
    int unit = 0;
    for (const std::size_t k : {2, 3, 0, 1}) {  // little-endian byte pairs
      const int d = hex_digit(text[i + k]);
      if (d < 0) return false;
      unit = unit * 16 + d;
    }
    out.push_back(static_cast<wchar_t>(unit));
  }
  return true;
}

// The program name is taken up to the closing quote, backslashes and all.
void append_program_name(std::wstring& line, const std::wstring& name) {
  if (!name.empty() && name.find_first_of(L" \t") == std::wstring::npos) {
    line += name;
  } else {
    line += L'"' + name + L'"';
  }
}

// Backslashes count only before a double quote: 2n of them and a quote stand for n and a
// literal quote; before the closing quote they are doubled.
void append_argument(std::wstring& line, const std::wstring& arg) {
  line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A stream of the child that this process serves while the child runs and after it ends.
struct Stream {
  HANDLE child = nullptr;   // the handle the child gets
  HANDLE pipe = nullptr;    // the reading end of a terminal pipe
  HANDLE screen = nullptr;  // a console screen buffer
  WORD attribute = 0;       // the screen buffer's text attribute before the run
  std::thread relay;
};

// A pipe named as an MSYS or Cygwin terminal names its pipes, unique to this process and
// stream: the child reads it as a terminal that takes escape sequences.
bool terminal_pipe(const wchar_t* system, DWORD which, Stream& stream) {
  wchar_t name[96];
  std::swprintf(name, 96, L"\\\\.\\pipe\\%ls-%016lx-pty%lu-to-master", system,
                ::GetCurrentProcessId(), which == STD_OUTPUT_HANDLE ? 0ul : 1ul);
  stream.pipe = ::CreateNamedPipeW(name, PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  if (stream.pipe == INVALID_HANDLE_VALUE) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  stream.child = ::CreateFileW(name, GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, 0, nullptr);
  return stream.child != INVALID_HANDLE_VALUE;
}

// A new screen buffer of this process's console, with the text attribute given in hexadecimal.
bool console_screen(const wchar_t* attribute, Stream& stream) {
  wchar_t* end;
  const unsigned long word = std::wcstoul(attribute, &end, 16);
  if (*attribute == L'\0' || *end != L'\0' || word > 0xFFFF) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  stream.screen =
      ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (stream.screen == INVALID_HANDLE_VALUE) return false;
  stream.attribute = static_cast<WORD>(word);
  stream.child = stream.screen;
  return ::SetConsoleTextAttribute(stream.screen, stream.attribute) != 0;
}

bool write_all(HANDLE to, const char* bytes, DWORD size) {
  while (size > 0) {
    DWORD put = 0;
    if (!::WriteFile(to, bytes, size, &put, nullptr) || put == 0) return false;
    bytes += put;
    size -= put;
  }
  return true;
}

// Passes the bytes of a terminal pipe on until every writer has closed it.
void pass_on(HANDLE from, HANDLE to) {
  char buffer[65536];
  DWORD got = 0;
  while (::ReadFile(from, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    if (!write_all(to, buffer, got)) break;
  }
}

// The screen buffer as text, in UTF-8: each row up to the cursor without its trailing spaces,
// ended by a line feed; the cursor's own row only when the cursor has left its start. Where a
// cell's attribute differs from the one before it (for a row's first cell: the attribute
// before the run), the new attribute stands before the cell as "{XXXX}". Then one line gives
// the text attribute the buffer has after the run: "attribute after the run: XXXX".
std::string screen_text(HANDLE screen, WORD before) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(screen, &info)) return "screen not readable\n";
  const SHORT width = info.dwSize.X;
  std::vector<wchar_t> chars(width);
  std::vector<WORD> attributes(width);
  std::wstring text;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    if (row == info.dwCursorPosition.Y && info.dwCursorPosition.X == 0) break;
    DWORD n = 0;
    ::ReadConsoleOutputCharacterW(screen, chars.data(), width, {0, row}, &n);
    ::ReadConsoleOutputAttribute(screen, attributes.data(), width, {0, row}, &n);
    SHORT used = width;
    while (used > 0 && chars[used - 1] == L' ') --used;
    WORD shown = before;
    for (SHORT column = 0; column < used; ++column) {
      if (attributes[column] != shown) {
        shown = attributes[column];
        wchar_t mark[8];
        std::swprintf(mark, 8, L"{%04x}", shown);
        text += mark;
      }
      text += chars[column];
    }
    text += L'\n';
  }
  wchar_t after[40];
  std::swprintf(after, 40, L"attribute after the run: %04x\n", info.wAttributes);
  text += after;
  std::string bytes(text.size() * 3, '\0');
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                            static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(size > 0 ? size : 0);
  return bytes;
}

bool stream_handle(const wchar_t* mode, DWORD which, Stream& stream) {
  HANDLE& handle = stream.child;
  if (std::wcscmp(mode, L"msys-pty") == 0) return terminal_pipe(L"msys", which, stream);
  if (std::wcscmp(mode, L"cygwin-pty") == 0) return terminal_pipe(L"cygwin", which, stream);
  if (std::wcsncmp(mode, L"console:", 8) == 0) return console_screen(mode + 8, stream);
  if (std::wcscmp(mode, L"none") == 0) {
    handle = nullptr;
    return true;
  }
  if (std::wcscmp(mode, L"inherit") == 0) {
    handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    return true;
  }
  if (std::wcscmp(mode, L"broken-pipe") == 0) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read_end;
    if (!::CreatePipe(&read_end, &handle, &inherit, 0)) return false;
    ::CloseHandle(read_end);
    return true;
  }
  return false;
}

// The command line that the C runtime splits back into ARGV0 and every ARG (argv[4] on).
bool command_line(int argc, wchar_t** argv, std::wstring& line) {
  std::wstring element;
  if (!decode(argv[4], element)) return false;
  append_program_name(line, element);
  for (int i = 5; i < argc; ++i) {
    element.clear();
    if (!decode(argv[i], element)) return false;
    append_argument(line, element);
  }
  return true;
}

// Starts the child once; a failed start fails the case, with the system's code on standard
// error. The child inherits this process's fixed address layout (`setarch -R`), under which
// Wine no longer fails a start now and then with ERROR_INTERNAL_ERROR, as it did when a
// randomly placed heap covered the page of the shared user data.
bool start(const std::wstring& program, std::wstring& line, const Stream& out, const Stream& err,
           PROCESS_INFORMATION& child) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out.child;
  startup.hStdError = err.child;
  if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &child)) {
    return true;
  }
  std::fprintf(stderr, "spawn: CreateProcessW failed with %lu\n", ::GetLastError());
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // 1. The streams, the program and its command line from the arguments.
  if (argc < 5) {
    std::fputs("usage: spawn OUT ERR PROGRAM ARGV0 ARG...\n", stderr);
    return kLaunchFailed;
  }
  Stream out, err;
  std::wstring program, line;
  if (!stream_handle(argv[1], STD_OUTPUT_HANDLE, out) ||
      !stream_handle(argv[2], STD_ERROR_HANDLE, err) || !decode(argv[3], program)) {
    std::fputs("spawn: bad stream mode or element\n", stderr);
    return kLaunchFailed;
  }
  if (!command_line(argc, argv, line)) {
    std::fputs("spawn: bad element\n", stderr);
    return kLaunchFailed;
  }
  // 2. The child. It holds the only writing ends of the terminal pipes once this process has
  //    closed its own, and a relay passes on what it writes to each.
  PROCESS_INFORMATION child;
  if (!start(program, line, out, err, child)) return kLaunchFailed;
  const DWORD which[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  Stream* streams[] = {&out, &err};
  for (int i = 0; i < 2; ++i) {
    Stream& stream = *streams[i];
    if (stream.pipe == nullptr) continue;
    ::CloseHandle(stream.child);
    stream.relay = std::thread(pass_on, stream.pipe, ::GetStdHandle(which[i]));
  }
  // 3. Its status, once the relays have passed everything on and the screens are read back.
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = kLaunchFailed;
  ::GetExitCodeProcess(child.hProcess, &status);
  for (int i = 0; i < 2; ++i) {
    Stream& stream = *streams[i];
    if (stream.relay.joinable()) stream.relay.join();
    if (stream.screen == nullptr) continue;
    const std::string text = screen_text(stream.screen, stream.attribute);
    write_all(::GetStdHandle(which[i]), text.data(), static_cast<DWORD>(text.size()));
  }
  return static_cast<int>(status);
}
