// SPDX-License-Identifier: MIT
#include "io/file_reversal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

#include "os/os.h"
#include "text/line_breaks.h"
#include "text/reverse.h"
#include "text/utf8.h"

namespace flip {
namespace {

// The longest run of continuation bytes that valid UTF-8 has.
constexpr std::size_t kMaxContinuations = 3;

std::unexpected<IoFailure> failed(const FixedMessage& record) {
  return std::unexpected(IoFailure::from_fixed(record));
}

// What the first pass learns of the bytes besides their validity: in line mode, how many CR LF
// pairs there are and whether the last byte is a line feed, which tell the result's length.
class CheckedBytes {
 public:
  explicit CheckedBytes(ReversalMode mode) : lines_(mode == ReversalMode::Lines) {}
  // The next `bytes` of the file, when they are valid.
  [[nodiscard]] bool take(std::string_view bytes) {
    if (!is_valid_utf8(bytes)) return false;
    count(bytes);
    return true;
  }
  // The next `bytes` of the file, known to be valid.
  void count(std::string_view bytes) {
    if (lines_ && !bytes.empty()) {
      pairs_ += crlf_pairs(bytes, last_);
      last_ = bytes.back();
    }
    checked_ += bytes.size();
  }
  std::uint64_t checked() const { return checked_; }
  std::uint64_t result_length() const {
    if (!lines_) return checked_;
    return checked_ - pairs_ - (last_ == '\n' ? 1 : 0);
  }

 private:
  bool lines_;
  std::uint64_t checked_ = 0;
  std::uint64_t pairs_ = 0;
  char last_ = '\0';
};

// Where the first scalar value that starts in `piece` begins: after the continuation bytes of
// one that started before it. Bytes that another process changed may hold more of them; the
// cut then still moves at most kMaxContinuations bytes.
std::size_t first_group_start(std::span<const char> piece) {
  std::size_t start = 0;
  while (start < kMaxContinuations && start < piece.size() && is_continuation_byte(piece[start])) {
    ++start;
  }
  return start;
}

// The offset of the last line feed in `bytes`, if any; most lines are short, so it is near the
// end.
std::optional<std::size_t> last_line_feed(std::span<const char> bytes) {
  for (std::size_t i = bytes.size(); i > 0; --i) {
    if (bytes[i - 1] == '\n') return i - 1;
  }
  return std::nullopt;
}

// A piece of whole lines, checked and its lines reversed in place: the bytes it keeps, or nothing
// when they are not valid UTF-8. The reversal drops the piece's last line feed; `joins_more`
// puts it back, to join the piece to the lines after it.
std::optional<std::size_t> reverse_checked_lines(std::span<char> piece, bool joins_more) {
  if (!is_valid_utf8({piece.data(), piece.size()})) return std::nullopt;
  std::size_t kept = reverse_lines_in_place(piece);
  if (joins_more && !piece.empty()) piece[kept++] = '\n';
  return kept;
}

// Whether the file is at least `end` bytes long. The page of a mapping that holds the file's end
// reads as zeros past it, without a loss: a window whose bytes the file no longer holds is read
// again.
bool holds(os::File& file, std::uint64_t end) {
  auto info = file.info();
  return info && info->size >= end;
}

// Bytes that are read into memory to be checked or reversed come in chunks of this size, which
// stay in the cache between the read and the work on them; buffers this small also come from the
// heap that the threads reuse, not from fresh pages the system has to clear and take back.
constexpr std::size_t kChunk = 64 * 1024;

// A mapped window holds this many pieces, and never more than `left` bytes.
constexpr std::size_t kWindowPieces = 4;

std::size_t window_size(std::size_t piece, std::uint64_t left) {
  const std::uint64_t window = std::uint64_t{piece} * kWindowPieces;
  return static_cast<std::size_t>(left < window ? left : window);
}

// A file is cut into at most this many units for threads; a larger file gets larger units.
constexpr std::uint64_t kMostUnits = 65536;
// A file of kThreadsFrom bytes or more is read by a thread for each kBytesPerThread of it; a
// smaller one by one thread, which starts as fast as a run can. Threads copy the file out of the
// system's cache where one thread alone reads a mapping of it, so two threads only catch up with
// one, while three gain a quarter at 16 MiB; on two processors, two gain from the same size.
constexpr std::uint64_t kBytesPerThread = 4 << 20;
constexpr std::uint64_t kThreadsFrom = 3 * kBytesPerThread;

// At most this many threads write into one file at once: a file system takes the writes of one
// file under one lock (ext4's inode lock), so more writers only wait for each other.
constexpr std::size_t kMostWriters = 4;

// Lets at most kMostWriters threads through at once.
class Writers {
 public:
  void enter() {
    std::unique_lock lock(mutex_);
    left_.wait(lock, [&] { return inside_ < kMostWriters; });
    ++inside_;
  }
  void leave() {
    {
      std::lock_guard lock(mutex_);
      --inside_;
    }
    left_.notify_one();
  }

