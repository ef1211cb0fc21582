// SPDX-License-Identifier: MIT
#include "io/file_reversal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "fake_file_system.h"
#include "reference.h"
#include "text/kernels.h"

namespace flip {
namespace {

using fake::accepts;
using fake::Call;
using fake::fails;
using fake::FakeFile;
using fake::FakeFileSystem;
using fake::interrupted;
using fake::os_code;

// A small buffer, so that short texts cross many piece boundaries.
constexpr std::size_t kPiece = 16;
const std::string kEmoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
const std::string kCjk = "\xE4\xB8\xAD";        // U+4E2D, three bytes

// Every piece the reversal hands on, in order; it can stop taking them after `limit` pieces, and
// run `meanwhile` once it has taken `before` of them, as another process would act while the
// output is written.
class CollectingSink final : public ByteSink {
 public:
  explicit CollectingSink(std::size_t limit = static_cast<std::size_t>(-1)) : limit_(limit) {}
  bool put(std::span<const char> bytes) override {
    if (pieces == limit_) return false;
    ++pieces;
    text.append(bytes.data(), bytes.size());
    if (pieces == before && meanwhile) meanwhile();
    return true;
  }
  std::string text;
  std::size_t pieces = 0;
  std::size_t before = 0;
  std::function<void()> meanwhile;

