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
#include <vector>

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
  // at least 8 bytes (tests take small ones); `threads`: how many threads both passes use, 0 for
  // as many as pay for the file's size on this machine (see threads_for).
  [[nodiscard]] static std::expected<FileReversal, IoFailure> check(
      os::File file, const std::optional<os::FileIdentity>& identity, std::uint64_t reported_size,
      ReversalMode mode, std::size_t piece = os::file_piece_size(), std::size_t threads = 0);

  // The threads that pay for a file of `size` bytes: one for a small file, so that it starts as
  // fast as it can; more as the file grows, up to the processors this process may use and at
  // most kMostThreads.
  static constexpr std::size_t kMostThreads = 8;
  static std::size_t threads_for(std::uint64_t size);

  // The number of bytes checked, and the length of their reversal: the same in whole mode, less
  // in line mode by a byte for each CR LF and for a line feed at the end.
  std::uint64_t length() const { return length_; }
  std::uint64_t result_length() const { return result_length_; }
  const std::optional<os::FileIdentity>& identity() const { return identity_; }

  // The second pass: the reversal of the checked bytes, handed to `sink`. Returns the failure
  // of a read; a sink that stops ends the pass without one. With more than one thread, a sink
  // that takes pieces at their offsets gets them from every thread at once, each at its place;
  // any other gets them in order through a ring of buffers that the threads fill.
  [[nodiscard]] std::optional<IoFailure> write_to(ByteSink& sink);
  std::size_t threads() const { return threads_; }

 private:
  // A stretch of the file that one thread takes at a time, cut at a sequence boundary.
  struct Unit {
    std::uint64_t start = 0;
    std::uint64_t pairs = 0;     // line mode: the CR LF pairs whose LF lies in the unit
    std::uint64_t first_lf = 0;  // line mode: its first line feed, or kNoLineFeed
    bool cr_before_first_lf = false;
    bool after_lf = false;  // line mode: the byte before it is a line feed
  };
  static constexpr std::uint64_t kNoLineFeed = ~std::uint64_t{0};
  class Pass;

  FileReversal(os::File file, const std::optional<os::FileIdentity>& identity, ReversalMode mode,
               std::unique_ptr<char[]> buffer, std::size_t piece, std::uint64_t length,
               std::uint64_t result_length);

  [[nodiscard]] static std::expected<FileReversal, IoFailure> check_alone(
      os::File file, const std::optional<os::FileIdentity>& identity, std::uint64_t reported_size,
      ReversalMode mode, std::size_t piece);
  [[nodiscard]] static std::optional<std::expected<FileReversal, IoFailure>> check_in_parallel(
      os::File& file, const std::optional<os::FileIdentity>& identity, std::uint64_t reported_size,
      ReversalMode mode, std::size_t piece, std::size_t threads);

  void lay_out_lines();
  // The bytes of unit `u`: whole, from the unit's start; line mode, from its first line start.
  std::uint64_t unit_begin(std::size_t u) const;
  std::uint64_t unit_end(std::size_t u) const;
  // Where the result of unit `u` goes, and its length.
  std::uint64_t result_at(std::size_t u) const;
  std::uint64_t result_size(std::size_t u) const;
  std::size_t unit_in_result_order(std::size_t i) const;

  // Nothing while the file still holds every checked byte.
  [[nodiscard]] std::optional<IoFailure> still_whole();
  [[nodiscard]] std::optional<IoFailure> reverse_unit(std::uint64_t begin, std::uint64_t end,
                                                      std::uint64_t expected, char* bytes,
                                                      std::size_t& size, char* scratch);
  [[nodiscard]] std::expected<std::size_t, IoFailure> read_reversed(std::uint64_t begin,
                                                                    std::uint64_t end, char* out,
                                                                    char* scratch, bool cut_start);
  [[nodiscard]] std::optional<IoFailure> write_at_offsets(ByteSink& sink);
  [[nodiscard]] std::optional<IoFailure> write_through_ring(ByteSink& sink);

  os::File file_;
  std::optional<os::FileIdentity> identity_;
  ReversalMode mode_;
  std::unique_ptr<char[]> buffer_;
  std::size_t piece_;
  std::uint64_t length_;
  std::uint64_t result_length_;
  std::size_t threads_ = 1;
  std::vector<Unit> units_;                  // with more than one thread
  std::vector<std::uint64_t> line_begin_;    // line mode: where each unit's lines begin
  std::vector<std::uint64_t> result_begin_;  // line mode: where their result begins
};

}  // namespace flip
