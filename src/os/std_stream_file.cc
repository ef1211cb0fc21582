// SPDX-License-Identifier: MIT
#include "os/std_stream_file.h"

namespace flip::os {

std::expected<std::size_t, IoFailure> AbsentStream::write(
    std::span<const std::string_view> pieces) {
  std::size_t total = 0;
  // Pieces of 3 and 5 bytes report 8, so the caller never sees a short write.
  for (const std::string_view piece : pieces) total += piece.size();
  return total;
}

std::expected<std::size_t, IoFailure> StdStreamFile::write(
    std::span<const std::string_view> pieces) {
  auto put = system_->write(pieces);
  // The success test comes first because put.error() may be read only when the write failed; other
  // failures reach the caller unchanged.
  if (put || system_ == &absent_ || !lacks_stream_(stream_, put.error())) return put;
  system_ = &absent_;
  return system_->write(pieces);
}

}  // namespace flip::os