 private:
  std::mutex mutex_;
  std::condition_variable left_;
  std::size_t inside_ = 0;
};

// Takes the pieces of one unit of the result and hands them on at their offsets, from `at` on.
class OffsetSink final : public ByteSink {
 public:
  OffsetSink(ByteSink& sink, std::uint64_t at, Writers& writers)
      : sink_(sink), at_(at), writers_(writers) {}
  bool put(std::span<const char> bytes) override {
    writers_.enter();
    const bool taken = sink_.put_at(at_ + written, bytes);
    writers_.leave();
    if (!taken) return stopped = true, false;
    written += bytes.size();
    return true;
  }
  std::uint64_t written = 0;
  bool stopped = false;

 private:
  ByteSink& sink_;
  std::uint64_t at_;
  Writers& writers_;
};

// The lowest of `value` and what `low` holds, kept in `low`.
void lower_to(std::atomic<std::size_t>& low, std::size_t value) {
  std::size_t now = low.load();
  while (value < now && !low.compare_exchange_weak(now, value)) {
  }
}

}  // namespace

// One thread's way of taking pieces out of the file: its buffer, and, for the thread that may
// map the file, the mapped window.
class FileReversal::Pass {
 public:
  enum class Direction { Forward, Backward };

  Pass(FileReversal& reversal, char* buffer, bool may_map)
      : r_(reversal), buffer_(buffer), scratch_(new char[kChunk]), mapping_(may_map) {}

  char* buffer() { return buffer_; }
  char* scratch() { return scratch_.get(); }
  [[nodiscard]] std::optional<IoFailure> read_piece(std::uint64_t offset, std::size_t size);
  [[nodiscard]] std::expected<bool, IoFailure> write_reversed(std::uint64_t begin,
                                                              std::uint64_t end, ByteSink& sink);
  [[nodiscard]] std::optional<IoFailure> write_lines(std::uint64_t begin, std::uint64_t end,
                                                     ByteSink& sink);

 private:
  [[nodiscard]] std::expected<std::size_t, IoFailure> take_reversed(std::uint64_t start,
                                                                    std::uint64_t end,
                                                                    bool cut_start);
  void ask_ahead(std::uint64_t begin, std::uint64_t offset, std::uint64_t end);
  const char* map_piece(std::uint64_t offset, std::size_t size, Direction direction);
  [[nodiscard]] std::expected<std::uint64_t, IoFailure> find_line_feed(std::uint64_t from,
                                                                       std::uint64_t end);

  FileReversal& r_;
  char* buffer_;
  std::unique_ptr<char[]> scratch_;  // kChunk bytes, for the reads of take_reversed
  bool mapping_;                     // until the file turns out not to be mapped
  std::unique_ptr<os::MappedBytes> window_;
  std::uint64_t window_offset_ = 0;
  std::uint64_t asked_from_ = std::numeric_limits<std::uint64_t>::max();
};

FileReversal::FileReversal(os::File file, const std::optional<os::FileIdentity>& identity,
                           ReversalMode mode, std::unique_ptr<char[]> buffer, std::size_t piece,
                           std::uint64_t length, std::uint64_t result_length)
    : file_(std::move(file)),
      identity_(identity),
      mode_(mode),
      buffer_(std::move(buffer)),
      piece_(piece),
      length_(length),
      result_length_(result_length) {}

std::size_t FileReversal::threads_for(std::uint64_t size) {
  if (size < kThreadsFrom) return 1;
  const std::uint64_t by_size = size / kBytesPerThread;
  const std::uint64_t most = std::min<std::uint64_t>(os::usable_processors(), kMostThreads);
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(by_size, 1, std::max<std::uint64_t>(most, 1)));
}

std::expected<FileReversal, IoFailure> FileReversal::check(
    os::File file, const std::optional<os::FileIdentity>& identity, std::uint64_t reported_size,
    ReversalMode mode, std::size_t piece, std::size_t threads) {
  if (threads == 0) threads = threads_for(reported_size);
  if (threads > 1) {
    auto parallel = check_in_parallel(file, identity, reported_size, mode, piece, threads);
    if (parallel) return std::move(*parallel);
  }
  return check_alone(std::move(file), identity, reported_size, mode, piece);
}

