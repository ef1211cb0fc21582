// SPDX-License-Identifier: MIT
#pragma once

// A file system with one scripted file and two scripted standard streams, for tests that drive
// file operations through failures the real system produces only by accident: every read and
// write answers as its script says (a short write, an interruption, a write that takes
// nothing, a failure), and what the file and the process went through is logged in order. A second
// scripted file may stand for the one file that create_new makes; what it goes through is logged in
// the first file's log, after "new: ", so that one log orders both.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_system.h"

namespace flip::fake {

// One scripted answer of a read or a write.
struct Call {
  static constexpr std::size_t kAll = static_cast<std::size_t>(-1);
  std::string bytes;          // a read delivers these (none: the end of the file)
  std::size_t accept = kAll;  // a write takes at most this many bytes
  std::int32_t code = 0;      // not 0: the call fails with this system code
  bool interrupted = false;   // the call is interrupted before it does anything
};

inline Call delivers(std::string bytes) {
  Call call;
  call.bytes = std::move(bytes);
  return call;
}
inline Call accepts(std::size_t n) {
  Call call;
  call.accept = n;
  return call;
}
inline Call fails(std::int32_t code) {
  Call call;
  call.code = code;
  return call;
}
inline Call interrupted() {
  Call call;
  call.interrupted = true;
  return call;
}

class MappedRange;

// The one file and its script. Reads follow `reads` and find the end after the last one;
// writes follow `writes` and take everything after the last one.
struct FakeFile {
  bool disk = true;
  std::optional<std::uint64_t> reported_size;  // nothing: the size query fails
  bool size_follows_contents = false;          // the size query reports what `contents` holds
  os::FileIdentity identity{7, 42};
  std::deque<Call> reads;
  std::deque<Call> writes;
  std::deque<Call> reserves;  // answers to reserve; after them it succeeds
  // Answers to read_at before it reads from `contents`: a failure, an interruption, or a read
  // that takes at most `accept` bytes.
  std::deque<Call> positioned_reads;
  bool mappable = false;    // map() maps `contents`; otherwise it is unsupported
  bool pages_lost = false;  // every mapping loses pages, as when the disk fails to read them
  std::int32_t close_code = 0;
  std::int32_t open_code = 0;
  bool missing = false;  // not there for open_existing_for_writing (open_for_writing makes it)
  std::int32_t flush_code = 0;  // not 0: flush fails with this system code
  bool space_promised = true;   // false: reserve_exactly says Unsupported, as for a sparse file
  os::FileTime modified{1, 0};  // the times that info reports
  os::FileTime changed{1, 0};
  std::string contents;  // the file's bytes: what writes and cuts leave
  // Where the position of a handle opened on the file starts: 0, or, for a standard stream that
  // the parent handed over, wherever it stood.
  std::uint64_t opened_at = 0;
  bool appends = false;            // opened for appending: every write lands at the end
  std::int32_t position_code = 0;  // not 0: the query of the position fails with this code
  std::vector<std::string> log;    // "reserve 5", "write 3", "end of file 3", "close", ...
  bool log_bytes = false;          // writes are logged with their bytes: write "abc"

  // Makes the file `size` bytes long, as another process's cut would, mappings included (cut).
  void cut(std::size_t size);
  std::vector<MappedRange*> mappings;  // the mappings of this file in use
};

// Mapped bytes of a FakeFile, which a cut reaches as the system's would: a page wholly past the
// new end is lost, and the page that holds the new end reads as zeros after it, unnoticed.
class MappedRange final : public os::MappedBytes {
 public:
  static constexpr std::uint64_t kPage = 4096;

  MappedRange(FakeFile& file, std::uint64_t offset, std::size_t size)
      : file_(file), offset_(offset), bytes_(size, '\0'), lost_(file.pages_lost) {
    if (offset < file.contents.size()) {
      const auto kept = std::min<std::uint64_t>(size, file.contents.size() - offset);
      std::copy_n(file.contents.begin() + static_cast<std::ptrdiff_t>(offset), kept,
                  bytes_.begin());
    }
    file_.mappings.push_back(this);
    cut(file.contents.size());
  }
  ~MappedRange() override { std::erase(file_.mappings, this); }
  MappedRange(const MappedRange&) = delete;
  MappedRange& operator=(const MappedRange&) = delete;

