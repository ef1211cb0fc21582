#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>

#include "io/byte_buffer.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

// Reads ask for at most this much, so that each piece is checked for UTF-8 while it is still
// in the cache.
inline constexpr std::size_t kReadPiece = 2 * 1024 * 1024;

// The whole contents of the file at `path`, which must be valid UTF-8.
[[nodiscard]] std::expected<ByteBuffer, IoFailure> read_text_file(const OsString& path);

// Stores exactly `text` in the file at `path`, creating it or cutting it to length zero first.
[[nodiscard]] std::optional<IoFailure> write_text_file(const OsString& path, std::string_view text);

}  // namespace flip
