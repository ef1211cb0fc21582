// SPDX-License-Identifier: MIT
#include "io/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "fake_file_system.h"

namespace flip {
namespace {

using fake::accepts;
using fake::Call;
using fake::delivers;
using fake::fails;
using fake::FakeFile;
using fake::FakeFileSystem;
using fake::interrupted;
using fake::os_code;

namespace fs = std::filesystem;

// The file at `path`, read whole in one pass and checked.
std::expected<TextFile, IoFailure> read_whole(
    const OsString& path, os::FileSystem& file_system = os::system_file_system()) {
  auto file = file_system.open_for_reading(path);
  if (!file) return std::unexpected(std::move(file.error()));
  // The query must come before the file is moved into the check. Its result goes on without being
  // unwrapped, so a size that cannot be told is for the check to judge and does not end the read
  // here.
  const auto info = file->info();
  auto checked = check_text_file(std::move(*file), info, ReversalMode::Whole, false);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // The callers want the text itself, so the result must hold a TextFile; with any other
  // alternative in it, std::get would throw instead of returning a failure.
  return std::move(std::get<TextFile>(*checked));
}

// Gives each test a real directory of its own, for what has to be seen on the system's file system
// and not on the fake one.
class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps tests of this fixture apart when they run side by side. The seed adds
    // to that only when gtest shuffles, since it is 0 otherwise.
    dir_ = fs::temp_directory_path() /
           ("flip-text-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was killed never reached TearDown, and the same name comes up again in the next
    // run, so leftovers go first. Without this, a file expected to be missing could exist.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Runs after a failed ASSERT too, since that only returns from the test's body.
  void TearDown() override { fs::remove_all(dir_); }

  OsString path(const char* name) const { return OsString((dir_ / name).string()); }
  void put(const char* name, const std::string& bytes) const {
    // Binary mode keeps line ends and bytes such as 0xFF as given. The stream is a temporary, so
    // it is flushed and closed by the end of this statement and the file can be read right after
    // it.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A file that cannot be opened also comes back as an empty string, so a check against "" relies
  // on the write before it having reported success.
  std::string get(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_F(TextFileTest, ReadsWholeFile) {
  // The two-byte character after the 300000 single bytes makes 300002 bytes, so a lost or split
  // tail shows in the comparison.
  const std::string big(300000, 'x');
  put("big", big + "\u00e9");
  auto read = read_whole(path("big"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->text.view(), big + "\u00e9");
}

TEST_F(TextFileTest, ReadFailures) {
  put("bad", "ok\xFF");
  auto bad = read_whole(path("bad"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(message_form(bad.error()), "stream did not contain valid UTF-8");

  auto missing = read_whole(path("missing"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(failure_kind(missing.error()), IoFailureKind::NotFound);

  // The explicit length 3 keeps the NUL inside the name. Built from the literal alone, the string
  // would end at "a" and the result would be a missing file, not an invalid name.
  auto nul = read_whole(OsString(std::string("a\0b", 3)));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(failure_kind(nul.error()), IoFailureKind::InvalidInput);
}

// Reads arrive in pieces and are checked as they come: a group or a fault next to a place
// where a read may stop must be judged as in the whole file. A pipe's reads stop where the
// buffer is full, which grows in steps, and where a read asks for no more.
TEST(ReadWholeTest, ChecksUtf8AcrossReadPieces) {
  struct Case {
    const char* piece;
    bool valid;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC3\xA9\xC3\xA9", true},
      {"\xE4\xB8x", false},
      {"\x80", false},
      {"\xED\xA0\x80", false},
      {"\xF0\x9F\x98\x80\x80", false},
      {"\xC3", false},
  };
  constexpr std::size_t kKiB = 1024, kMiB = 1024 * kKiB;
  for (const std::size_t boundary : {64 * kKiB, kMiB, 2 * kMiB, 4 * kMiB}) {
    // Moves the piece across the boundary byte by byte. With 2 before 64 KiB, 65534 letters come
    // first, so a four-byte scalar has two bytes on each side. With 0 it starts on the boundary,
    // and with 4 it ends there, which puts the stray fifth byte of the longest piece first after
    // it.
    for (std::size_t before = 0; before <= 4; ++before) {
      for (const Case& c : cases) {
        // The letters after the piece make an incomplete group fail on the byte that follows it,
        // not on the end of the file.
        const std::string text = std::string(boundary - before, 'a') + c.piece + "bc";
        SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(std::string(c.piece))
                                        << " starting " << before << " bytes before " << boundary);
        FakeFile pipe;
        pipe.disk = false;
        pipe.reported_size = 0;
        // The whole text is one delivery, so the script itself makes no cut: the cuts come from
        // how much each read asks for.
        pipe.reads = {fake::delivers(text)};
        FakeFileSystem fs(pipe);
        const auto read = read_whole(OsString("in"), fs);
        ASSERT_EQ(read.has_value(), c.valid);
        if (c.valid) {
          EXPECT_EQ(read->text.view(), text);
        }
      }
    }
  }
}

TEST_F(TextFileTest, WriteCutsAnExistingFile) {
  // These are 25 bytes. If the file were not cut, writing "new" would leave "newuch longer old
  // content".
  put("out", "a much longer old content");
  EXPECT_FALSE(write_text_file(path("out"), "new").has_value());
  EXPECT_EQ(get("out"), "new");
  EXPECT_FALSE(write_text_file(path("out"), "").has_value());
  EXPECT_EQ(get("out"), "");
  EXPECT_FALSE(write_text_file(path("created"), "x").has_value());
  EXPECT_EQ(get("created"), "x");
}

// Writing creates a missing file but not the directories above it.
TEST_F(TextFileTest, WriteIntoMissingDirectoryFails) {
  auto failure = write_text_file(path("no/such/dir"), "x");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure_kind(*failure), IoFailureKind::NotFound);
}

// What a read or a write ended with: the text, or the failure as its code or kind.
std::string outcome(const std::optional<IoFailure>& failure) {
  if (!failure) return "ok";
  // A negative code means that the failure did not come from the system, as with invalid UTF-8;
  // only then is the kind's name used.
  if (os_code(*failure) >= 0) return "code " + std::to_string(os_code(*failure));
  return std::string(kind_name(failure_kind(*failure)));
}

constexpr std::int32_t kCode = 5;  // any system code: it must come back unchanged
// Four bytes are the longest UTF-8 sequence, which leaves three inner offsets to cut at.
const std::string kEmoji = "\xF0\x9F\x98\x80";

// The reads of one file, scripted: pieces, interruptions, failures and reported sizes that a
// pipe, a FIFO, a network file system or another writer produce.
TEST(ReadWholeTest, ScriptedReads) {
  // No size at all differs from a reported 0, and neither may keep the content from being read.
  constexpr auto kNoSize = std::nullopt;
  constexpr auto kHuge = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* name;
    std::optional<std::uint64_t> reported_size;
    std::vector<Call> reads;
    std::string expected;    // the text, or "code N" or a kind name for a failure
    std::size_t reads_left;  // scripted reads that must not have run
  };
  const std::string big(300000, 'x');
  // A reported size is only a hint: with 2 reported, all 300003 bytes still arrive. An incomplete
  // scalar is not yet invalid, so a system failure right after it wins. A size too big for memory
  // fails before the first read, which leaves that read in the script.
  std::vector<Case> cases = {
      {"one piece", 6, {delivers("ab" + kEmoji)}, "ab" + kEmoji, 0},
      {"interrupted reads are repeated",
       6,
       {interrupted(), delivers("ab"), interrupted(), delivers(kEmoji)},
       "ab" + kEmoji,
       0},
      {"a failure after a valid prefix", 6, {delivers("ab"), fails(kCode)}, "code 5", 0},
      {"a failure while a scalar is incomplete",
       6,
       {delivers("ab" + kEmoji.substr(0, 2)), fails(kCode)},
       "code 5",
       0},
      {"a byte that rules UTF-8 out stops the reading",
       kNoSize,
       {delivers("a\xFF"
                 "b"),
        fails(kCode), delivers("c")},
       "InvalidData",
       2},
      {"a byte that can lead no sequence stops the reading at once",
       kNoSize,
       {delivers("a\xF8"), delivers("b"), fails(kCode)},
       "InvalidData",
       2},
      {"a truncated scalar at the end",
       kNoSize,
       {delivers("ab" + kEmoji.substr(0, 3))},
       "InvalidData",
       0},
      {"a size too small", 2, {delivers("abc"), delivers(big)}, "abc" + big, 0},
      {"a size too large", 1000, {delivers("abc")}, "abc", 0},
      {"no size", kNoSize, {delivers(big), delivers(big)}, big + big, 0},
      {"a size no buffer can hold", kHuge, {delivers("abc")}, "OutOfMemory", 1},
      {"a size that memory cannot hold",
       std::uint64_t{1} << 60,
       {delivers("abc")},
       "OutOfMemory",
       1},
      {"an empty file", 0, {}, "", 0},
  };
  // A four-byte scalar cut at each inner offset, alone and beside others cut differently.
  for (std::size_t cut = 1; cut < 4; ++cut) {
    const std::string head = kEmoji.substr(0, cut), tail = kEmoji.substr(cut);
    cases.push_back(
        {"a scalar cut", 9, {delivers("a" + head), delivers(tail + "b")}, "a" + kEmoji + "b", 0});
    // The twelve bytes exceed the reported 9. With a cut at 2 they arrive as 6, 3 and 3, so one
    // scalar's end and the next one's start share a delivery.
    cases.push_back({"scalars cut around an interruption",
                     9,
                     {delivers(kEmoji + head), interrupted(), delivers(tail + kEmoji.substr(0, 1)),
                      delivers(kEmoji.substr(1))},
                     kEmoji + kEmoji + kEmoji,
                     0});
    // The letter stands where a continuation byte must follow, so the second delivery settles it
    // and the third stays unread.
    cases.push_back({"an invalid continuation after a cut",
                     9,
                     {delivers("a" + head), delivers("b" + tail), delivers("c")},
                     "InvalidData",
                     1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file;
    file.reported_size = c.reported_size;
    file.reads.assign(c.reads.begin(), c.reads.end());
    FakeFileSystem fs(file);
    auto read = read_whole(OsString("in"), fs);
    EXPECT_EQ(read ? std::string(read->text.view()) : outcome(std::move(read.error())), c.expected);
    // An exact count also catches a reader that goes on after the outcome is settled.
    EXPECT_EQ(file.reads.size(), c.reads_left);
    EXPECT_EQ(file.log.back(), "close");
  }
}

TEST(ReadWholeTest, NamesTheFileItRead) {
  FakeFile file;
  file.reported_size = 1;
  file.identity = {3, 9};
  file.reads = {delivers("a")};
  FakeFileSystem fs(file);
  auto read = read_whole(OsString("in"), fs);
  ASSERT_TRUE(read);
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(read->identity, (os::FileIdentity{3, 9}));

  FakeFile failing;
  failing.open_code = kCode;
  FakeFileSystem failing_fs(failing);
  auto failed = read_whole(OsString("in"), failing_fs);
  ASSERT_FALSE(failed);
  EXPECT_EQ(os_code(failed.error()), kCode);
}

// The writes of one output, scripted, over an existing file's old contents.
TEST(WriteTextFileTest, ScriptedWrites) {
  // Static because the local struct below uses it as a default member value, and a local class
  // cannot use an automatic variable of the function around it.
  static const std::string kOld = "old contents, longer than the result";
  const std::string kText = "new result";
  // Ten new bytes over the old ones give "new resultts, longer than the result", the mark of a
  // file that was not cut.
  const std::string kOverwritten = kText + kOld.substr(kText.size());
  struct Case {
    const char* name;
    std::vector<Call> writes;
    std::vector<Call> reserves;
    std::int32_t close_code;
    bool disk;
    std::string outcome;
    std::string contents;  // the file afterwards
    std::vector<std::string> log;
    std::string old = kOld;  // the file before
  };
  // The room, before and after the cut that leaves a killed run no old byte.
  const std::vector<std::string> kRoom = {"reserve 10", "end of file 0", "reserve 10"};
  const auto logged = [&](std::vector<std::string> calls) {
    calls.insert(calls.begin(), kRoom.begin(), kRoom.end());
    return calls;
  };
  const std::vector<std::string> kWhole = logged({"write 10", "close"});
  // The log shows calls that took effect: a failed or interrupted one leaves no entry, while a
  // write that accepts 0 bytes does. The partial writes 3, 1 and 6 add up to the ten bytes of the
  // text. A failed close is reported even though the contents are complete.
  const Case cases[] = {
      {"one write", {}, {}, 0, true, "ok", kText, kWhole},
      {"partial writes are continued",
       {accepts(3), interrupted(), accepts(1), accepts(6)},
       {},
       0,
       true,
       "ok",
       kText,
       logged({"write 3", "write 1", "write 6", "close"})},
      {"an interrupted reservation is repeated", {}, {interrupted()}, 0, true, "ok", kText, kWhole},
      {"a write that takes nothing",
       {accepts(4), accepts(0)},
       {},
       0,
       true,
       "WriteZero",
       "new ",
       logged({"write 4", "write 0", "close"})},
      {"a failure after a partial write",
       {accepts(3), fails(kCode)},
       {},
       0,
       true,
       "code 5",
       "new",
       logged({"write 3", "close"})},
      {"a failed close", {}, {}, kCode, true, "code 5", kText, kWhole},
      {"a failed reservation leaves the file untouched",
       {},
       {fails(kCode)},
       0,
       true,
       "code 5",
       kOld,
       {"close"}},
      {"a reservation that fails after the cut leaves it empty",
       {},
       {Call(), fails(kCode)},
       0,
       true,
       "code 5",
       "",
       {"reserve 10", "end of file 0", "close"}},
      {"an empty file is not cut",
       {},
       {},
       0,
       true,
       "ok",
       kText,
       {"reserve 10", "write 10", "close"},
       ""},
      {"a device or pipe is neither reserved nor cut",
       {},
       {},
       0,
       false,
       "ok",
       kOverwritten,
       {"write 10", "close"}},
      {"a failed close of a device",
       {},
       {},
       kCode,
       false,
       "code 5",
       kOverwritten,
       {"write 10", "close"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file;
    file.disk = c.disk;
    file.reported_size = c.old.size();
    file.contents = c.old;
    file.writes.assign(c.writes.begin(), c.writes.end());
    file.reserves.assign(c.reserves.begin(), c.reserves.end());
    file.close_code = c.close_code;
    FakeFileSystem fs(file);
    EXPECT_EQ(outcome(write_text_file(OsString("out"), kText, fs)), c.outcome);
    EXPECT_EQ(file.contents, c.contents);
    // Comparing the whole log fixes the order as well: room is reserved before the cut, so a full
    // disk is noticed while the old contents still exist.
    EXPECT_EQ(file.log, c.log);
  }
}

TEST(WriteTextFileTest, FailedOpenOrSizeQuery) {
  FakeFile unopened;
  unopened.open_code = kCode;
  FakeFileSystem unopened_fs(unopened);
  EXPECT_EQ(outcome(write_text_file(OsString("out"), "abc", unopened_fs)), "code 5");

  // Without knowing what the output is, nothing is written into it.
  FakeFile unknown;
  // The reported size stays unset, which makes the query fail; the expected code is that failure,
  // as no code is scripted for this file. The log then holds no reservation, cut or write.
  unknown.contents = "old";
  FakeFileSystem unknown_fs(unknown);
  EXPECT_EQ(outcome(write_text_file(OsString("out"), "abc", unknown_fs)), "code 5");
  EXPECT_EQ(unknown.contents, "old");
  EXPECT_EQ(unknown.log, (std::vector<std::string>{"close"}));
}

}  // namespace
}  // namespace flip
