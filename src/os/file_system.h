// SPDX-License-Identifier: MIT
#pragma once

// Files, as everything above the platform layer sees them. A FileSystem opens files; each
// platform has one (system_file_system), and tests put a scripted one in its place.
//
// An opened file comes in two parts: a RawFile makes one system call per operation (so a read
// may return fewer bytes than asked, and any call may report an interruption), and the File
// around it absorbs both. Platforms and fakes implement RawFile; callers use File only.
//
//   auto file = fs.open_for_reading(path);
//   if (!file) return file.error();
//   auto got = file->read(buffer);  // never Interrupted; 0 only at the end

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip::os {

enum class StdStream { Output, Error };

// Which file an open file is: the same for every name of one file (another spelling of the
// path, a hard link, a symbolic link, /proc/self/fd/N).
struct FileIdentity {
  std::uint64_t device = 0;  // POSIX st_dev; Windows the volume serial number
  std::uint64_t index = 0;   // POSIX st_ino; Windows the file index
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A moment as the file system records it; only compared, never shown.
struct FileTime {
  std::int64_t seconds = 0;  // since the system's own epoch
  std::uint32_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
};

struct FileInfo {
  // True for a file whose bytes live on a disk (POSIX: a regular file; Windows: a file of
  // type FILE_TYPE_DISK). Only such a file has a meaningful size and can be cut or reserved.
  bool is_disk_file = false;
  std::uint64_t size = 0;                // for a disk file
  std::optional<FileIdentity> identity;  // nothing when the system cannot tell
  // For a disk file: when its contents last changed, and when its contents or its record
  // (links, owner, mode) last changed (POSIX st_mtim and st_ctim; Windows LastWriteTime and
  // ChangeTime). A file that another process wrote or replaced meanwhile differs in one.
  FileTime modified;
  FileTime changed;
};

// Bytes of a file mapped into memory for reading, released when the object goes. Should
// another process make the file shorter while they are mapped, the pages past its new end read
// as zeros instead of stopping the process, and lost() turns true: check it after reading.
// One mapping at a time per process.
class MappedBytes {
 public:
  virtual ~MappedBytes() = default;
  virtual std::span<const char> bytes() const = 0;
  virtual bool lost() const = 0;
};

// Where the next write of pieces lands: at `offset`, or, for a file opened for appending, at the
// file's end whatever the offset says.
struct WritePosition {
  std::uint64_t offset = 0;
  bool appends = false;
};

// The most pieces that one write of a RawFile is handed.
inline constexpr std::size_t kMaxWritePieces = 16;

// One system call per operation: a transfer may move fewer bytes than asked, and any call
// may fail with kind Interrupted. Implemented by each platform and by the fakes of tests.
class RawFile {
 public:
  virtual ~RawFile() = default;
  [[nodiscard]] virtual std::expected<FileInfo, IoFailure> info() = 0;
  // 0 bytes means the end of the input.
  [[nodiscard]] virtual std::expected<std::size_t, IoFailure> read(std::span<char> buffer) = 0;
  [[nodiscard]] virtual std::expected<std::size_t, IoFailure> read_at(std::uint64_t offset,
                                                                      std::span<char> buffer) = 0;
  // Writes from the pieces, in order, as one call (POSIX: writev; Windows: the pieces gathered
  // into one WriteFile) and says how many bytes it took from their start. Given 1 to
  // kMaxWritePieces pieces, none empty.
  [[nodiscard]] virtual std::expected<std::size_t, IoFailure> write(
      std::span<const std::string_view> pieces) = 0;
  // Writes at `offset` of a disk file, without moving the position that write uses; may be
  // called from several threads at once. Files that cannot say Unsupported.
  [[nodiscard]] virtual std::expected<std::size_t, IoFailure> write_at(std::uint64_t offset,
                                                                       std::span<const char> bytes);
  // Where write puts its bytes, and the move of that position to `offset` of a disk file. Files
  // without a position (pipes, terminals) fail; files that cannot say Unsupported.
  [[nodiscard]] virtual std::expected<WritePosition, IoFailure> write_position();
  [[nodiscard]] virtual std::optional<IoFailure> set_position(std::uint64_t offset);
  // Makes the file able to hold `size` bytes without changing its length or contents: the
  // file-size limit is checked and the space reserved. A file system that cannot reserve
  // space succeeds without doing so.
  [[nodiscard]] virtual std::optional<IoFailure> reserve(std::uint64_t size) = 0;
  // Like reserve, but a file that the system cannot reserve space for (or whose space it
  // cannot promise: a sparse or compressed file) fails with kind Unsupported, so that success
  // means that writing the first `size` bytes cannot run out of space.
  [[nodiscard]] virtual std::optional<IoFailure> reserve_exactly(std::uint64_t size) = 0;
  [[nodiscard]] virtual std::optional<IoFailure> set_end_of_file(std::uint64_t size) = 0;
  // Waits until the file's contents and size are on stable storage.
  [[nodiscard]] virtual std::optional<IoFailure> flush() = 0;
  // Releases the handle, whatever the result; a failure reports a deferred write error.
  [[nodiscard]] virtual std::optional<IoFailure> close() = 0;
  // The `size` bytes from `offset` on, mapped; systems and files that are not mapped say
  // Unsupported, and are read instead.
  [[nodiscard]] virtual std::expected<std::unique_ptr<MappedBytes>, IoFailure> map(
      std::uint64_t offset, std::size_t size);
  // Says that the `size` bytes from `offset` on will be read soon, so that the system can fetch
  // them from the disk meanwhile; only a hint, which does nothing where the system takes none.
  virtual void will_need(std::uint64_t offset, std::uint64_t size);
};

// What a write of all bytes achieved: how many went out before it stopped, and why it did.
struct WriteOutcome {
  std::uint64_t written = 0;
  std::optional<IoFailure> failure;
};

// An open file; interruptions are retried here and nowhere else. Closed when it goes out of
// scope, ignoring the result; close() reports it.
class File {
 public:
  explicit File(std::unique_ptr<RawFile> raw) : raw_(raw.release(), delete_raw) {}
  // A File over a RawFile that outlives it and is not deleted with it: a standard stream's,
  // made without allocating, since the report of a failed allocation goes through it.
  static File lasting(RawFile& raw) { return File(&raw); }
  File(File&&) noexcept = default;
  File& operator=(File&&) noexcept = default;
  ~File();

  [[nodiscard]] std::expected<FileInfo, IoFailure> info();
  // At most `buffer.size()` bytes, as one call delivered them; 0 only at the end.
  [[nodiscard]] std::expected<std::size_t, IoFailure> read(std::span<char> buffer);
  // Fills `buffer` from `offset` on; fewer bytes only where the file ends.
  [[nodiscard]] std::expected<std::size_t, IoFailure> read_at(std::uint64_t offset,
                                                              std::span<char> buffer);
  [[nodiscard]] std::expected<std::unique_ptr<MappedBytes>, IoFailure> map(std::uint64_t offset,
                                                                           std::size_t size);
  void will_need(std::uint64_t offset, std::uint64_t size) { raw_->will_need(offset, size); }
  // Writes all the pieces, in order, in as few calls as the system allows, going on after
  // partial writes; a write that accepts nothing fails with kind WriteZero. The program's one
  // loop that continues partial writes.
  [[nodiscard]] WriteOutcome write_all(std::span<const std::string_view> pieces);
  [[nodiscard]] WriteOutcome write_all(std::span<const char> bytes);
  // The same at `offset` of a disk file, from any thread.
  [[nodiscard]] WriteOutcome write_all_at(std::uint64_t offset, std::span<const char> bytes);
  [[nodiscard]] std::expected<WritePosition, IoFailure> write_position();
  [[nodiscard]] std::optional<IoFailure> set_position(std::uint64_t offset);
  [[nodiscard]] std::optional<IoFailure> reserve(std::uint64_t size);
  [[nodiscard]] std::optional<IoFailure> reserve_exactly(std::uint64_t size);
  [[nodiscard]] std::optional<IoFailure> set_end_of_file(std::uint64_t size);
  [[nodiscard]] std::optional<IoFailure> flush();
  [[nodiscard]] std::optional<IoFailure> close();

 private:
  explicit File(RawFile* lasting) : raw_(lasting, keep_raw) {}
  static void delete_raw(RawFile* raw) { delete raw; }
  static void keep_raw(RawFile*) {}

  std::unique_ptr<RawFile, void (*)(RawFile*)> raw_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // An existing file, for reading only; waits as the system's plain open does (for the
  // writer of a FIFO, for the break of another process's lease).
  [[nodiscard]] virtual std::expected<File, IoFailure> open_for_reading(const OsString& path) = 0;
  // A file for writing, created when missing; an existing file keeps its contents.
  [[nodiscard]] virtual std::expected<File, IoFailure> open_for_writing(const OsString& path) = 0;
  // An existing file for writing, which keeps its contents; fails with kind NotFound when
  // nothing is there.
  [[nodiscard]] virtual std::expected<File, IoFailure> open_existing_for_writing(
      const OsString& path) = 0;
  // A new file at `path` for reading and writing, which only its owner may open; fails with
  // kind AlreadyExists when anything is there (a file, a directory, a dangling symbolic link).
  [[nodiscard]] virtual std::expected<File, IoFailure> create_new(const OsString& path) = 0;
  // Gives the file at `from` the name `to` in the same directory; fails with kind
  // AlreadyExists when anything is there, which is never replaced.
  [[nodiscard]] virtual std::optional<IoFailure> rename_new(const OsString& from,
                                                            const OsString& to) = 0;
  // Removes the name `path` of a file.
  [[nodiscard]] virtual std::optional<IoFailure> remove(const OsString& path) = 0;
  // Waits until the names in the directory that holds `path` (a file made, renamed or
  // removed there) are on stable storage. A file system that keeps its directories durable
  // by itself, or cannot make them so, succeeds.
  [[nodiscard]] virtual std::optional<IoFailure> flush_directory_of(const OsString& path) = 0;
  // Holds back the signals or console events that would end the process (Ctrl-C, a hang-up,
  // a termination request) until release_interrupts, which then lets them act.
  virtual void hold_interrupts() = 0;
  virtual void release_interrupts() = 0;
  // From now on, one of those signals or events that is not held removes the file at `path`
  // and then ends the process as it would have; keep_on_interrupt ends that (a signal that is
  // held meanwhile then acts as it would have, and removes nothing). A signal the process was
  // started to ignore stays ignored.
  virtual void remove_on_interrupt(const OsString& path) = 0;
  virtual void keep_on_interrupt() = 0;
  // The process's standard output or error, open for the whole run; the process's own handle
  // is not closed with it. A stream that the process does not have swallows what is written
  // to it, and the writes succeed.
  [[nodiscard]] virtual File& std_stream(StdStream stream) = 0;
};

// The file system of this process.
FileSystem& system_file_system();

// The size of the reads and writes that move a large file through one buffer: large enough that
// system calls are few, small enough that the buffer stays in the cache between the read that
// fills it and the write that empties it.
std::size_t file_piece_size();

}  // namespace flip::os
