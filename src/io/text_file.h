// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string_view>
#include <variant>

#include "io/byte_buffer.h"
#include "io/file_reversal.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

// Reads ask for at most this much, so that each piece is checked for UTF-8 while it is still
// in the cache.
inline constexpr std::size_t kReadPiece = 2 * 1024 * 1024;

// The contents of a text file, and which file they came from (nothing when the system cannot
// tell).
struct TextFile {
  ByteBuffer text;
  std::optional<os::FileIdentity> identity;
};

// The whole contents of the file at `path`, which must be valid UTF-8. Reading stops at the
// first byte that cannot belong to UTF-8: the verdict cannot change after it.
[[nodiscard]] std::expected<TextFile, IoFailure> read_text_file(
    const OsString& path, os::FileSystem& file_system = os::system_file_system());

// The input file of a run, checked for UTF-8. A file on a disk stays open, to be reversed in a
// second pass; anything else (a pipe, a device, a file that reports no size, such as those of
// /proc) and the file that standard output writes into (`printed_to`) is read whole.
using CheckedText = std::variant<TextFile, FileReversal>;
[[nodiscard]] std::expected<CheckedText, IoFailure> check_text_file(
    const OsString& path, ReversalMode mode, const std::optional<os::FileIdentity>& printed_to,
    os::FileSystem& file_system = os::system_file_system());

// Stores exactly `text` in the file at `path` (see OutputFile). `source` names the file the
// text was read from, if any: when the output is that same file, the run cannot be
// interrupted half-way through rewriting it.
[[nodiscard]] std::optional<IoFailure> write_text_file(
    const OsString& path, std::string_view text,
    const std::optional<os::FileIdentity>& source = std::nullopt,
    os::FileSystem& file_system = os::system_file_system());

}  // namespace flip
