// SPDX-License-Identifier: MIT
#pragma once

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

// The contents of a text file, and which file they came from (nothing when the system cannot
// tell).
struct TextFile {
  ByteBuffer text;
  std::optional<os::FileIdentity> identity;
};

// An open input file checked for UTF-8, in the first pass the caller chose: with
// `two_passes`, checked from its start to its end and kept open for the second pass (`info`
// must then be the file's); otherwise read whole. Reading stops at the first byte that cannot
// belong to UTF-8: the verdict cannot change after it.
using CheckedText = std::variant<TextFile, FileReversal>;
[[nodiscard]] std::expected<CheckedText, IoFailure> check_text_file(
    os::File file, const std::expected<os::FileInfo, IoFailure>& info, ReversalMode mode,
    bool two_passes);

// Stores exactly `text` in the file at `path`, in place of what it held (see OutputFile).
[[nodiscard]] std::optional<IoFailure> write_text_file(
    const OsString& path, std::string_view text,
    os::FileSystem& file_system = os::system_file_system());

}  // namespace flip