std::expected<FileReversal, IoFailure> FileReversal::check_alone(
    os::File file, const std::optional<os::FileIdentity>& identity, std::uint64_t reported_size,
    ReversalMode mode, std::size_t piece) {
  // Pieces are cut before a sequence whose bytes are not all in yet, and the next piece starts
  // with it: the pieces are valid one by one exactly when the whole is.
  // 1. Up to the size the file reports, mapped windows are checked where they are, when the
  //    system maps the file.
  // 2. From there to the end of the file, pieces are read into the buffer; only the last one
  //    comes back shorter than the buffer. A window whose pages were lost (the file became
  //    shorter, or a page could not be read) is read again this way, which finds the file's
  //    end or the failure.
  CheckedBytes checked(mode);
  while (checked.checked() < reported_size) {
    auto view = file.map(checked.checked(), window_size(piece, reported_size - checked.checked()));
    if (!view) break;
    const std::string_view bytes((*view)->bytes().data(), (*view)->bytes().size());
    const std::size_t cut = complete_sequences_length(bytes);
    const bool valid = is_valid_utf8(bytes.substr(0, cut));
    if ((*view)->lost() || cut == 0 || !holds(file, checked.checked() + bytes.size())) break;
    if (!valid) return failed(kInvalidUtf8);
    checked.count(bytes.substr(0, cut));
  }
  std::unique_ptr<char[]> buffer(new char[piece]);
  for (;;) {
    auto got = file.read_at(checked.checked(), {buffer.get(), piece});
    if (!got) return std::unexpected(std::move(got.error()));
    const std::string_view bytes(buffer.get(), *got);
    const bool last = *got < piece;
    const std::size_t cut = last ? bytes.size() : complete_sequences_length(bytes);
    if (!checked.take(bytes.substr(0, cut))) return failed(kInvalidUtf8);
    if (last) break;
  }
  return FileReversal(std::move(file), identity, mode, std::move(buffer), piece, checked.checked(),
                      checked.result_length());
}

namespace {

// What the first pass found in one unit besides what the unit keeps.
struct UnitCheck {
  std::optional<IoFailure> failure;
  bool invalid = false;
  bool moved = false;  // the file is not as long as it said: it is checked again by one thread
  std::uint64_t end = 0;
  char last = '\0';
};

// The offset of the first byte at or after `at` that continues no sequence, from the bytes
// there (`got` of them); at most kMaxContinuations further.
std::uint64_t sequence_start(std::uint64_t at, const char* bytes, std::size_t got) {
  std::size_t k = 0;
  while (k < got && k < kMaxContinuations && is_continuation_byte(bytes[k])) ++k;
  return at + k;
}

}  // namespace

// The first pass by several threads: the file's reported size is cut into units, each checked
// on its own from the first sequence that starts in it to the first that starts in the next.
// Nothing when the file turns out longer or shorter than reported, or changed while it was
// checked: it is then checked again by one thread.
std::optional<std::expected<FileReversal, IoFailure>> FileReversal::check_in_parallel(
    os::File& file, const std::optional<os::FileIdentity>& identity, std::uint64_t reported_size,
    ReversalMode mode, std::size_t piece, std::size_t threads) {
  const std::uint64_t unit =
      std::max<std::uint64_t>(piece, (reported_size + kMostUnits - 1) / kMostUnits);
  const auto count = static_cast<std::size_t>((reported_size + unit - 1) / unit);
  const bool lines = mode == ReversalMode::Lines;
  std::vector<Unit> units(count);
  std::vector<UnitCheck> checks(count);
  std::vector<std::unique_ptr<char[]>> buffers;  // a chunk for each thread
  const std::size_t chunk = std::min(piece, kChunk);
  for (std::size_t t = 0; t < threads; ++t) buffers.emplace_back(new char[chunk]);
  std::atomic<std::size_t> next{0}, worker{0}, stop_after{count};

  auto check_unit = [&](std::size_t u, char* buffer) {
    Unit& out = units[u];
    UnitCheck& check = checks[u];
    const std::uint64_t lo = u * unit, hi = std::min<std::uint64_t>(lo + unit, reported_size);
    // 1. The unit's start, after the continuation bytes at `lo`, and the byte before it.
    char edge[kMaxContinuations + 2];
    char before = '\0';
    if (lo > 0) {
      auto got = file.read_at(lo - 1, {edge, sizeof edge});
      if (!got) return void(check.failure = std::move(got.error()));
      if (*got < 2) return void(check.moved = true);
      out.start = sequence_start(lo, edge + 1, *got - 1);
      before = edge[out.start - lo];
    }
    out.after_lf = before == '\n';
    // 2. Its end, where the next unit starts; past the reported size there must be nothing.
    auto got = file.read_at(hi, {edge, kMaxContinuations + 1});
    if (!got) return void(check.failure = std::move(got.error()));
    if ((hi == reported_size) != (*got == 0)) return void(check.moved = true);
    const std::uint64_t end = sequence_start(hi, edge, *got);
    // 3. Its bytes, a chunk at a time, cut as the first pass of one thread cuts its pieces.
    out.first_lf = kNoLineFeed;
    for (std::uint64_t pos = out.start; pos < end;) {
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, end - pos));
      auto read = file.read_at(pos, {buffer, size});
      if (!read) return void(check.failure = std::move(read.error()));
      if (*read < size) return void(check.moved = true);
      const std::string_view bytes(buffer, size);
      std::size_t cut = pos + size == end ? size : complete_sequences_length(bytes);
      if (cut == 0) cut = size;
      if (!is_valid_utf8(bytes.substr(0, cut))) return void(check.invalid = true);
      if (lines) {
        out.pairs += crlf_pairs(bytes.substr(0, cut), before);
        if (out.first_lf == kNoLineFeed) {
          if (const void* lf = std::memchr(buffer, '\n', cut)) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer);
            out.first_lf = pos + at;
            out.cr_before_first_lf = (at > 0 ? buffer[at - 1] : before) == '\r';
          }
        }
      }
      before = buffer[cut - 1];
      pos += cut;
    }
    check.end = end;
    check.last = before;
  };
  os::run_on_threads(threads, [&] {
    char* buffer = buffers[worker++].get();
    for (std::size_t u; (u = next++) < count && u <= stop_after.load();) {
      check_unit(u, buffer);
      if (checks[u].failure || checks[u].invalid || checks[u].moved) lower_to(stop_after, u);
    }
  });
  // The first failure in the file's order is the one a single thread would have met.
  std::uint64_t pairs = 0;
  for (std::size_t u = 0; u < count; ++u) {
    UnitCheck& check = checks[u];
    if (check.failure) return std::unexpected(std::move(*check.failure));
    if (check.invalid) return failed(kInvalidUtf8);
    if (check.moved || (u + 1 < count && check.end != units[u + 1].start)) return std::nullopt;
    pairs += units[u].pairs;
  }
  const bool final_lf = lines && count > 0 && checks.back().last == '\n';
  FileReversal reversal(std::move(file), identity, mode, std::unique_ptr<char[]>(new char[piece]),
                        piece, reported_size, reported_size - pairs - (final_lf ? 1 : 0));
  reversal.threads_ = threads;
  reversal.units_ = std::move(units);
  reversal.lay_out_lines();
  return reversal;
}