  std::span<const char> bytes() const override { return {bytes_.data(), bytes_.size()}; }
  bool lost() const override { return lost_; }

  // The file is now `size` bytes long.
  void cut(std::uint64_t size) {
    const std::uint64_t end = offset_ + bytes_.size();
    if (size >= end) return;
    const std::uint64_t page_end = (size + kPage - 1) / kPage * kPage;
    if (page_end < end) lost_ = true;
    const std::uint64_t from = size > offset_ ? size : offset_;
    std::fill(bytes_.begin() + static_cast<std::ptrdiff_t>(from - offset_), bytes_.end(), '\0');
  }

 private:
  FakeFile& file_;
  std::uint64_t offset_;
  std::string bytes_;
  bool lost_;
};

inline void FakeFile::cut(std::size_t size) {
  contents.resize(size);
  for (MappedRange* mapping : mappings) mapping->cut(size);
}

namespace detail {

inline std::optional<IoFailure> failure_of(const Call& call) {
  if (call.interrupted) return IoFailure::from_kind(IoFailureKind::Interrupted);
  if (call.code != 0) return IoFailure::from_os_code(call.code);
  return std::nullopt;
}

inline Call next(std::deque<Call>& script, Call otherwise) {
  if (script.empty()) return otherwise;
  Call call = std::move(script.front());
  script.pop_front();
  return call;
}

class ScriptedFile final : public os::RawFile {
 public:
  explicit ScriptedFile(FakeFile& file) : ScriptedFile(file, file.log, "") {}
  // Logs into `log`, each entry after `prefix`.
  ScriptedFile(FakeFile& file, std::vector<std::string>& log, std::string prefix)
      : file_(file), log_(log), prefix_(std::move(prefix)), position_(file.opened_at) {}

