// SPDX-License-Identifier: MIT
#include "io/text_file.h"

#include <limits>

#include "io/output_file.h"
#include "text/utf8.h"

namespace flip {
namespace {

constexpr std::size_t kMinimumGrowth = 64 * 1024;

// Reads ask for at most this much, so that each piece is checked for UTF-8 while it is still
// in the cache.
constexpr std::size_t kReadPiece = 2 * 1024 * 1024;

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
  // False once a byte has arrived that no continuation can make valid.
  bool still_possible() const { return valid_; }

 private:
  void check(std::string_view bytes, std::size_t end) {
    if (valid_ && end > checked_) valid_ = is_valid_utf8(bytes.substr(checked_, end - checked_));
    checked_ = end > checked_ ? end : checked_;
  }
  std::size_t checked_ = 0;
  bool valid_ = true;
};

// Makes sure there is free room to read into: doubles the buffer, at least by kMinimumGrowth.
bool ensure_spare(ByteBuffer& buffer) {
  if (buffer.spare_size() > 0) return true;
  const std::size_t size = buffer.size();
  const std::size_t growth = size < kMinimumGrowth ? kMinimumGrowth : size;
  if (growth > std::numeric_limits<std::size_t>::max() - size) return false;
  return buffer.try_reserve(size + growth);
}

// Reads to the end of the file, or up to the first byte that rules UTF-8 out.
std::optional<IoFailure> read_to_end(os::File& file, ByteBuffer& buffer, ArrivingUtf8& utf8) {
  while (utf8.still_possible()) {
    if (!ensure_spare(buffer)) return IoFailure::from_kind(IoFailureKind::OutOfMemory);
    const std::size_t want = buffer.spare_size() < kReadPiece ? buffer.spare_size() : kReadPiece;
    auto got = file.read({buffer.spare(), want});
    if (!got) return std::move(got.error());
    if (*got == 0) return std::nullopt;
    buffer.commit(*got);
    utf8.arrived(buffer.view());
  }
  return std::nullopt;
}

// Room for the size the file system reports, and one byte more, so that the read that finds
// the end of the file lands without growing the buffer. No size, no reservation.
bool reserve_reported_size(const std::expected<os::FileInfo, IoFailure>& info, ByteBuffer& buffer) {
  if (!info || !info->is_disk_file || info->size == 0) return true;
  return info->size < std::numeric_limits<std::size_t>::max() &&
         buffer.try_reserve(static_cast<std::size_t>(info->size) + 1);
}

// The bytes of the open file, read whole and checked for UTF-8.
std::expected<TextFile, IoFailure> read_whole(os::File& file,
                                              const std::expected<os::FileInfo, IoFailure>& info) {
  ArrivingUtf8 utf8;
  TextFile read;
  if (info) read.identity = info->identity;
  if (!reserve_reported_size(info, read.text)) {
    return std::unexpected(IoFailure::from_kind(IoFailureKind::OutOfMemory));
  }
  if (auto failure = read_to_end(file, read.text, utf8)) {
    return std::unexpected(std::move(*failure));
  }
  if (!utf8.valid(read.text.view())) return std::unexpected(IoFailure::from_fixed(kInvalidUtf8));
  return read;
}

}  // namespace

std::expected<CheckedText, IoFailure> check_text_file(
    os::File file, const std::expected<os::FileInfo, IoFailure>& info, ReversalMode mode,
    bool two_passes) {
  if (two_passes && info) {
    auto reversal = FileReversal::check(std::move(file), info->identity, info->size, mode);
    if (!reversal) return std::unexpected(std::move(reversal.error()));
    return std::move(*reversal);
  }
  auto read = read_whole(file, info);
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(*read);
}

std::optional<IoFailure> write_text_file(const OsString& path, std::string_view text,
                                         os::FileSystem& file_system) {
  auto output = OutputFile::open(file_system, path);
  if (!output) return std::move(output.error());
  if (output->begin(text.size())) (void)output->put(text);
  return output->finish();
}

}  // namespace flip