// Line mode: where the lines of each unit begin, the first line start at or after the unit's
// start, and where their result begins, less a byte for each CR LF before them.
void FileReversal::lay_out_lines() {
  if (mode_ != ReversalMode::Lines) return;
  const std::size_t count = units_.size();
  std::vector<std::uint64_t> before(count + 1, 0);
  for (std::size_t u = 0; u < count; ++u) before[u + 1] = before[u] + units_[u].pairs;
  line_begin_.assign(count + 1, length_);
  result_begin_.assign(count + 1, result_length_);
  std::uint64_t pairs = before[count];
  for (std::size_t u = count; u-- > 0;) {
    const Unit& unit = units_[u];
    if (u == 0 || unit.after_lf) {
      line_begin_[u] = unit.start;
      pairs = before[u];
    } else if (unit.first_lf != kNoLineFeed) {
      line_begin_[u] = unit.first_lf + 1;
      pairs = before[u] + (unit.cr_before_first_lf ? 1 : 0);
    } else {
      line_begin_[u] = line_begin_[u + 1];
    }
    result_begin_[u] = line_begin_[u] == length_ ? result_length_ : line_begin_[u] - pairs;
  }
}

std::uint64_t FileReversal::unit_begin(std::size_t u) const {
  return mode_ == ReversalMode::Lines ? line_begin_[u] : units_[u].start;
}
std::uint64_t FileReversal::unit_end(std::size_t u) const {
  if (mode_ == ReversalMode::Lines) return line_begin_[u + 1];
  return u + 1 < units_.size() ? units_[u + 1].start : length_;
}
// Where the unit's result goes, and how long it is.
std::uint64_t FileReversal::result_at(std::size_t u) const {
  return mode_ == ReversalMode::Lines ? result_begin_[u] : length_ - unit_end(u);
}
std::uint64_t FileReversal::result_size(std::size_t u) const {
  if (mode_ == ReversalMode::Lines) return result_begin_[u + 1] - result_begin_[u];
  return unit_end(u) - unit_begin(u);
}
// The units in the order of their results: from the file's end in whole mode.
std::size_t FileReversal::unit_in_result_order(std::size_t i) const {
  return mode_ == ReversalMode::Lines ? i : units_.size() - 1 - i;
}

// The bytes come from a mapped window where the file is mapped, else they are read. Once pages
// of a window are lost, the file is read from then on, which tells a file that became shorter
// from a page that could not be read. A mapped page that holds the file's new end reads as
// zeros past it, without a loss, so the file's length is looked at after every piece: a file
// that became shorter than what was checked fails, wherever it was cut.
//
// read_piece copies the `size` bytes at `offset` into the buffer as they are, for the forward
// pass of line mode, which checks them there.
std::optional<IoFailure> FileReversal::Pass::read_piece(std::uint64_t offset, std::size_t size) {
  if (const char* mapped = map_piece(offset, size, Direction::Forward)) {
    std::memcpy(buffer_, mapped, size);
    if (!window_->lost()) return r_.still_whole();
    window_.reset();
    mapping_ = false;
  }
  auto got = r_.file_.read_at(offset, {buffer_, size});
  if (!got) return std::move(got.error());
  if (*got < size) return IoFailure::from_fixed(kFileChanged);
  return r_.still_whole();
}