 private:
  std::size_t limit_;
};

std::string outcome(const IoFailure& failure) {
  if (const int code = os_code(failure); code >= 0) return "code " + std::to_string(code);
  return message_form(failure);
}

std::string repeated(const std::string& unit, std::size_t size) {
  std::string s;
  while (s.size() + unit.size() <= size) s += unit;
  return s + std::string(size - s.size(), 'x');
}

// The first pass over the fake file by `threads` threads; `reported_size` is the size the file
// system reports (by default the size it has).
std::expected<FileReversal, IoFailure> checked(
    FakeFile& file, ReversalMode mode, std::size_t piece = kPiece, std::size_t threads = 1,
    std::optional<std::uint64_t> reported_size = std::nullopt) {
  file.size_follows_contents = true;
  FakeFileSystem fs(file);
  auto opened = fs.open_for_reading(OsString("in"));
  if (!opened) return std::unexpected(std::move(opened.error()));
  return FileReversal::check(std::move(*opened), file.identity,
                             reported_size.value_or(file.contents.size()), mode, piece, threads);
}

// What both passes make of `contents`, or the failure of either.
std::string reversed(const std::string& contents, ReversalMode mode, std::size_t piece,
                     bool mappable, std::deque<Call> positioned = {}) {
  FakeFile file;
  file.contents = contents;
  file.mappable = mappable;
  file.positioned_reads = std::move(positioned);
  auto reversal = checked(file, mode, piece);
  if (!reversal) return outcome(reversal.error());
  CollectingSink sink;
  if (auto failure = reversal->write_to(sink)) return outcome(*failure);
  EXPECT_EQ(reversal->result_length(), sink.text.size());
  return sink.text;
}

// Texts whose scalar values, CR LF pairs, line feeds and lines longer than the buffer meet the
// piece boundaries at every offset, over a range of buffer sizes.
TEST(FileReversalTest, AgreesWithTheReferenceAcrossPieceBoundaries) {
  const std::string texts[] = {
      "",
      "ab\r\ncd\n",
      "a\xC3\xA9" + kCjk + kEmoji + "b" + kEmoji + kEmoji + kCjk + "\xC3\xA9" + kEmoji + "z",
      "first\r\n" + repeated(kCjk + "b", 40) + "\r\nlast\n",
      "x\n" + repeated(kEmoji + "c", 50),
      "x\n" + repeated("d", 37) + "\r",
      repeated("ef\r\n", 45),
      repeated("\n", 35),
      "g\r\r\n" + repeated(kEmoji, 20) + "\n\n" + repeated("h" + kCjk, 30) + "\r\n",
      "\xEF\xBB\xBF" + repeated("i\xC3\xA9\n", 70),
  };
  for (const std::string& text : texts) {
    const std::string whole = reference::reverse_text(text);
    const std::string lines = reference::reverse_lines(text);
    for (const bool mapped : {false, true}) {
      for (std::size_t piece = 8; piece <= 24; ++piece) {
        SCOPED_TRACE(testing::Message() << (mapped ? "mapped" : "read") << ", piece " << piece
                                        << ", text " << testing::PrintToString(text));
        EXPECT_EQ(reversed(text, ReversalMode::Whole, piece, mapped), whole);
        EXPECT_EQ(reversed(text, ReversalMode::Lines, piece, mapped), lines);
      }
    }
  }
}

// The buffer of the program itself, across its own boundaries.
TEST(FileReversalTest, AgreesWithTheReferenceAtTheProgramsPieceSize) {
  const std::size_t piece = os::file_piece_size();
  const std::string text = repeated("j\n", piece - 2) + kEmoji + std::string(piece, 'k') + "\r\n" +
                           repeated("l" + kCjk + "\n", piece / 2 + 5);
  for (const bool mapped : {false, true}) {
    EXPECT_TRUE(reversed(text, ReversalMode::Whole, piece, mapped) ==
                reference::reverse_text(text));
    EXPECT_TRUE(reversed(text, ReversalMode::Lines, piece, mapped) ==
                reference::reverse_lines(text));
  }
}

// Interruptions and short transfers are the file's business: the passes see whole pieces.
TEST(FileReversalTest, ShortAndInterruptedReadsChangeNothing) {
  const std::string text = "a\r\n" + repeated(kCjk + "\n" + kEmoji, 70);
  const std::deque<Call> script = {interrupted(), accepts(1), accepts(kPiece - 1), interrupted(),
                                   accepts(3),    accepts(5), interrupted(),       accepts(2)};
  EXPECT_EQ(reversed(text, ReversalMode::Whole, kPiece, false, script),
            reference::reverse_text(text));
  EXPECT_EQ(reversed(text, ReversalMode::Lines, kPiece, false, script),
            reference::reverse_lines(text));
}

TEST(FileReversalTest, CheckFailsAtTheFirstInvalidByte) {
  const std::string kInvalid = "stream did not contain valid UTF-8";
  struct Case {
    const char* name;
    std::string text;
    std::deque<Call> positioned;
    std::string expected;
    std::size_t reads;  // positioned reads that delivered bytes
  };
  const std::string piece = repeated("n", kPiece);
  const Case cases[] = {
      {"in the first piece; the rest is never read", "a\xFF" + piece + piece, {}, kInvalid, 1},
      {"a sequence broken across the boundary",
       std::string(kPiece - 1, 'o') + "\xC3" + "p",
       {},
       kInvalid,
       2},
      {"a truncated sequence at the end", piece + kEmoji.substr(0, 3), {}, kInvalid, 2},
      {"a read failure after a valid piece", piece + piece, {Call(), fails(5)}, "code 5", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file;
    file.contents = c.text;
    file.positioned_reads = c.positioned;
    auto reversal = checked(file, ReversalMode::Whole);
    ASSERT_FALSE(reversal.has_value());
    EXPECT_EQ(outcome(reversal.error()), c.expected);
    std::size_t reads = 0;
    for (const std::string& entry : file.log) reads += entry.starts_with("read at ");
    EXPECT_EQ(reads, c.reads);
  }
}

// Another process may change the file between the passes or while the output is written. What
// is handed on is always the start of the reversal of bytes the file held, all checked: a file
// whose bytes turned invalid or that became shorter than what was checked fails where that is
// noticed, wherever it was cut (a mapped page that holds the new end reads as zeros after it);
// bytes beyond the checked length are never read, and valid bytes are reversed as they are.
TEST(FileReversalTest, ChangesWhileTheFileIsReversed) {
  const std::string text = repeated("q" + kEmoji + "\r\n" + kCjk, 3 * fake::MappedRange::kPage);
  const std::size_t window = 4 * kPiece;
  struct Case {
    const char* name;
    std::size_t after_pieces;  // 0: between the passes
    std::function<void(FakeFile&)> change;
    bool fails;
  };
  const Case cases[] = {
      {"same size, turned invalid", 0,
       [](FakeFile& f) {
         for (std::size_t i = 0; i < f.contents.size(); i += 7) f.contents[i] = '\x80';
       },
       true},
      {"same size, still valid", 0, [](FakeFile& f) { f.contents[5] = 'Q'; }, false},
      {"one byte shorter", 0, [](FakeFile& f) { f.cut(f.contents.size() - 1); }, true},
      {"cut to 0 during the output", 2, [](FakeFile& f) { f.cut(0); }, true},
      {"cut to 1 during the output", 2, [](FakeFile& f) { f.cut(1); }, true},
      {"cut to a page plus 1 during the output", 2,
       [](FakeFile& f) { f.cut(fake::MappedRange::kPage + 1); }, true},
      {"cut to a window less 1 during the output", 2, [&](FakeFile& f) { f.cut(window - 1); },
       true},
      {"cut to a page less 1 from the end during the output", 1,
       [](FakeFile& f) { f.cut(f.contents.size() - fake::MappedRange::kPage + 1); }, true},
      {"grown during the output", 2, [](FakeFile& f) { f.contents += "grown\n"; }, false},
  };
  for (const Case& c : cases) {
    for (const ReversalMode mode : {ReversalMode::Whole, ReversalMode::Lines}) {
      for (const bool mapped : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << (mode == ReversalMode::Whole ? ", whole, " : ", lines, ")
                     << (mapped ? "mapped" : "read"));
        FakeFile file;
        file.contents = text;
        file.mappable = mapped;
        auto reversal = checked(file, mode);
        ASSERT_TRUE(reversal.has_value());
        CollectingSink sink;
        if (c.after_pieces == 0) {
          c.change(file);
        } else {
          sink.before = c.after_pieces;
          sink.meanwhile = [&] { c.change(file); };
        }
        const std::string changed = file.contents.substr(0, text.size());
        auto failure = reversal->write_to(sink);
        if (c.fails) {
          EXPECT_EQ(failure ? message_form(*failure) : "success", "file changed while it was read");
          EXPECT_EQ(failure ? failure_kind(*failure) : IoFailureKind::Other,
                    IoFailureKind::UnexpectedEof);
          const std::string whole = mode == ReversalMode::Whole ? reference::reverse_text(text)
                                                                : reference::reverse_lines(text);
          EXPECT_TRUE(whole.starts_with(sink.text)) << "not the start of the result";
        } else {
          EXPECT_FALSE(failure.has_value());
          EXPECT_TRUE(sink.text == (mode == ReversalMode::Whole
                                        ? reference::reverse_text(changed)
                                        : reference::reverse_lines(changed)));
        }
      }
    }
  }
}

// A file shorter than its reported size, read or mapped: the check ends where the file does.
TEST(FileReversalTest, CheckOfAFileShorterThanReported) {
  for (const bool mapped : {false, true}) {
    FakeFile file;
    file.contents = repeated("u\n", 5 * kPiece);
    file.mappable = mapped;
    auto reversal = checked(file, ReversalMode::Whole, kPiece, 1, file.contents.size() + 3);
    ASSERT_TRUE(reversal.has_value());
    EXPECT_EQ(reversal->length(), file.contents.size());
  }
}

// Pages of a mapping that could not be read are read again: the read then succeeds, or its own
// failure is the one reported.
TEST(FileReversalTest, LostPagesAreReadAgain) {
  const std::string text = repeated("v" + kCjk + "\r\n", 9 * kPiece);
  for (const ReversalMode mode : {ReversalMode::Whole, ReversalMode::Lines}) {
    for (const bool read_fails : {false, true}) {
      FakeFile file;
      file.contents = text;
      file.mappable = true;
      auto reversal = checked(file, mode);
      ASSERT_TRUE(reversal.has_value());
      file.pages_lost = true;
      if (read_fails) file.positioned_reads = {fails(5)};
      CollectingSink sink;
      auto failure = reversal->write_to(sink);
      if (read_fails) {
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(outcome(*failure), "code 5");
      } else {
        EXPECT_FALSE(failure.has_value());
        EXPECT_EQ(sink.text, mode == ReversalMode::Whole ? reference::reverse_text(text)
                                                         : reference::reverse_lines(text));
      }
    }
  }
}

// A read failure in the second pass comes after the first pieces were handed on; a sink that
// stops ends the pass at once, without a failure.
TEST(FileReversalTest, SecondPassStops) {
  const std::string text = repeated("rs\n", 3 * kPiece);
  for (const ReversalMode mode : {ReversalMode::Whole, ReversalMode::Lines}) {
    FakeFile file;
    file.contents = text;
    auto reversal = checked(file, mode);
    ASSERT_TRUE(reversal.has_value());
    file.positioned_reads = {Call(), fails(5)};
    CollectingSink sink;
    auto failure = reversal->write_to(sink);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(outcome(*failure), "code 5");
    EXPECT_EQ(sink.pieces, 1u);

    CollectingSink stops(2);
    EXPECT_FALSE(reversal->write_to(stops).has_value());
    EXPECT_EQ(stops.pieces, 2u);
  }
}

// The system reads ahead of forward reads by itself; the backward pass asks for the bytes before
// each piece ahead of time, a line longer than the buffer too. Every piece read after the first
// of a backward run was asked for before.
TEST(FileReversalTest, AsksAheadForTheBytesBeforeEachBackwardPiece) {
  const std::string long_line = repeated(kCjk + "w", 30 * kPiece);
  const std::string text = repeated("z\n", 12 * kPiece) + long_line + "\n" + long_line;
  for (const ReversalMode mode : {ReversalMode::Whole, ReversalMode::Lines}) {
    for (const bool mapped : {false, true}) {
      SCOPED_TRACE(testing::Message() << (mode == ReversalMode::Whole ? "whole, " : "lines, ")
                                      << (mapped ? "mapped" : "read"));
      FakeFile file;
      file.contents = text;
      auto reversal = checked(file, mode);
      ASSERT_TRUE(reversal.has_value());
      file.mappable = mapped;
      file.log.clear();
      CollectingSink sink;
      EXPECT_FALSE(reversal->write_to(sink).has_value());
      // Each piece is a read or a window mapped (a read of one byte is the look at the byte
      // before a line feed). A backward run falls from piece to piece; after its first piece,
      // every piece's bytes must have been asked for.
      std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
      std::uint64_t before = 0;
      bool falling = false;
      std::size_t steps = 0, unasked = 0;
      for (const std::string& entry : file.log) {
        std::uint64_t offset = 0, size = 0;
        if (std::sscanf(entry.c_str(), "will need %" SCNu64 " %" SCNu64, &offset, &size) == 2) {
          asked.emplace_back(offset, offset + size);
          continue;
        }
        if (std::sscanf(entry.c_str(), "read at %" SCNu64 " %" SCNu64, &offset, &size) != 2 &&
            std::sscanf(entry.c_str(), "map %" SCNu64 " %" SCNu64, &offset, &size) != 2) {
          continue;
        }
        if (size == 1) continue;
        const bool first = !falling;
        falling = offset < before;
        if (falling && !first) {
          ++steps;
          for (std::uint64_t at = offset; at < offset + size; ++at) {
            if (std::none_of(asked.begin(), asked.end(), [&](const auto& range) {
                  return range.first <= at && at < range.second;
                })) {
              ++unasked;
              break;
            }
          }
        }
        before = offset;
      }
      EXPECT_GT(steps, 10u);
      EXPECT_EQ(unasked, 0u);
    }
  }
}

// A file on a disk written by several threads at once: each piece lands at its offset, and the
// result is what was said to be complete from its start.
class PlacingSink final : public ByteSink {
 public:
  bool put(std::span<const char>) override {
    ADD_FAILURE() << "a piece in order to a sink that takes offsets";
    return false;
  }
  bool takes_offsets() const override { return true; }
  bool put_at(std::uint64_t offset, std::span<const char> bytes) override {
    std::lock_guard lock(mutex_);
    if (pieces_ == limit) return false;
    ++pieces_;
    if (placed.size() < offset + bytes.size()) placed.resize(offset + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), placed.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  void complete_to(std::uint64_t size) override { placed.resize(size); }
  std::string placed;
  std::size_t limit = static_cast<std::size_t>(-1);

 private:
  std::mutex mutex_;
  std::size_t pieces_ = 0;
};

const std::string& long_lines_text() {
  static const std::string text = "a\r\n" + repeated(kCjk + "\r\n" + kEmoji + "x\n", 40 * 11) +
                                  repeated("long" + kCjk, 9 * kPiece) + "\r\n" +
                                  repeated("\n", 2 * kPiece + 1) +
                                  repeated("e\xC3\xA9" + kEmoji, 7 * kPiece) + "\r\nz\n";
  return text;
}

// Several threads against one, on every kernel path, at sizes of none to many units, with lines
// shorter and longer than a unit, for a sink that takes offsets (a file) and for one that takes
// the pieces in order (a pipe, an appended file).
TEST(FileReversalTest, ThreadsAgreeWithOneThread) {
  const std::string texts[] = {"", "ab\r\n", repeated("q" + kEmoji + "\r\n", 5 * kPiece),
                               long_lines_text()};
  for (const kernels::KernelPath path : kernels::available_paths()) {
    ASSERT_TRUE(kernels::select_path(path));
    for (const std::string& text : texts) {
      for (const ReversalMode mode : {ReversalMode::Whole, ReversalMode::Lines}) {
        const std::string expected = mode == ReversalMode::Whole ? reference::reverse_text(text)
                                                                 : reference::reverse_lines(text);
        for (const std::size_t threads : {2u, 3u, 8u}) {
          for (const bool placing : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << kernels::path_name(path) << ", " << threads << " threads, "
                         << (mode == ReversalMode::Whole ? "whole, " : "lines, ")
                         << (placing ? "at offsets" : "in order") << ", " << text.size()
                         << " bytes");
            FakeFile file;
            file.contents = text;
            auto reversal = checked(file, mode, kPiece, threads);
            ASSERT_TRUE(reversal.has_value());
            EXPECT_EQ(reversal->result_length(), expected.size());
            PlacingSink at_offsets;
            CollectingSink in_order;
            ByteSink& sink = placing ? static_cast<ByteSink&>(at_offsets) : in_order;
            EXPECT_FALSE(reversal->write_to(sink).has_value());
            EXPECT_TRUE((placing ? at_offsets.placed : in_order.text) == expected);
          }
        }
      }
    }
  }
  ASSERT_TRUE(kernels::select_path(kernels::available_paths().back()));
}

// Pieces of the program's size are read in several chunks, each cut before a sequence that it
// does not hold whole. A text whose sequences straddle every cut comes out as the reference's,
// and a byte made invalid between the passes on either side of a cut fails the output, by one
// thread or by several, handed on in order or at offsets.
TEST(FileReversalTest, ChecksEveryChunkOfALargePiece) {
  constexpr std::size_t kLargePiece = 256 * 1024, kSize = 4 * kLargePiece;
  const std::string text = repeated("q" + kEmoji + "\r\n" + kCjk, kSize);
  auto run = [&](const std::string& contents, std::size_t threads, bool placing) {
    FakeFile file;
    file.contents = text;
    auto reversal = checked(file, ReversalMode::Whole, kLargePiece, threads);
    EXPECT_TRUE(reversal.has_value());
    file.contents = contents;
    PlacingSink at_offsets;
    CollectingSink in_order;
    ByteSink& sink = placing ? static_cast<ByteSink&>(at_offsets) : in_order;
    if (auto failure = reversal->write_to(sink)) return message_form(*failure);
    return placing ? at_offsets.placed : in_order.text;
  };
  const std::string expected = reference::reverse_text(text);
  for (const auto& [threads, placing] : {std::pair{1u, false}, {3u, false}, {3u, true}}) {
    SCOPED_TRACE(testing::Message()
                 << threads << " threads, " << (placing ? "at offsets" : "in order"));
    EXPECT_TRUE(run(text, threads, placing) == expected);
    // Chunks are 64 KiB from the start of a piece, which a piece of 256 KiB starts at a
    // multiple of, less the continuation bytes before it.
    for (const std::size_t cut : {std::size_t{64 * 1024}, std::size_t{3 * 64 * 1024 + kSize / 2}}) {
      for (std::size_t at = cut - 4; at < cut + 2; ++at) {
        std::string damaged = text;
        damaged[at] = '\xFF';
        EXPECT_EQ(run(damaged, threads, placing), "file changed while it was read") << at;
      }
    }
  }
}

// With several threads, what fails is what one thread would report first, and what the sink
// holds is the start of the result: a read failure, bytes that turned invalid or a file that
// became shorter after the first pass, a sink that stops.
TEST(FileReversalTest, ThreadsStopAtAFailure) {
  const std::string text = long_lines_text();
  struct Case {
    const char* name;
    std::function<void(FakeFile&)> change;
    std::string expected;
    std::size_t limit;
  };
  const Case cases[] = {
      {"a read fails",
       [](FakeFile& f) {
         f.positioned_reads = {Call(), Call(), fails(5)};
       },
       "code 5", static_cast<std::size_t>(-1)},
      {"turned invalid", [](FakeFile& f) { f.contents[f.contents.size() / 2] = '\xFF'; },
       "file changed while it was read", static_cast<std::size_t>(-1)},
      {"a CR added before a line feed",
       [](FakeFile& f) { f.contents[f.contents.find("x\n", 200)] = '\r'; },
       "file changed while it was read", static_cast<std::size_t>(-1)},
      {"cut short", [](FakeFile& f) { f.cut(f.contents.size() / 2); },
       "file changed while it was read", static_cast<std::size_t>(-1)},
      {"the sink stops", [](FakeFile&) {}, "", 3},
  };
  for (const Case& c : cases) {
    for (const ReversalMode mode : {ReversalMode::Whole, ReversalMode::Lines}) {
      for (const bool placing : {true, false}) {
        SCOPED_TRACE(testing::Message()
                     << c.name << (mode == ReversalMode::Whole ? ", whole" : ", lines")
                     << (placing ? ", at offsets" : ", in order"));
        // A CR that makes a CR LF shortens the result by a byte, which moves every piece after
        // it: for a sink that takes offsets, in line mode, this is a change to fail on.
        if (std::string(c.name).starts_with("a CR") && (mode == ReversalMode::Whole || !placing)) {
          continue;
        }
        FakeFile file;
        file.contents = text;
        auto reversal = checked(file, mode, kPiece, 3);
        ASSERT_TRUE(reversal.has_value());
        c.change(file);
        PlacingSink at_offsets;
        CollectingSink in_order(c.limit);
        at_offsets.limit = c.limit;
        ByteSink& sink = placing ? static_cast<ByteSink&>(at_offsets) : in_order;
        auto failure = reversal->write_to(sink);
        EXPECT_EQ(failure ? outcome(*failure) : "", c.expected);
        const std::string whole = mode == ReversalMode::Whole ? reference::reverse_text(text)
                                                              : reference::reverse_lines(text);
        const std::string& got = placing ? at_offsets.placed : in_order.text;
        EXPECT_LT(got.size(), whole.size());
        EXPECT_TRUE(whole.starts_with(got)) << "not the start of the result";
      }
    }
  }
}

}  // namespace
}  // namespace flip