  std::expected<os::FileInfo, IoFailure> info() override {
    std::lock_guard lock(mutex_);
    if (!file_.size_follows_contents && !file_.reported_size) {
      return std::unexpected(IoFailure::from_os_code(5));
    }
    const std::uint64_t size =
        file_.size_follows_contents ? file_.contents.size() : *file_.reported_size;
    return os::FileInfo{file_.disk, size, file_.identity, file_.modified, file_.changed};
  }
  std::expected<std::size_t, IoFailure> read(std::span<char> buffer) override {
    Call call = next(file_.reads, Call());
    if (auto failure = failure_of(call)) return std::unexpected(std::move(*failure));
    // A piece larger than the buffer is delivered over several reads.
    const std::size_t n = std::min(call.bytes.size(), buffer.size());
    std::copy_n(call.bytes.begin(), n, buffer.begin());
    if (n < call.bytes.size()) file_.reads.push_front(delivers(call.bytes.substr(n)));
    log("read " + std::to_string(n));
    return n;
  }
  // Reads what `contents` holds at the time, as a file that another process may change.
  std::expected<std::size_t, IoFailure> read_at(std::uint64_t offset,
                                                std::span<char> buffer) override {
    std::lock_guard lock(mutex_);
    Call call = next(file_.positioned_reads, Call());
    if (auto failure = failure_of(call)) return std::unexpected(std::move(*failure));
    if (offset >= file_.contents.size()) return 0;
    const std::size_t n = std::min({call.accept, buffer.size(), file_.contents.size() - offset});
    std::copy_n(file_.contents.begin() + static_cast<std::ptrdiff_t>(offset), n, buffer.begin());
    log("read at " + std::to_string(offset) + " " + std::to_string(n));
    return n;
  }
  // Bytes past the end of `contents` read as zeros, as in a mapping of a file that another
  // process cut short (MappedRange).
  std::expected<std::unique_ptr<os::MappedBytes>, IoFailure> map(std::uint64_t offset,
                                                                 std::size_t size) override {
    if (!file_.mappable) return std::unexpected(IoFailure::from_kind(IoFailureKind::Unsupported));
    log("map " + std::to_string(offset) + " " + std::to_string(size));
    return std::make_unique<MappedRange>(file_, offset, size);
  }
  void will_need(std::uint64_t offset, std::uint64_t size) override {
    std::lock_guard lock(mutex_);
    log("will need " + std::to_string(offset) + " " + std::to_string(size));
  }
  // Takes at most `accept` bytes from the start of the pieces, across their boundaries, as
  // writev does. Pieces that a raw write is never given (none, an empty one, too many) fail
  // it with EINVAL's code and are logged, so that a caller that hands them over shows.
  std::expected<std::size_t, IoFailure> write(std::span<const std::string_view> pieces) override {
    if (pieces.empty() || pieces.size() > os::kMaxWritePieces ||
        std::any_of(pieces.begin(), pieces.end(), [](std::string_view p) { return p.empty(); })) {
      log("write of pieces a raw write is never given");
      return std::unexpected(IoFailure::from_os_code(22));
    }
    Call call = next(file_.writes, Call());
    if (auto failure = failure_of(call)) return std::unexpected(std::move(*failure));
    if (file_.appends) position_ = file_.contents.size();
    std::size_t n = 0;
    for (const std::string_view piece : pieces) {
      const std::size_t taken = std::min(call.accept - n, piece.size());
      if (file_.contents.size() < position_ + taken) file_.contents.resize(position_ + taken);
      std::copy_n(piece.begin(), taken,
                  file_.contents.begin() + static_cast<std::ptrdiff_t>(position_));
      position_ += taken;
      n += taken;
    }
    const std::string written = file_.contents.substr(position_ - n, n);
    log(file_.log_bytes ? "write \"" + written + "\"" : "write " + std::to_string(n));
    return n;
  }
  // Follows the script of `writes` too, at `offset` of `contents` (at its end for a file opened
  // for appending, as Linux's pwrite does); from any thread.
  std::expected<std::size_t, IoFailure> write_at(std::uint64_t offset,
                                                 std::span<const char> bytes) override {
    std::lock_guard lock(mutex_);
    Call call = next(file_.writes, Call());
    if (auto failure = failure_of(call)) return std::unexpected(std::move(*failure));
    if (file_.appends) offset = file_.contents.size();
    const std::size_t n = std::min(call.accept, bytes.size());
    if (file_.contents.size() < offset + n) file_.contents.resize(offset + n);
    std::copy_n(bytes.begin(), n, file_.contents.begin() + static_cast<std::ptrdiff_t>(offset));
    log("write at " + std::to_string(offset) + " " + std::to_string(n));
    return n;
  }
  std::expected<os::WritePosition, IoFailure> write_position() override {
    if (file_.position_code != 0)
      return std::unexpected(IoFailure::from_os_code(file_.position_code));
    return os::WritePosition{position_, file_.appends};
  }
  std::optional<IoFailure> set_position(std::uint64_t offset) override {
    position_ = static_cast<std::size_t>(offset);
    log("position " + std::to_string(offset));
    return std::nullopt;
  }
  std::optional<IoFailure> reserve(std::uint64_t size) override {
    Call call = next(file_.reserves, Call());
    if (auto failure = failure_of(call)) return failure;
    log("reserve " + std::to_string(size));
    return std::nullopt;
  }
  std::optional<IoFailure> reserve_exactly(std::uint64_t size) override {
    if (!file_.space_promised) return IoFailure::from_kind(IoFailureKind::Unsupported);
    return reserve(size);
  }
  std::optional<IoFailure> set_end_of_file(std::uint64_t size) override {
    file_.contents.resize(size);
    log("end of file " + std::to_string(size));
    return std::nullopt;
  }
  std::optional<IoFailure> flush() override {
    if (file_.flush_code != 0) return IoFailure::from_os_code(file_.flush_code);
    log("flush");
    return std::nullopt;
  }
  std::optional<IoFailure> close() override {
    log("close");
    if (file_.close_code != 0) return IoFailure::from_os_code(file_.close_code);
    return std::nullopt;
  }

 private:
  void log(std::string entry) { log_.push_back(prefix_ + std::move(entry)); }

