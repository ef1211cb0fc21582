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
  // As long as the 8 bytes of the new text, so copying back replaces every byte and needs no cut
  // afterwards.
  original.contents = "old text";
  FakeFileSystem files(original, &made);
  auto copy = BesideCopy::create(files, kOriginal, 8);
  ASSERT_TRUE(copy);
  // These calls return a failure or nothing, so EXPECT_FALSE means that the step succeeded.
  EXPECT_FALSE(copy->write(std::string_view("txet")));
  EXPECT_FALSE(copy->write(std::string_view(" wen")));
  EXPECT_FALSE(copy->complete());
  EXPECT_EQ(copy->path().bytes(), complete());
  copy->keep_on_interrupt();
  auto target = files.open_for_writing(kOriginal);
  ASSERT_TRUE(target);
  // Smaller than the copy on purpose: 8 bytes travel as 3, 3 and 2, read at offsets 0, 3 and 6,
  // which shows in the log below.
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
  // Compares the whole log, so an extra, missing or reordered call fails the test as surely as a
  // wrong one.
  EXPECT_EQ(original.log, expected);
}

// A copy that fails on its way to complete is removed, and a signal no longer looks for it.
TEST(BesideCopyTest, AFailedCopyIsRemoved) {
  // The fakes hand the code through unchanged. It must not be 0, which means success to them, nor
  // -1, which os_code gives for failures without a system code.
  constexpr std::int32_t kCode = 28;
  enum Step { Create, Reserve, Write, Flush, Rename, DirectoryFlush };
  for (const Step step : {Create, Reserve, Write, Flush, Rename, DirectoryFlush}) {
    SCOPED_TRACE(step);
    FakeFile original, made;
    FakeFileSystem files(original, &made);
    if (step == Create) made.open_code = kCode;
    if (step == Reserve) made.reserves.push_back(fails(kCode));
    // The first raw write takes "ab" of "abcd"; the failure meets the write of the remaining "cd".
    if (step == Write) made.writes = {accepts(2), fails(kCode)};
    if (step == Flush) made.flush_code = kCode;
    if (step == Rename) files.rename_code = kCode;
    // This step fails after the rename, so the copy has to be removed under its complete name; the
    // fake's remove refuses any other path.
    if (step == DirectoryFlush) files.directory_flush_code = kCode;
    std::optional<IoFailure> failure;
    {
      // The copy lives only in this block: its destructor has removed the file before the checks
      // below run. The failure is declared outside so that it outlives the copy.
      auto copy = BesideCopy::create(files, kOriginal, 4);
      if (!copy) {
        failure = copy.error();
      } else if (!(failure = copy->write(std::string_view("abcd")))) {
        failure = copy->complete();
      }
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(os_code(*failure), kCode);
    EXPECT_FALSE(files.made_path());
    // A refused create makes no file, so there is no copy whose removal on a signal would have to
    // be called off.
    if (step != Create) {
      EXPECT_EQ(original.log.back(), "keep on interrupt");
    }
  }
}

// A copy whose copying back fails is kept, complete, under its complete name.
TEST(BesideCopyTest, AKeptCopyStaysWhole) {
  FakeFile original, made;
  original.contents = "old text";
  // The first write back puts "txe" over "old", the second fails, and the original is left as "txe
  // text" with 3 bytes counted as written.
  original.writes = {accepts(3), fails(5)};
  FakeFileSystem files(original, &made);
  {
    auto copy = BesideCopy::create(files, kOriginal, 8);
    ASSERT_TRUE(copy);
    ASSERT_FALSE(copy->write(std::string_view("txet wen")));
    ASSERT_FALSE(copy->complete());
    copy->keep_on_interrupt();
    auto target = files.open_for_writing(kOriginal);
    ASSERT_TRUE(target);
    char buffer[8];
    const auto copied = copy->copy_into(*target, buffer);
    ASSERT_TRUE(copied.failure);
    EXPECT_EQ(os_code(*copied.failure), 5);
    EXPECT_EQ(copied.written, 3u);
    // Without this call the destructor would remove the copy, the only whole text left;
    // keep_on_interrupt concerns signals alone.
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
  // Unfinished name 0 is taken, so the copy starts as number 1; complete names 0 and 1 are taken,
  // so it ends as number 2. The two searches are independent.
  for (const OsString& taken :
       {unfinished_copy_name(original, process, 0), complete_copy_name(original, process, 0),
        complete_copy_name(original, process, 1)}) {
    std::ofstream(taken.bytes(), std::ios::binary) << "earlier";
  }
  // The real file system, since the fake holds a single made file and cannot have several names
  // taken at once.
  auto& files = os::system_file_system();
  {
    auto copy = BesideCopy::create(files, original, 3);
    ASSERT_TRUE(copy) << message_form(copy.error());
    EXPECT_EQ(copy->path(), unfinished_copy_name(original, process, 1));
    EXPECT_FALSE(copy->write(std::string_view("abc")));
    EXPECT_FALSE(copy->complete());
    EXPECT_EQ(copy->path(), complete_copy_name(original, process, 2));
    // No keep() follows, so the end of the block removes the copy and only the three earlier files
    // remain.
    copy->keep_on_interrupt();
  }
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().string());
  // A directory is listed in no particular order; sorted, "reversal" comes before "unfinished", as
  // the expected list has it.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{complete_copy_name(original, process, 0).bytes(),
                                            complete_copy_name(original, process, 1).bytes(),
                                            unfinished_copy_name(original, process, 0).bytes()}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace flip
