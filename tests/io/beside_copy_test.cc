// SPDX-License-Identifier: MIT
#include "io/beside_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fake_file_system.h"
#include "os/os.h"

namespace flip {
namespace {

using fake::accepts;
using fake::fails;
using fake::FakeFile;
using fake::FakeFileSystem;
using fake::os_code;

// Only a name in the tests on the fake: there every path opens the one scripted file, whatever the
// name says, so no such file has to exist. The last test uses a real path of its own.
const OsString kOriginal("dir/notes.txt");

// The names that a first attempt in this very process gets. They are worked out at run time
// because the process id is part of them.
std::string unfinished() {
  return unfinished_copy_name(kOriginal, os::process_id(), 0).bytes();
}
std::string complete() {
  return complete_copy_name(kOriginal, os::process_id(), 0).bytes();
}

// A result made of `pieces`: handed on in order, or, to a sink that takes offsets when
// `at_offsets`, last piece first at their offsets, as threads may finish them, the first
// `complete` of them said to be complete. A read of it fails with `read_code` at the end.
struct Pieces final : ResultSource {
  std::vector<std::string> pieces;
  bool at_offsets = false;
  std::size_t complete = 0;
  std::int32_t read_code = 0;

  std::uint64_t length() const override {
    std::uint64_t n = 0;
    for (const std::string& piece : pieces) n += piece.size();
    return n;
  }
  std::optional<IoFailure> write_to(ByteSink& sink) override {
    if (at_offsets && sink.takes_offsets()) {
      std::vector<std::uint64_t> offsets{0};
      for (const std::string& piece : pieces) offsets.push_back(offsets.back() + piece.size());
      for (std::size_t i = pieces.size(); i-- > 0;) (void)sink.put_at(offsets[i], pieces[i]);
      sink.complete_to(offsets[complete]);
    } else {
      for (const std::string& piece : pieces)
        if (!sink.put(piece)) break;
    }
    if (read_code != 0) return IoFailure::from_os_code(read_code);
    return std::nullopt;
  }
};

Pieces pieces(std::vector<std::string> texts) {
  Pieces result;
  result.pieces = std::move(texts);
  result.complete = result.pieces.size();
  return result;
}

TEST(BesideCopyTest, NamesSayWhatTheCopyIsAndWhoseItIs) {
  EXPECT_EQ(unfinished_copy_name(kOriginal, 42, 0).bytes(),
            "dir/notes.txt.flip-text-unfinished-42");
  EXPECT_EQ(complete_copy_name(kOriginal, 42, 0).bytes(), "dir/notes.txt.flip-text-reversal-42");
  // The number counts from 0 but shows only from the second name on, as number plus one: 0 gives
  // no suffix, 2 gives "-3".
  EXPECT_EQ(complete_copy_name(kOriginal, 42, 2).bytes(), "dir/notes.txt.flip-text-reversal-42-3");
}

// The whole life of a copy, in the order that keeps the original's text safe: made under
// held signals and removed by one from then on; durable before it is renamed complete and the
// name durable before the original is written; the removal durable at the end.
TEST(BesideCopyTest, MakesTheCopyDurableBeforeTheOriginalIsWritten) {
  FakeFile original, made;
  original.contents = "old text";
  FakeFileSystem files(original, &made);
  auto copy = BesideCopy::create(files, kOriginal, 8);
  ASSERT_TRUE(copy);
  Pieces result = pieces({"txet", " wen"});
  const auto filled = copy->fill(result);
  EXPECT_FALSE(filled.write_failure);
  EXPECT_FALSE(filled.read_failure);
  EXPECT_FALSE(copy->complete());
  EXPECT_EQ(copy->path().bytes(), complete());
  copy->keep_on_interrupt();
  auto target = files.open_for_writing(kOriginal);
  ASSERT_TRUE(target);
  char buffer[3];
  const auto copied = copy->copy_into(*target, buffer);
  EXPECT_FALSE(copied.failure);
  EXPECT_EQ(copied.written, 8u);
  EXPECT_EQ(original.contents, "txet wen");
  EXPECT_FALSE(copy->remove());
  EXPECT_FALSE(files.made_path());
  const std::vector<std::string> expected = {
      "hold interrupts",
      "create " + unfinished(),
      "remove on interrupt " + unfinished(),
      "release interrupts",
      "new: reserve 8",
      "new: write 4",
      "new: write 4",
      "new: flush",
      "hold interrupts",
      "rename " + unfinished() + " " + complete(),
      "remove on interrupt " + complete(),
      "release interrupts",
      "flush directory of " + complete(),
      "keep on interrupt",
      "new: read at 0 3",
      "write 3",
      "new: read at 3 3",
      "write 3",
      "new: read at 6 2",
      "write 2",
      "new: close",
      "remove " + complete(),
      "flush directory of " + complete(),
  };
  EXPECT_EQ(original.log, expected);
}

// A copy that fails on its way to complete is removed, and a signal no longer looks for it.
TEST(BesideCopyTest, AFailedCopyIsRemoved) {
  constexpr std::int32_t kCode = 28;
  enum Step { Create, Reserve, Write, Flush, Rename, DirectoryFlush };
  for (const Step step : {Create, Reserve, Write, Flush, Rename, DirectoryFlush}) {
    SCOPED_TRACE(step);
    FakeFile original, made;
    FakeFileSystem files(original, &made);
    if (step == Create) made.open_code = kCode;
    if (step == Reserve) made.reserves.push_back(fails(kCode));
    if (step == Write) made.writes = {accepts(2), fails(kCode)};
    if (step == Flush) made.flush_code = kCode;
    if (step == Rename) files.rename_code = kCode;
    if (step == DirectoryFlush) files.directory_flush_code = kCode;
    std::optional<IoFailure> failure;
    {
      auto copy = BesideCopy::create(files, kOriginal, 4);
      if (!copy) {
        failure = copy.error();
      } else {
        Pieces result = pieces({"abcd"});
        failure = copy->fill(result).write_failure;
        if (!failure) failure = copy->complete();
      }
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(os_code(*failure), kCode);
    EXPECT_FALSE(files.made_path());
    if (step != Create) {
      EXPECT_EQ(original.log.back(), "keep on interrupt");
    }
  }
}

// A result made by several threads lands at its offsets; the copy then holds, and copies back,
// only the part said to be complete, whatever was placed after it. A failed read is the read's,
// not the copy's.
TEST(BesideCopyTest, HoldsThePartOfTheResultThatIsComplete) {
  struct Case {
    std::size_t complete;
    std::int32_t read_code;
    std::string held;
  };
  for (const Case& c : {Case{3, 0, "txet wen"}, Case{2, 0, "txet "}, Case{0, 7, ""}}) {
    SCOPED_TRACE(c.complete);
    FakeFile original, made;
    made.size_follows_contents = true;  // a new disk file, which the result fills from its start
    FakeFileSystem files(original, &made);
    auto copy = BesideCopy::create(files, kOriginal, 8);
    ASSERT_TRUE(copy);
    Pieces result = pieces({"txet", " ", "wen"});
    result.at_offsets = true;
    result.complete = c.complete;
    result.read_code = c.read_code;
    const auto filled = copy->fill(result);
    EXPECT_FALSE(filled.write_failure);
    EXPECT_EQ(filled.read_failure ? os_code(*filled.read_failure) : 0, c.read_code);
    EXPECT_EQ(made.contents, c.held);
    EXPECT_EQ(copy->size(), c.held.size());
  }
}

// A copy whose copying back fails is kept, complete, under its complete name.
TEST(BesideCopyTest, AKeptCopyStaysWhole) {
  FakeFile original, made;
  original.contents = "old text";
  original.writes = {accepts(3), fails(5)};
  FakeFileSystem files(original, &made);
  {
    auto copy = BesideCopy::create(files, kOriginal, 8);
    ASSERT_TRUE(copy);
    Pieces result = pieces({"txet wen"});
    ASSERT_FALSE(copy->fill(result).write_failure);
    ASSERT_FALSE(copy->complete());
    copy->keep_on_interrupt();
    auto target = files.open_for_writing(kOriginal);
    ASSERT_TRUE(target);
    char buffer[8];
    const auto copied = copy->copy_into(*target, buffer);
    ASSERT_TRUE(copied.failure);
    EXPECT_EQ(os_code(*copied.failure), 5);
    EXPECT_EQ(copied.written, 3u);
    copy->keep();
  }
  EXPECT_EQ(files.made_path(), complete());
  EXPECT_EQ(made.contents, "txet wen");
  EXPECT_EQ(original.contents, "txe text");
}

// Names that copies of earlier runs left behind are never taken over: the next free one is
// used, for the unfinished copy and for the complete one alike.
TEST(BesideCopyTest, TakesTheNextNameWhereOneIsTaken) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("flip-beside-test-" + std::to_string(os::process_id()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const OsString original((dir / "notes.txt").string());
  const std::uint64_t process = os::process_id();
  for (const OsString& taken :
       {unfinished_copy_name(original, process, 0), complete_copy_name(original, process, 0),
        complete_copy_name(original, process, 1)}) {
    std::ofstream(taken.bytes(), std::ios::binary) << "earlier";
  }
  auto& files = os::system_file_system();
  {
    auto copy = BesideCopy::create(files, original, 3);
    ASSERT_TRUE(copy) << message_form(copy.error());
    EXPECT_EQ(copy->path(), unfinished_copy_name(original, process, 1));
    Pieces result = pieces({"abc"});
    EXPECT_FALSE(copy->fill(result).write_failure);
    EXPECT_FALSE(copy->complete());
    EXPECT_EQ(copy->path(), complete_copy_name(original, process, 2));
    copy->keep_on_interrupt();
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{complete_copy_name(original, process, 0).bytes(),
                                            complete_copy_name(original, process, 1).bytes(),
                                            unfinished_copy_name(original, process, 0).bytes()}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace flip
