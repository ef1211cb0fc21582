// SPDX-License-Identifier: MIT
#pragma once

// The reversal of a file of any size, in constant memory, through one buffer that stays in the
// cache. Two passes over the file:
//
//   1. check: the whole file is read once and checked for UTF-8; reading stops at the first
//      byte that rules it out. Nothing is written in this pass.
//   2. write_to: the file is read again and its reversal handed to a sink piece by piece:
//      whole, from the file's end in pieces cut at scalar-value boundaries; by line,
//      forwards, a line longer than the buffer reversed from its end in pieces.
//
// Where the system maps the file, both passes take its bytes from mapped windows of a few
// pieces instead of copying them in with reads; the buffer still holds the piece that is
// reversed.
//
//   auto reversal = FileReversal::check(std::move(file), identity, size, ReversalMode::Lines);
//   if (!reversal) return reversal.error();
//   ... open the output ...
//   if (auto failure = reversal->write_to(sink)) ...   // a read failure of the second pass
//
// The second pass reads no further than the first one checked, and stays inside its buffer
// whatever another process did to the file in between. It checks every piece again as it takes
// it out of the file, so what it hands on is valid UTF-8 that the file held: a file that became
// shorter than what was checked, or whose bytes turned invalid, fails with "file changed while
// it was read" where it is noticed, after the pieces before it were handed on.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "io/byte_buffer.h"
#include "io/byte_sink.h"
#include "os/file_system.h"
#include "os/io_failure.h"

namespace flip {

inline constexpr FixedMessage kFileChanged{IoFailureKind::UnexpectedEof,
                                           "file changed while it was read"};

enum class ReversalMode { Whole, Lines };

class FileReversal {
 public:
  // The first pass over `file`, from its start to its end. `identity`: which file it is;
  // `reported_size`: its size as the file system reports it; `piece`: the size of the buffer,
  // at least 8 bytes (tests take small ones).
  [[nodiscard]] static std::expected<FileReversal, IoFailure> check(
      os::File file, const std::optional<os::FileIdentity>& identity, std::uint64_t reported_size,
      ReversalMode mode, std::size_t piece = os::file_piece_size());

  // The number of bytes checked, and the length of their reversal: the same in whole mode, less
  // in line mode by a byte for each CR LF and for a line feed at the end.
  std::uint64_t length() const { return length_; }
  std::uint64_t result_length() const { return result_length_; }
  const std::optional<os::FileIdentity>& identity() const { return identity_; }

  // The second pass: the reversal of the checked bytes, handed to `sink`. Returns the failure
  // of a read; a sink that stops ends the pass without one.
  [[nodiscard]] std::optional<IoFailure> write_to(ByteSink& sink);

  // The checked bytes, read whole into memory, for an output that is the input file itself.
  [[nodiscard]] std::expected<ByteBuffer, IoFailure> read_whole();

 private:
  FileReversal(os::File file, const std::optional<os::FileIdentity>& identity, ReversalMode mode,
               std::unique_ptr<char[]> buffer, std::size_t piece, std::uint64_t length,
               std::uint64_t result_length);

  enum class Direction { Forward, Backward };

  // Fills the start of the buffer with `size` bytes from `offset`; the pass goes `direction`.
  [[nodiscard]] std::optional<IoFailure> read_piece(std::uint64_t offset, std::size_t size,
                                                    Direction direction);
  void ask_ahead(std::uint64_t offset, std::uint64_t end);
  // Nothing while the file still holds every checked byte.
  [[nodiscard]] std::optional<IoFailure> still_whole();
  const char* map_piece(std::uint64_t offset, std::size_t size, Direction direction);
  [[nodiscard]] std::expected<bool, IoFailure> write_reversed(std::uint64_t begin,
                                                              std::uint64_t end, ByteSink& sink);
  [[nodiscard]] std::optional<IoFailure> write_lines(ByteSink& sink);
  [[nodiscard]] std::expected<std::uint64_t, IoFailure> find_line_feed(std::uint64_t from);

  os::File file_;
  std::optional<os::FileIdentity> identity_;
  ReversalMode mode_;
  std::unique_ptr<char[]> buffer_;
  std::size_t piece_;
  std::uint64_t length_;
  std::uint64_t result_length_;
  std::unique_ptr<os::MappedBytes> window_;  // where the file is mapped
  std::uint64_t window_offset_ = 0;
  bool mapping_ = true;       // until the file turns out not to be mapped
  std::uint64_t asked_from_;  // where the bytes asked for ahead of the backward pass begin
};

}  // namespace flip