// Keeps the window of bytes before the piece at `offset`..`end` asked for ahead of a backward
// pass down to `begin`, a window at a time, so that they come from the disk while the pieces
// after them are reversed: the system reads ahead of a file read forwards by itself, but not of
// one read backwards. A piece away from what was asked for starts anew from it. Nothing before
// `begin` is asked for: a unit of a pass shared by threads ends there, and the bytes before it
// are another thread's.
void FileReversal::Pass::ask_ahead(std::uint64_t begin, std::uint64_t offset, std::uint64_t end) {
  const std::uint64_t window = std::uint64_t{r_.piece_} * kWindowPieces;
  if (asked_from_ > end || offset >= asked_from_ + 2 * window) asked_from_ = offset;
  if (offset >= asked_from_ + window || asked_from_ <= begin) return;
  const std::uint64_t from = asked_from_ - begin > window ? asked_from_ - window : begin;
  r_.file_.will_need(from, asked_from_ - from);
  asked_from_ = from;
}

std::optional<IoFailure> FileReversal::still_whole() {
  auto info = file_.info();
  if (!info) return std::move(info.error());
  if (info->size < length_) return IoFailure::from_fixed(kFileChanged);
  return std::nullopt;
}

// The `size` bytes at `offset` in the mapped window, which moves on when they lie outside it:
// a window reaches ahead of them when reading forwards, behind them when reading backwards.
// Nothing once the file turned out not to be mapped.
const char* FileReversal::Pass::map_piece(std::uint64_t offset, std::size_t size,
                                          Direction direction) {
  if (!mapping_) return nullptr;
  if (!window_ || offset < window_offset_ ||
      offset + size > window_offset_ + window_->bytes().size()) {
    window_.reset();
    const std::uint64_t end = offset + size;
    const std::uint64_t start =
        direction == Direction::Forward ? offset : end - window_size(r_.piece_, end);
    auto view = r_.file_.map(
        start,
        window_size(r_.piece_, direction == Direction::Forward ? r_.length_ - start : end - start));
    if (!view) {
      mapping_ = false;
      return nullptr;
    }
    window_ = std::move(*view);
    window_offset_ = start;
  }
  return window_->bytes().data() + (offset - window_offset_);
}

std::optional<IoFailure> FileReversal::write_to(ByteSink& sink) {
  if (threads_ > 1 && sink.takes_offsets()) return write_at_offsets(sink);
  if (threads_ > 1 && units_.size() > 1) return write_through_ring(sink);
  Pass pass(*this, buffer_.get(), true);
  if (mode_ == ReversalMode::Lines) return pass.write_lines(0, length_, sink);
  auto whole = pass.write_reversed(0, length_, sink);
  if (!whole) return std::move(whole.error());
  return std::nullopt;
}

// Bytes [begin, end) of the file, reversed, from their end: each piece is the buffer's worth
// before what is done, less the continuation bytes at its start, which go with the piece before.
// True when the sink took every piece.
std::expected<bool, IoFailure> FileReversal::Pass::write_reversed(std::uint64_t begin,
                                                                  std::uint64_t end,
                                                                  ByteSink& sink) {
  while (end > begin) {
    const std::uint64_t start = end - begin > r_.piece_ ? end - r_.piece_ : begin;
    ask_ahead(begin, start, end);
    auto skip = take_reversed(start, end, start > begin);
    if (!skip) return std::unexpected(std::move(skip.error()));
    if (!sink.put({buffer_, static_cast<std::size_t>(end - start) - *skip})) return false;
    end = start + *skip;
  }
  return true;
}

// Bytes [start, end) of the file, reversed into the buffer and checked on the way, less the
// continuation bytes at `start` when `cut_start` (which go with the piece before); returns how
// many were left out so. From a mapped window where the file is mapped, else read a chunk at a
// time (read_reversed).
std::expected<std::size_t, IoFailure> FileReversal::Pass::take_reversed(std::uint64_t start,
                                                                        std::uint64_t end,
                                                                        bool cut_start) {
  const auto size = static_cast<std::size_t>(end - start);
  if (const char* mapped = map_piece(start, size, Direction::Backward)) {
    const std::size_t skip = cut_start ? first_group_start({mapped, size}) : 0;
    const bool valid = reverse_valid_text({mapped + skip, size - skip}, {buffer_, size - skip});
    if (!window_->lost()) {
      if (!valid) return failed(kFileChanged);
      if (auto failure = r_.still_whole()) return std::unexpected(std::move(*failure));
      return skip;
    }
    window_.reset();
    mapping_ = false;
  }
  return r_.read_reversed(start, end, buffer_, scratch_.get(), cut_start);
}

