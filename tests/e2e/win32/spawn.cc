// Starts a program the way a Windows parent process does, for the end-to-end cases under Wine:
//
//   spawn.exe OUT ERR PROGRAM ARGV0 ARG...
//
// OUT and ERR give the child's standard output and error: "inherit" (this process's own),
// "none" (no handle at all) or "broken-pipe" (a pipe whose reading end is already closed).
// PROGRAM, ARGV0 and every ARG are "x" followed by the hexadecimal bytes of their UTF-16LE
// code units, so that any element, unpaired surrogates included, survives the trip through a
// Unix argument vector. The elements are joined into one command line by the quoting rules
// that the C runtime's splitting undoes. The exit status is the child's.

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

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

bool stream_handle(const wchar_t* mode, DWORD which, HANDLE& handle) {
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 5) {
    std::fputs("usage: spawn OUT ERR PROGRAM ARGV0 ARG...\n", stderr);
    return kLaunchFailed;
  }
  HANDLE out, err;
  std::wstring program, element, line;
  if (!stream_handle(argv[1], STD_OUTPUT_HANDLE, out) ||
      !stream_handle(argv[2], STD_ERROR_HANDLE, err) || !decode(argv[3], program) ||
      !decode(argv[4], element)) {
    std::fputs("spawn: bad stream mode or element\n", stderr);
    return kLaunchFailed;
  }
  append_program_name(line, element);
  for (int i = 5; i < argc; ++i) {
    element.clear();
    if (!decode(argv[i], element)) {
      std::fputs("spawn: bad element\n", stderr);
      return kLaunchFailed;
    }
    append_argument(line, element);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION child;
  // Under heavy load Wine now and then fails a process start with an internal error; the
  // start is tried again then, a few times.
  for (int attempt = 1;; ++attempt) {
    if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &child)) {
      break;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_INTERNAL_ERROR || attempt == 5) {
      std::fprintf(stderr, "spawn: CreateProcessW failed with %lu\n", error);
      return kLaunchFailed;
    }
    ::Sleep(50 * attempt);
  }
  ::WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = kLaunchFailed;
  ::GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
