#include "io/text_file.h"

#include <limits>

#include "os/os.h"
#include "text/utf8.h"

namespace flip {
namespace {

constexpr std::size_t kMinimumGrowth = 64 * 1024;

// Checks the bytes for UTF-8 as they arrive. The bytes are checked in pieces cut between
// sequences, which are valid one by one exactly when the whole is; a sequence at the end of what
// has arrived waits for the rest of it.
class ArrivingUtf8 {
 public:
  void arrived(std::string_view bytes) { check(bytes, complete_sequences_length(bytes)); }
  bool valid(std::string_view bytes) {
    check(bytes, bytes.size());
    return valid_;
  }

 private:
  void check(std::string_view bytes, std::size_t end) {
    if (valid_ && end > checked_) valid_ = is_valid_utf8(bytes.substr(checked_, end - checked_));
    checked_ = end > checked_ ? end : checked_;
  }
  std::size_t checked_ = 0;
  bool valid_ = true;
};

bool is_kind(const IoFailure& failure, IoFailureKind kind) {
  return failure_kind(failure) == kind;
}

// Makes sure there is free room to read into: doubles the buffer, at least by kMinimumGrowth.
bool ensure_spare(ByteBuffer& buffer) {
  if (buffer.spare_size() > 0) return true;
  const std::size_t size = buffer.size();
  const std::size_t growth = size < kMinimumGrowth ? kMinimumGrowth : size;
  if (growth > std::numeric_limits<std::size_t>::max() - size) return false;
  return buffer.try_reserve(size + growth);
}

// Reads to the end of the file. Interruptions are retried; a vanished pipe writer ends the
// input like the end of the file.
std::optional<IoFailure> read_to_end(const os::File& file, ByteBuffer& buffer, ArrivingUtf8& utf8) {
  for (;;) {
    if (!ensure_spare(buffer)) return IoFailure::from_kind(IoFailureKind::OutOfMemory);
    const std::size_t want = buffer.spare_size() < kReadPiece ? buffer.spare_size() : kReadPiece;
    auto got = os::read(file, {buffer.spare(), want});
    if (!got) {
      if (is_kind(got.error(), IoFailureKind::Interrupted)) continue;
      if (is_kind(got.error(), IoFailureKind::BrokenPipe)) return std::nullopt;
      return std::move(got.error());
    }
    if (*got == 0) return std::nullopt;
    buffer.commit(*got);
    utf8.arrived(buffer.view());
  }
}

// The file's bytes; the file is closed again when this returns.
std::expected<ByteBuffer, IoFailure> read_whole_file(const OsString& path, ArrivingUtf8& utf8) {
  auto file = os::open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  ByteBuffer buffer;
  // One byte more than the reported size lets the read that finds the end of the file land
  // without growing the buffer.
  if (const auto size = os::file_size(*file); size && *size > 0) {
    if (*size >= std::numeric_limits<std::size_t>::max() || !buffer.try_reserve(*size + 1)) {
      return std::unexpected(IoFailure::from_kind(IoFailureKind::OutOfMemory));
    }
  }
  if (auto failure = read_to_end(*file, buffer, utf8)) {
    return std::unexpected(std::move(*failure));
  }
  return buffer;
}

}  // namespace

std::expected<ByteBuffer, IoFailure> read_text_file(const OsString& path) {
  ArrivingUtf8 utf8;
  auto bytes = read_whole_file(path, utf8);
  if (bytes && !utf8.valid(bytes->view())) {
    return std::unexpected(IoFailure::from_fixed(kInvalidUtf8));
  }
  return bytes;
}

std::optional<IoFailure> write_text_file(const OsString& path, std::string_view text) {
  auto file = os::open_for_writing(path);
  if (!file) return std::move(file.error());
  while (!text.empty()) {
    auto put = os::write(*file, text);
    if (!put) {
      if (is_kind(put.error(), IoFailureKind::Interrupted)) continue;
      return std::move(put.error());
    }
    if (*put == 0) return IoFailure::from_fixed(kWriteZero);
    text.remove_prefix(*put);
  }
  return std::nullopt;
}

}  // namespace flip
