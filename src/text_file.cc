#include "text_file.h"

#include <limits>

#include "os/os.h"
#include "utf8.h"

namespace flip {
namespace {

constexpr std::size_t kMinimumGrowth = 64 * 1024;

bool is_kind(const IoFailure& failure, IoFailureKind kind) { return failure_kind(failure) == kind; }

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
std::optional<IoFailure> read_to_end(const os::File& file, ByteBuffer& buffer) {
  for (;;) {
    if (!ensure_spare(buffer)) return IoFailure::from_kind(IoFailureKind::OutOfMemory);
    auto got = os::read(file, {buffer.spare(), buffer.spare_size()});
    if (!got) {
      if (is_kind(got.error(), IoFailureKind::Interrupted)) continue;
      if (is_kind(got.error(), IoFailureKind::BrokenPipe)) return std::nullopt;
      return std::move(got.error());
    }
    if (*got == 0) return std::nullopt;
    buffer.commit(*got);
  }
}

// The file's bytes; the file is closed again when this returns.
std::expected<ByteBuffer, IoFailure> read_whole_file(const OsString& path) {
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
  if (auto failure = read_to_end(*file, buffer)) return std::unexpected(std::move(*failure));
  return buffer;
}

}  // namespace

std::expected<ByteBuffer, IoFailure> read_text_file(const OsString& path) {
  auto bytes = read_whole_file(path);
  if (bytes && !is_valid_utf8(bytes->view())) {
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
