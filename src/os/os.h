// SPDX-License-Identifier: MIT
#pragma once

// The platform layer: everything the program asks of the operating system goes through here.
// One implementation per platform (posix/os.cc, win32/os.cc); CMake picks one. Nothing above
// this layer includes a system header.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip::os {

// Sets the process up before anything else runs (on POSIX: a vanished pipe reader and the
// file-size limit show as failed writes, EPIPE and EFBIG, instead of signals that end the
// process; on Windows: a drive with no medium fails without a dialog).
void init_process();

// Writes all the pieces, in order, to the standard stream through its File (std_stream of the
// system file system). A stream that the process does not have swallows the bytes and succeeds.
[[nodiscard]] std::optional<IoFailure> write_std(StdStream stream,
                                                 std::span<const std::string_view> pieces);

// Which file the standard stream writes into, when it is a file on a disk; nothing for a
// pipe, a terminal or a device, and for a stream the process does not have.
std::optional<FileIdentity> std_file_identity(StdStream stream);

// Asks for the pipe behind the standard stream to hold at least `size` bytes, so that a large
// result moves in few system calls; only a hint, which changes nothing that is not a pipe and
// never makes a pipe smaller.
void enlarge_std_pipe(StdStream stream, std::size_t size);

// The number of this process, which no other running process has.
std::uint64_t process_id();

// Ends the process with `status`. Nothing is buffered above this layer, so nothing is lost.
[[noreturn]] void exit_process(int status);

// Memory aligned to `alignment` (a power of two), or nullptr when there is none; released only
// with free_aligned.
void* allocate_aligned(std::size_t size, std::size_t alignment);
void free_aligned(void* p);

// Asks for a large buffer's memory to come in the system's large pages, which makes filling
// it much cheaper; only a hint, which the system may ignore.
void advise_large_pages(void* data, std::size_t size);

// The number of processors this process may run on (its affinity, where the system has one).
std::size_t usable_processors();

// Runs `work` on the calling thread and at once on up to `threads - 1` threads more, and returns
// when every run has returned, with how many ran: fewer than asked when the system would start
// no more, and at least the calling thread's. The threads have small stacks.
std::size_t run_on_threads(std::size_t threads, const std::function<void()>& work);

// Ends the process at once, as after a failed allocation; no exit handlers run.
[[noreturn]] void abort_process();

// The value of an environment variable as raw bytes, or nothing when it is not set.
std::optional<std::string> environment_variable(const char* name);

// What kind of terminal a standard stream is.
enum class TerminalKind {
  None,     // not a terminal: a file, a plain pipe, a device, or no stream at all
  Console,  // the system's own terminal: a Windows console, a POSIX terminal device
  Pipe,     // the pipe of an MSYS or Cygwin terminal, which reads escape sequences itself
};
TerminalKind terminal_kind(StdStream stream);

// Switches the terminal behind the standard streams into escape-sequence processing.
[[nodiscard]] std::optional<IoFailure> enable_escape_processing();

// The system's own text for an error code, trimmed of trailing white space; never fails.
std::string system_error_text(std::int32_t code);

// Sorts an operating-system error code into a kind.
IoFailureKind kind_from_os_code(std::int32_t code);

// The last component of a path (the file name, extension included), or nothing when the path
// ends without one. POSIX: the part after the last "/"; an empty part, "." or ".." is none.
std::optional<OsString> file_name(const OsString& path);

// The argument or path as UTF-8 for messages: each invalid part shows as U+FFFD.
std::string to_display(const OsString& s);

// The argument or path as text when it is valid Unicode.
std::optional<std::string_view> as_unicode(const OsString& s);

}  // namespace flip::os
