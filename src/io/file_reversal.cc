// SPDX-License-Identifier: MIT
#include "io/file_reversal.h"

#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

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

// Whether the file is at least `end` bytes long. The page of a mapping that holds the file's end
// reads as zeros past it, without a loss: a window whose bytes the file no longer holds is read
// again.
bool holds(os::File& file, std::uint64_t end) {
  auto info = file.info();
  return info && info->size >= end;
}

// A mapped window holds this many pieces, and never more than `left` bytes.
constexpr std::size_t kWindowPieces = 4;

std::size_t window_size(std::size_t piece, std::uint64_t left) {
  const std::uint64_t window = std::uint64_t{piece} * kWindowPieces;
  return static_cast<std::size_t>(left < window ? left : window);
}

}  // namespace

FileReversal::FileReversal(os::File file, const std::optional<os::FileIdentity>& identity,
                           ReversalMode mode, std::unique_ptr<char[]> buffer, std::size_t piece,
                           std::uint64_t length, std::uint64_t result_length)
    : file_(std::move(file)),
      identity_(identity),
      mode_(mode),
      buffer_(std::move(buffer)),
      piece_(piece),
      length_(length),
      result_length_(result_length),
      asked_from_(std::numeric_limits<std::uint64_t>::max()) {}

std::expected<FileReversal, IoFailure> FileReversal::check(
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

// The bytes come from a mapped window where the file is mapped, else they are read. Once pages
// of a window are lost, the file is read from then on, which tells a file that became shorter
// from a page that could not be read. A mapped page that holds the file's new end reads as
// zeros past it, without a loss, so the file's length is looked at after every piece: a file
// that became shorter than what was checked fails, wherever it was cut.
std::optional<IoFailure> FileReversal::read_piece(std::uint64_t offset, std::size_t size,
                                                  Direction direction) {
  if (direction == Direction::Backward) ask_ahead(offset, offset + size);
  if (const char* mapped = map_piece(offset, size, direction)) {
    std::memcpy(buffer_.get(), mapped, size);
    if (!window_->lost()) return still_whole();
    window_.reset();
    mapping_ = false;
  }
  auto got = file_.read_at(offset, {buffer_.get(), size});
  if (!got) return std::move(got.error());
  if (*got < size) return IoFailure::from_fixed(kFileChanged);
  return still_whole();
}

// Keeps the window of bytes before the piece at `offset`..`end` asked for ahead of the backward
// pass, a window at a time, so that they come from the disk while the pieces after them are
// reversed: the system reads ahead of a file read forwards by itself, but not of one read
// backwards. A piece away from what was asked for starts anew from it.
void FileReversal::ask_ahead(std::uint64_t offset, std::uint64_t end) {
  const std::uint64_t window = std::uint64_t{piece_} * kWindowPieces;
  if (asked_from_ > end || offset >= asked_from_ + 2 * window) asked_from_ = offset;
  if (offset >= asked_from_ + window || asked_from_ == 0) return;
  const std::uint64_t from = asked_from_ > window ? asked_from_ - window : 0;
  file_.will_need(from, asked_from_ - from);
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
const char* FileReversal::map_piece(std::uint64_t offset, std::size_t size, Direction direction) {
  if (!mapping_) return nullptr;
  if (!window_ || offset < window_offset_ ||
      offset + size > window_offset_ + window_->bytes().size()) {
    window_.reset();
    const std::uint64_t end = offset + size;
    const std::uint64_t start =
        direction == Direction::Forward ? offset : end - window_size(piece_, end);
    auto view = file_.map(
        start,
        window_size(piece_, direction == Direction::Forward ? length_ - start : end - start));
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
  if (mode_ == ReversalMode::Lines) return write_lines(sink);
  auto whole = write_reversed(0, length_, sink);
  if (!whole) return std::move(whole.error());
  return std::nullopt;
}

// Bytes [begin, end) of the file, reversed, from their end: each piece is the buffer's worth
// before what is done, less the continuation bytes at its start, which go with the piece before.
// True when the sink took every piece.
std::expected<bool, IoFailure> FileReversal::write_reversed(std::uint64_t begin, std::uint64_t end,
                                                            ByteSink& sink) {
  while (end > begin) {
    const std::uint64_t start = end - begin > piece_ ? end - piece_ : begin;
    const auto size = static_cast<std::size_t>(end - start);
    if (auto failure = read_piece(start, size, Direction::Backward)) {
      return std::unexpected(std::move(*failure));
    }
    const std::span<char> read(buffer_.get(), size);
    const std::size_t skip = start > begin ? first_group_start(read) : 0;
    const std::span<char> piece = read.subspan(skip);
    if (!is_valid_utf8({piece.data(), piece.size()})) return failed(kFileChanged);
    reverse_text_in_place(piece);
    if (!sink.put(piece)) return false;
    end = start + skip;
  }
  return true;
}

// The lines in order, a buffer's worth of whole lines at a time; a line that does not fit is
// reversed on its own, from its end. A line feed joins each line to the next, and the last one
// gets none.
std::optional<IoFailure> FileReversal::write_lines(ByteSink& sink) {
  static constexpr char kLineFeed[] = {'\n'};
  std::uint64_t pos = 0;
  while (pos < length_) {
    const std::uint64_t left = length_ - pos;
    const std::size_t size = left < piece_ ? static_cast<std::size_t>(left) : piece_;
    if (auto failure = read_piece(pos, size, Direction::Forward)) return failure;
    std::size_t take = size;
    if (size < left) {
      const auto lf = last_line_feed({buffer_.get(), size});
      if (!lf) {
        // 1. A line longer than the buffer: find its end, which may lie far ahead.
        auto at = find_line_feed(pos + size);
        if (!at) return std::move(at.error());
        // 2. Its terminator, LF or CR LF, stays out of the reversal.
        std::uint64_t line_end = *at;
        if (line_end < length_) {
          if (auto failure = read_piece(line_end - 1, 1, Direction::Forward)) return failure;
          if (buffer_[0] == '\r') --line_end;
        }
        auto whole = write_reversed(pos, line_end, sink);
        if (!whole) return std::move(whole.error());
        if (!*whole) return std::nullopt;
        // 3. The line feed that joins it to the next line, if there is one.
        pos = *at + 1;
        if (pos < length_ && !sink.put(kLineFeed)) return std::nullopt;
        continue;
      }
      take = *lf + 1;
    }
    if (!is_valid_utf8({buffer_.get(), take})) return IoFailure::from_fixed(kFileChanged);
    std::size_t kept = reverse_lines_in_place({buffer_.get(), take});
    // The piece ends with a line feed, which the reversal dropped: it joins the next line.
    if (pos + take < length_) buffer_[kept++] = '\n';
    if (!sink.put({buffer_.get(), kept})) return std::nullopt;
    pos += take;
  }
  return std::nullopt;
}

// The offset of the first line feed at or after `from`, or the checked length when there is
// none.
std::expected<std::uint64_t, IoFailure> FileReversal::find_line_feed(std::uint64_t from) {
  while (from < length_) {
    const std::uint64_t left = length_ - from;
    const std::size_t size = left < piece_ ? static_cast<std::size_t>(left) : piece_;
    if (auto failure = read_piece(from, size, Direction::Forward)) {
      return std::unexpected(std::move(*failure));
    }
    if (const void* lf = std::memchr(buffer_.get(), '\n', size)) {
      return from + static_cast<std::uint64_t>(static_cast<const char*>(lf) - buffer_.get());
    }
    from += size;
  }
  return length_;
}

std::expected<ByteBuffer, IoFailure> FileReversal::read_whole() {
  ByteBuffer whole;
  if (length_ >= std::numeric_limits<std::size_t>::max() ||
      !whole.try_reserve(static_cast<std::size_t>(length_))) {
    return std::unexpected(IoFailure::from_kind(IoFailureKind::OutOfMemory));
  }
  const auto size = static_cast<std::size_t>(length_);
  auto got = file_.read_at(0, {whole.data(), size});
  if (!got) return std::unexpected(std::move(got.error()));
  if (*got < size || !is_valid_utf8({whole.data(), size})) return failed(kFileChanged);
  whole.commit(size);
  return whole;
}

}  // namespace flip