  FakeFile& file_;
  std::vector<std::string>& log_;
  std::string prefix_;
  std::size_t position_ = 0;
  std::mutex mutex_;  // the threads of a reversal read at once
};

}  // namespace detail

// A File over a scripted file.
inline os::File scripted(FakeFile& file) {
  return os::File(std::make_unique<detail::ScriptedFile>(file));
}

// Every path names the one file, but for the one that create_new made (`made`, from then on
// at the path it was made or renamed to, until it is removed). Without `made`, create_new
// fails as in a directory the process may not write to (kind PermissionDenied); a second one
// finds the name taken (kind AlreadyExists). With two files, every file opened for reading is
// the first and every file opened for writing the second. Every call on the file system is
// logged in the log of the file opened for writing. The standard streams are scripted files
// of their own, by default not disk files, each opened when it is first asked for.
class FakeFileSystem final : public os::FileSystem {
 public:
  explicit FakeFileSystem(FakeFile& file, FakeFile* made = nullptr)
      : read_(file), written_(&file), made_(made) {
    output.disk = false;
    error.disk = false;
  }
  FakeFileSystem(FakeFile& read, FakeFile& written) : FakeFileSystem(read) { written_ = &written; }
  FakeFileSystem(const FakeFileSystem&) = delete;
  FakeFileSystem& operator=(const FakeFileSystem&) = delete;

  FakeFile output;
  FakeFile error;

  std::expected<os::File, IoFailure> open_for_reading(const OsString&) override {
    return open(read_);
  }
  std::expected<os::File, IoFailure> open_for_writing(const OsString&) override {
    return open(*written_);
  }
  std::expected<os::File, IoFailure> open_existing_for_writing(const OsString&) override {
    if (written_->missing) return std::unexpected(IoFailure::from_kind(IoFailureKind::NotFound));
    return open(*written_);
  }
  std::expected<os::File, IoFailure> create_new(const OsString& path) override {
    if (!made_) return std::unexpected(IoFailure::from_kind(IoFailureKind::PermissionDenied));
    if (made_path_) return std::unexpected(IoFailure::from_kind(IoFailureKind::AlreadyExists));
    if (made_->open_code != 0) return std::unexpected(IoFailure::from_os_code(made_->open_code));
    log("create " + path.bytes());
    made_path_ = path.bytes();
    return os::File(std::make_unique<detail::ScriptedFile>(*made_, written_->log, "new: "));
  }
  std::optional<IoFailure> rename_new(const OsString& from, const OsString& to) override {
    if (!made_path_ || *made_path_ != from.bytes()) return IoFailure::from_os_code(2);
    if (rename_code != 0) return IoFailure::from_os_code(rename_code);
    log("rename " + from.bytes() + " " + to.bytes());
    made_path_ = to.bytes();
    return std::nullopt;
  }
  std::optional<IoFailure> remove(const OsString& path) override {
    if (!made_path_ || *made_path_ != path.bytes()) return IoFailure::from_os_code(2);
    log("remove " + path.bytes());
    made_path_.reset();
    return std::nullopt;
  }
  std::optional<IoFailure> flush_directory_of(const OsString& path) override {
    if (directory_flush_code != 0) return IoFailure::from_os_code(directory_flush_code);
    log("flush directory of " + path.bytes());
    return std::nullopt;
  }
  void hold_interrupts() override { log("hold interrupts"); }
  void release_interrupts() override { log("release interrupts"); }
  void remove_on_interrupt(const OsString& path) override {
    log("remove on interrupt " + path.bytes());
  }
  void keep_on_interrupt() override { log("keep on interrupt"); }
  os::File& std_stream(os::StdStream stream) override {
    const bool output_stream = stream == os::StdStream::Output;
    std::optional<os::File>& opened = output_stream ? output_stream_ : error_stream_;
    if (!opened) opened = scripted(output_stream ? output : error);
    return *opened;
  }

  // Where the made file is now, if it was made and not removed.
  const std::optional<std::string>& made_path() const { return made_path_; }

  std::int32_t rename_code = 0;           // not 0: rename_new fails with this system code
  std::int32_t directory_flush_code = 0;  // the same for flush_directory_of

 private:
  static std::expected<os::File, IoFailure> open(FakeFile& file) {
    if (file.open_code != 0) return std::unexpected(IoFailure::from_os_code(file.open_code));
    return scripted(file);
  }
  void log(std::string entry) { written_->log.push_back(std::move(entry)); }

  FakeFile& read_;
  FakeFile* written_;
  FakeFile* made_ = nullptr;
  std::optional<std::string> made_path_;
  std::optional<os::File> output_stream_;
  std::optional<os::File> error_stream_;
};

// The system code of an OsCode failure, or -1 for any other.
inline std::int32_t os_code(const IoFailure& failure) {
  const auto* code = std::get_if<IoFailure::OsCode>(&failure.representation());
  return code ? code->code : -1;
}

}  // namespace flip::fake