// The lines that begin in [begin, end) (`begin` a line start), in order, a buffer's worth of
// whole lines at a time; a line that does not fit is reversed on its own, from its end. A line
// feed joins each line to the next, and the file's last one gets none.
std::optional<IoFailure> FileReversal::Pass::write_lines(std::uint64_t begin, std::uint64_t end,
                                                         ByteSink& sink) {
  static constexpr char kLineFeed[] = {'\n'};
  const std::uint64_t length = r_.length_;
  std::uint64_t pos = begin;
  while (pos < end) {
    const std::uint64_t left = end - pos;
    const std::size_t size = left < r_.piece_ ? static_cast<std::size_t>(left) : r_.piece_;
    if (auto failure = read_piece(pos, size)) return failure;
    std::size_t take = size;
    if (size < left) {
      const auto lf = last_line_feed({buffer_, size});
      if (!lf) {
        // 1. A line longer than the buffer: find its end, which may lie far ahead.
        auto at = find_line_feed(pos + size, end);
        if (!at) return std::move(at.error());
        // 2. Its terminator, LF or CR LF, stays out of the reversal.
        std::uint64_t line_end = *at;
        if (line_end < end) {
          if (auto failure = read_piece(line_end - 1, 1)) return failure;
          if (buffer_[0] == '\r') --line_end;
        }
        auto whole = write_reversed(pos, line_end, sink);
        if (!whole) return std::move(whole.error());
        if (!*whole) return std::nullopt;
        // 3. The line feed that joins it to the next line, if there is one.
        pos = *at + 1;
        if (pos < length && !sink.put(kLineFeed)) return std::nullopt;
        continue;
      }
      take = *lf + 1;
    }
    const auto kept = reverse_checked_lines({buffer_, take}, pos + take < length);
    if (!kept) return IoFailure::from_fixed(kFileChanged);
    if (!sink.put({buffer_, *kept})) return std::nullopt;
    pos += take;
  }
  return std::nullopt;
}

// The offset of the first line feed in [from, end), or `end` when there is none.
std::expected<std::uint64_t, IoFailure> FileReversal::Pass::find_line_feed(std::uint64_t from,
                                                                           std::uint64_t end) {
  while (from < end) {
    const std::uint64_t left = end - from;
    const std::size_t size = left < r_.piece_ ? static_cast<std::size_t>(left) : r_.piece_;
    if (auto failure = read_piece(from, size)) {
      return std::unexpected(std::move(*failure));
    }
    if (const void* lf = std::memchr(buffer_, '\n', size)) {
      return from + static_cast<std::uint64_t>(static_cast<const char*>(lf) - buffer_);
    }
    from += size;
  }
  return end;
}

namespace {

// What became of one unit of the second pass.
struct UnitOutcome {
  std::optional<IoFailure> failure;
  bool stopped = false;  // the sink took no more
  bool done = false;
  std::uint64_t written = 0;
};

}  // namespace

// Every thread takes the next unit and hands its result to the sink at the unit's place. A
// failure stops every thread at its next unit; the output then keeps the result up to the first
// unit that is not all in, and the failure reported is the first in the result's order.
std::optional<IoFailure> FileReversal::write_at_offsets(ByteSink& sink) {
  const std::size_t count = units_.size();
  std::vector<UnitOutcome> outcomes(count);
  std::vector<std::unique_ptr<char[]>> buffers;
  for (std::size_t t = 1; t < threads_; ++t) buffers.emplace_back(new char[piece_]);
  std::atomic<std::size_t> next{0}, worker{0};
  std::atomic<bool> stop{false};
  Writers writers;
  os::run_on_threads(threads_, [&] {
    const std::size_t t = worker++;
    Pass pass(*this, t == 0 ? buffer_.get() : buffers[t - 1].get(), false);
    for (std::size_t u; !stop.load() && (u = next++) < count;) {
      UnitOutcome& outcome = outcomes[u];
      OffsetSink at(sink, result_at(u), writers);
      if (mode_ == ReversalMode::Lines) {
        outcome.failure = pass.write_lines(unit_begin(u), unit_end(u), at);
      } else if (auto whole = pass.write_reversed(unit_begin(u), unit_end(u), at); !whole) {
        outcome.failure = std::move(whole.error());
      }
      outcome.written = at.written;
      outcome.stopped = at.stopped;
      // A result of another length than the first pass counted means other bytes, which may
      // have gone past the unit's place: none of it counts.
      if (!outcome.failure && !at.stopped && at.written != result_size(u)) {
        outcome.failure = IoFailure::from_fixed(kFileChanged);
        outcome.written = 0;
      }
      outcome.done = !outcome.failure && !outcome.stopped;
      if (!outcome.done) stop = true;
    }
  });
  std::uint64_t complete = 0;
  std::optional<IoFailure> failure;
  bool whole = true;
  for (std::size_t i = 0; i < count; ++i) {
    UnitOutcome& outcome = outcomes[unit_in_result_order(i)];
    if (whole) complete += outcome.done ? result_size(unit_in_result_order(i)) : outcome.written;
    whole = whole && outcome.done;
    if (!failure && outcome.failure) failure = std::move(outcome.failure);
  }
  sink.complete_to(complete);
  return failure;
}

namespace {

// The memory of a ring's slots, kept once the ring is done for the next one. Giving back
// megabytes that were written costs the system several milliseconds while the threads of the
// process wait for their next run, and much less when the process ends; a later ring finds its
// slots in memory already. Never destroyed: the process ends with the memory taken back whole.
class KeptSlots {
 public:
  // A block of at least `size` bytes, the kept one where it is large enough.
  static std::unique_ptr<char[]> take(std::size_t size) {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    if (k.block && k.size >= size) return std::move(k.block);
    return std::unique_ptr<char[]>(new char[size]);
  }
  static void give_back(std::unique_ptr<char[]> block, std::size_t size) {
    Kept& k = kept();
    std::lock_guard lock(k.mutex);
    if (!k.block || k.size < size) k.block = std::move(block), k.size = size;
  }

