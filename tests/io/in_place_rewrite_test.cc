// SPDX-License-Identifier: MIT
#include "io/in_place_rewrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_file_system.h"
#include "io/beside_copy.h"
#include "io/file_reversal.h"
#include "os/os.h"

namespace flip {
namespace {

using fake::accepts;
using fake::fails;
using fake::FakeFile;
using fake::FakeFileSystem;
using fake::os_code;

const OsString kPath("notes.txt");
const std::string kOld = "ab\ncd\n";
constexpr std::int32_t kCode = 28;

// The second pass over a checked file, as a result.
class SecondPass final : public ResultSource {
 public:
  explicit SecondPass(FileReversal reversal) : reversal_(std::move(reversal)) {}
  std::uint64_t length() const override { return reversal_.length(); }
  std::optional<IoFailure> write_to(ByteSink& sink) override { return reversal_.write_to(sink); }

 private:
  FileReversal reversal_;
};

// One rewrite of `original` (holding kOld) through the fake file system.
struct Rewrite {
  FakeFile original, made;
  FakeFileSystem files{original, &made};
  InterruptHold hold{files};
  bool fallback_possible = false;  // no copy can be made, but the file is reserved for memory
  os::FileTime checked_modified{1, 0};

  std::optional<RewriteFailure> go(ReversalMode mode) {
    original.contents = kOld;
    original.reported_size = kOld.size();
    original.space_promised = fallback_possible;
    auto input = files.open_for_reading(kPath);
    auto checked = input->info();
    checked->modified = checked_modified;
    auto reversal =
        FileReversal::check(std::move(*input), checked->identity, checked->size, mode, 8);
    EXPECT_TRUE(reversal);
    SecondPass result(std::move(*reversal));
    auto output = files.open_for_writing(kPath);
    return rewrite_in_place(result, *output, *checked, kPath, files, hold);
  }
  // The index of the first log entry that starts with `prefix`, or the log's size.
  std::size_t first(const std::string& prefix) const {
    const auto& log = original.log;
    return std::find_if(log.begin(), log.end(),
                        [&](const std::string& e) { return e.starts_with(prefix); }) -
           log.begin();
  }
  std::size_t last(const std::string& prefix) const {
    const auto& log = original.log;
    for (std::size_t i = log.size(); i > 0; --i) {
      if (log[i - 1].starts_with(prefix)) return i - 1;
    }
    return log.size();
  }
};

std::string complete_copy() {
  return complete_copy_name(kPath, os::process_id(), 0).bytes();
}

// The file takes its reversal only once the whole of it is durable beside it under its
// complete name, with the signals held; then the file is flushed and the copy removed.
TEST(InPlaceRewriteTest, WritesTheFileOnlyFromADurableCompleteCopy) {
  for (const auto& [mode, reversal] :
       {std::pair{ReversalMode::Whole, "\ndc\nba"}, std::pair{ReversalMode::Lines, "ba\ndc"}}) {
    Rewrite run;
    EXPECT_FALSE(run.go(mode));
    EXPECT_EQ(run.original.contents, reversal);
    EXPECT_EQ(run.made.contents, reversal);
    EXPECT_FALSE(run.files.made_path());
    const std::size_t first_write = run.first("write");
    EXPECT_LT(run.last("new: write"), run.first("new: flush"));
    EXPECT_LT(run.first("new: flush"), run.first("rename"));
    EXPECT_LT(run.first("rename"), run.first("flush directory"));
    EXPECT_LT(run.first("flush directory"), run.last("hold interrupts"));
    EXPECT_LT(run.last("hold interrupts"), run.last("keep on interrupt"));
    EXPECT_LT(run.last("keep on interrupt"), first_write);
    EXPECT_LT(first_write,
              run.first("end of file " + std::to_string(std::string(reversal).size())));
    const auto& log = run.original.log;
    const std::size_t flush = std::find(log.begin(), log.end(), "flush") - log.begin();
    EXPECT_LT(run.first("end of file"), flush);
    EXPECT_LT(flush, run.first("remove " + complete_copy()));
    EXPECT_EQ(run.last("release interrupts"), run.first("rename") + 2);  // not after the hold
  }
}

// A copy that cannot be made is removed and the file stays untouched, unless the file is small
// and its space reserved: then it is rewritten from memory. A failed read is never the copy's
// fault.
TEST(InPlaceRewriteTest, AFailedCopyLeavesTheFileOrFallsBackToMemory) {
  enum Failing { Create, Write, Flush, Rename, Read };
  for (const Failing failing : {Create, Write, Flush, Rename, Read}) {
    for (const bool fallback : {false, true}) {
      SCOPED_TRACE(testing::Message() << failing << (fallback ? " with fallback" : ""));
      Rewrite run;
      run.fallback_possible = fallback;
      if (failing == Create) run.made.open_code = kCode;
      if (failing == Write) run.made.writes = {accepts(2), fails(kCode)};
      if (failing == Flush) run.made.flush_code = kCode;
      if (failing == Rename) run.files.rename_code = kCode;
      if (failing == Read) run.original.positioned_reads = {{}, {}, fails(kCode)};
      auto failure = run.go(ReversalMode::Whole);
      EXPECT_FALSE(run.files.made_path());
      if (fallback && failing != Read) {
        EXPECT_FALSE(failure);
        EXPECT_EQ(run.original.contents, "\ndc\nba");
        continue;
      }
      ASSERT_TRUE(failure);
      EXPECT_EQ(os_code(failure->failure), kCode);
      EXPECT_FALSE(failure->kept_copy);
      EXPECT_EQ(run.original.contents, kOld);
      EXPECT_EQ(run.first("write"), run.original.log.size());
    }
  }
}

// A file whose times differ from what the check saw was changed by someone else meanwhile.
TEST(InPlaceRewriteTest, AFileChangedMeanwhileIsLeftAsItIs) {
  Rewrite run;
  run.checked_modified = {2, 0};
  auto failure = run.go(ReversalMode::Lines);
  ASSERT_TRUE(failure);
  EXPECT_EQ(message_form(failure->failure), "file changed while it was read");
  EXPECT_FALSE(failure->kept_copy);
  EXPECT_EQ(run.original.contents, kOld);
  EXPECT_FALSE(run.files.made_path());
}

// A file that fails to take even its first byte, or the reservation for its holes, is as it
// was: the copy goes.
TEST(InPlaceRewriteTest, AFileThatTookNothingNeedsNoCopy) {
  for (const bool at_reservation : {false, true}) {
    Rewrite run;
    if (at_reservation) {
      run.original.reserves = {fails(kCode)};
    } else {
      run.original.writes = {fails(kCode)};
    }
    auto failure = run.go(ReversalMode::Whole);
    ASSERT_TRUE(failure);
    EXPECT_EQ(os_code(failure->failure), kCode);
    EXPECT_FALSE(failure->kept_copy);
    EXPECT_FALSE(run.files.made_path());
    EXPECT_EQ(run.original.contents, kOld);
  }
}

// A failure while the file is overwritten keeps the copy, which holds the whole reversal, and
// never cuts the file.
TEST(InPlaceRewriteTest, AFailedCopyBackKeepsTheCopyAndNeverCutsTheFile) {
  Rewrite run;
  run.original.writes = {accepts(3), fails(kCode)};
  auto failure = run.go(ReversalMode::Lines);
  ASSERT_TRUE(failure);
  EXPECT_EQ(os_code(failure->failure), kCode);
  ASSERT_TRUE(failure->kept_copy);
  EXPECT_EQ(failure->kept_copy->bytes(), complete_copy());
  EXPECT_EQ(run.files.made_path(), complete_copy());
  EXPECT_EQ(run.made.contents, "ba\ndc");
  EXPECT_EQ(run.original.contents, "ba\ncd\n");
  EXPECT_EQ(run.first("end of file"), run.original.log.size());
}

}  // namespace
}  // namespace flip