 private:
  struct Kept {
    std::mutex mutex;
    std::unique_ptr<char[]> block;
    std::size_t size = 0;
  };
  static Kept& kept() {
    static Kept* const k = new Kept;
    return *k;
  }
};

// The buffers between the threads that make units of the result and the one that hands them
// on in order. Each thread has slots of its own, which it fills again as soon as they are
// handed on: a thread waits only while all of its own slots are full, never for one that
// another thread is late to fill, and its slots stay in its own processor's cache. A thread
// takes a slot before it takes a unit, so the units not yet handed on are fewer than the
// slots, and unit `i` is found through entry i % slots of the table.
class Ring {
 public:
  struct Slot {
    char* bytes = nullptr;
    std::size_t owner = 0;
    bool free = true;
    std::size_t size = 0;
    bool too_large = false;  // the unit is handed on by the thread that hands on
    std::optional<IoFailure> failure;
  };

  Ring(std::size_t threads, std::size_t per_thread, std::size_t capacity)
      : slots_(threads * per_thread), table_(slots_.size()), freed_(threads), capacity_(capacity) {
    block_ = KeptSlots::take(block_size());
    const auto at = reinterpret_cast<std::uintptr_t>(block_.get());
    char* const first = block_.get() + (kLine - at % kLine) % kLine;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
      slots_[s].bytes = first + s * stride();
      slots_[s].owner = s / per_thread;
    }
  }
  ~Ring() { KeptSlots::give_back(std::move(block_), block_size()); }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;
  std::size_t capacity() const { return capacity_; }

  // One of thread `t`'s slots, once one is free (at once, or nothing, when `wait` is false);
  // nothing once the ring stopped.
  Slot* take(std::size_t t, bool wait = true) {
    std::unique_lock lock(mutex_);
    Slot* found = nullptr;
    auto free_one = [&] {
      for (Slot& slot : slots_) {
        if (slot.owner == t && slot.free) return found = &slot, true;
      }
      return false;
    };
    if (wait) {
      freed_[t].wait(lock, [&] { return stopped_ || free_one(); });
    } else {
      free_one();
    }
    if (stopped_ || !found) return nullptr;
    found->free = false;
    return found;
  }
  // A slot taken for no unit.
  void give_back(Slot& slot) {
    std::lock_guard lock(mutex_);
    slot.free = true;
  }
  void fill(std::size_t i, Slot& slot) {
    {
      std::lock_guard lock(mutex_);
      table_[i % table_.size()] = {i, &slot};
    }
    filled_.notify_one();
  }
  // Unit `i`, once it is in a slot; nothing once the ring stopped.
  Slot* ready(std::size_t i) {
    std::unique_lock lock(mutex_);
    const Entry& entry = table_[i % table_.size()];
    filled_.wait(lock, [&] { return stopped_ || (entry.slot && entry.unit == i); });
    return stopped_ ? nullptr : entry.slot;
  }
  bool is_ready(std::size_t i) {
    std::lock_guard lock(mutex_);
    const Entry& entry = table_[i % table_.size()];
    return entry.slot && entry.unit == i;
  }
  void release(std::size_t i, Slot& slot) {
    {
      std::lock_guard lock(mutex_);
      table_[i % table_.size()].slot = nullptr;
      slot.free = true;
      slot.too_large = false;
    }
    freed_[slot.owner].notify_one();
  }
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    filled_.notify_all();
    for (auto& freed : freed_) freed.notify_all();
  }

 private:
  struct Entry {
    std::size_t unit = 0;
    Slot* slot = nullptr;
  };
  // Each slot starts on a cache line of its own, from the first whole line of the block.
  static constexpr std::size_t kLine = 64;
  std::size_t stride() const { return (capacity_ + kLine - 1) & ~(kLine - 1); }
  std::size_t block_size() const { return stride() * slots_.size() + kLine - 1; }

  std::mutex mutex_;
  std::unique_ptr<char[]> block_;
  std::vector<Slot> slots_;
  std::vector<Entry> table_;
  std::vector<std::condition_variable> freed_;  // one for each thread
  std::condition_variable filled_;
  std::size_t capacity_;
  bool stopped_ = false;
};

// The slots each thread has in the ring: one to fill while another waits to be handed on.
constexpr std::size_t kSlotsPerThread = 2;

}  // namespace

// The threads reverse units into their slots of a ring, in the result's order; the calling
// thread hands each on as it comes. While the unit it waits for is not ready, it makes the next
// one no other thread took yet into a slot of its own, so that none of the threads waits while
// there is work. A unit too large for a slot (a long line) it reverses itself through its own
// buffer.
std::optional<IoFailure> FileReversal::write_through_ring(ByteSink& sink) {
  const std::size_t count = units_.size();
  const std::size_t unit = static_cast<std::size_t>(units_.size() > 1 ? units_[1].start : piece_);
  Ring ring(threads_, kSlotsPerThread,
            (mode_ == ReversalMode::Lines ? 2 * unit : unit) + 2 * kMaxContinuations);
  std::atomic<std::size_t> next{0}, worker{0};
  std::optional<IoFailure> failure;
  // Makes unit `i` of the result's order into `slot`, reading through `scratch` (kChunk bytes).
  auto make = [&](std::size_t i, Ring::Slot& slot, char* scratch) {
    const std::size_t u = unit_in_result_order(i);
    const std::uint64_t begin = unit_begin(u), end = unit_end(u);
    if (end - begin > ring.capacity()) {
      slot.too_large = true;
    } else {
      slot.failure = reverse_unit(begin, end, result_size(u), slot.bytes, slot.size, scratch);
    }
    ring.fill(i, slot);
  };
  // Hands unit `u` on, read and reversed by this thread; false when the sink stopped.
  Pass pass(*this, buffer_.get(), false);
  auto hand_on = [&](std::size_t u) {
    if (mode_ == ReversalMode::Lines) {
      failure = pass.write_lines(unit_begin(u), unit_end(u), sink);
      return true;
    }
    auto whole = pass.write_reversed(unit_begin(u), unit_end(u), sink);
    if (!whole) failure = std::move(whole.error());
    return !whole || *whole;
  };
  os::run_on_threads(threads_, [&] {
    const std::size_t t = worker++;
    if (t == 0) {
      for (std::size_t i = 0; i < count && !failure; ++i) {
        const std::size_t u = unit_in_result_order(i);
        std::size_t unclaimed = i;
        if (next.compare_exchange_strong(unclaimed, i + 1)) {
          if (!hand_on(u)) break;
          continue;
        }
        while (!ring.is_ready(i)) {
          Ring::Slot* slot = ring.take(t, false);
          if (!slot) break;
          const std::size_t k = next++;
          if (k >= count) {
            ring.give_back(*slot);
            break;
          }
          make(k, *slot, pass.scratch());
        }
        Ring::Slot* slot = ring.ready(i);
        if (!slot) break;
        if (slot->failure) {
          failure = std::move(slot->failure);
        } else if (slot->too_large) {
          if (!hand_on(u)) break;
        } else if (!sink.put({slot->bytes, slot->size})) {
          break;
        }
        ring.release(i, *slot);
      }
      ring.stop();
      return;
    }
    const std::unique_ptr<char[]> scratch(new char[kChunk]);
    while (Ring::Slot* slot = ring.take(t)) {
      const std::size_t i = next++;
      if (i >= count) return;
      make(i, *slot, scratch.get());
    }
  });
  return failure;
}

// The bytes [begin, end) of a unit, read and checked, reversed into `bytes`, `size` of them
// kept; a result of another size than `expected` means other bytes than the first pass checked.
std::optional<IoFailure> FileReversal::reverse_unit(std::uint64_t begin, std::uint64_t end,
                                                    std::uint64_t expected, char* bytes,
                                                    std::size_t& size, char* scratch) {
  const auto n = static_cast<std::size_t>(end - begin);
  if (mode_ == ReversalMode::Lines) {
    auto got = file_.read_at(begin, {bytes, n});
    if (!got) return std::move(got.error());
    const auto kept = *got < n ? std::nullopt : reverse_checked_lines({bytes, n}, end < length_);
    if (!kept) return IoFailure::from_fixed(kFileChanged);
    if (auto failure = still_whole()) return failure;
    size = *kept;
  } else {
    auto whole = read_reversed(begin, end, bytes, scratch, false);
    if (!whole) return std::move(whole.error());
    size = n;
  }
  if (size != expected) return IoFailure::from_fixed(kFileChanged);
  return std::nullopt;
}

// The bytes [begin, end) of the file, which end a sequence, read a chunk at a time into
// `scratch` (kChunk bytes) and reversed from there into `out`, checked on the way; less the
// continuation bytes at `begin` when `cut_start`, which are left out and counted in the result.
// Each chunk but the last is cut before a sequence whose bytes are not all in, and the next one
// starts with it: the chunks are valid one by one exactly when the whole is.
std::expected<std::size_t, IoFailure> FileReversal::read_reversed(std::uint64_t begin,
                                                                  std::uint64_t end, char* out,
                                                                  char* scratch, bool cut_start) {
  std::size_t skip = 0;
  for (std::uint64_t at = begin; at < end;) {
    const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, end - at));
    auto got = file_.read_at(at, {scratch, size});
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got < size) return failed(kFileChanged);
    const std::size_t from = at == begin && cut_start ? first_group_start({scratch, size}) : 0;
    if (at == begin) skip = from;
    const std::size_t cut = at + size == end ? size : complete_sequences_length({scratch, size});
    // The reversal of the bytes at `at` ends where the result of the bytes after them begins.
    if (cut < from ||
        !reverse_valid_text({scratch + from, cut - from}, {out + (end - at - cut), cut - from})) {
      return failed(kFileChanged);
    }
    at += cut;
  }
  if (auto failure = still_whole()) return std::unexpected(std::move(*failure));
  return skip;
}

}  // namespace flip
