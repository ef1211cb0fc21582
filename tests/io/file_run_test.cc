// SPDX-License-Identifier: MIT
#include "io/file_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_file_system.h"

namespace flip {
namespace {

using fake::Call;
using fake::fails;
using fake::FakeFile;
using fake::FakeFileSystem;

constexpr std::int32_t kCode = 5;  // any system code: it must come back unchanged
const std::string kInput = "ab\ncd";
const std::string kOld = "old contents, longer than the result";

// A file on a disk that holds `contents`.
FakeFile disk_file(const std::string& contents, os::FileIdentity identity) {
  FakeFile file;
  file.contents = contents;
  file.reported_size = contents.size();
  file.identity = identity;
  return file;
}

class CollectingSink final : public ByteSink {
 public:
  bool put(std::span<const char> bytes) override {
    text.append(bytes.data(), bytes.size());
    return true;
  }
  std::string text;
};

bool logged(const FakeFile& file, const std::string& call) {
  return std::ranges::find(file.log, call) != file.log.end();
}

// Whether the interrupts are held now: held more often than released.
bool holding(const FakeFile& file) {
  return std::ranges::count(file.log, "hold interrupts") >
         std::ranges::count(file.log, "release interrupts");
}

// The fake's directory takes no copy beside a file, so a file that is its own output is
// rewritten from memory, once the interrupts held for the attempt are let go again.
const std::vector<std::string> kNoCopy = {"hold interrupts", "release interrupts"};

std::vector<std::string> after_no_copy(std::vector<std::string> calls) {
  calls.insert(calls.begin(), kNoCopy.begin(), kNoCopy.end());
  return calls;
}

// Only a file on a disk with a size is read twice; anything else, and the file that standard
// output writes into, is read whole in one pass.
TEST(FileRunTest, ChoosesTheTwoPassesForFilesOnADisk) {
  struct Case {
    const char* name;
    bool disk;
    std::uint64_t size;
    bool printed_to_it;
    bool two_passes;
  };
  const Case cases[] = {
      {"a file on a disk", true, 3, false, true},
      {"a pipe or a device", false, 0, false, false},
      {"a file that reports no size", true, 0, false, false},
      {"the file standard output writes into", true, 3, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file;
    file.disk = c.disk;
    file.reported_size = c.size;
    file.contents = "ab\n";
    file.reads = {fake::delivers("ab\n")};
    FakeFileSystem fs(file);
    CollectingSink sink;
    const std::optional<os::FileIdentity> printed_to =
        c.printed_to_it ? std::optional(file.identity) : std::nullopt;
    FileRun run(fs);
    auto input = run.check_to_print(OsString("in"), ReversalMode::Lines, printed_to);
    ASSERT_TRUE(input.has_value());
    EXPECT_FALSE(input->write_to(sink));
    EXPECT_EQ(sink.text, "ba");
    EXPECT_EQ(logged(file, "read 3"), !c.two_passes);
  }
}

// Standard output takes the result at its offsets, its room reserved first, only where it is a
// fresh file: a disk file that holds nothing, standing at its start, not opened for appending.
// Anything else takes it in order from where it stands, which keeps the bytes around it.
TEST(FileRunTest, PrintsIntoAFreshFileAtOffsetsAndIntoAnyOtherInOrder) {
  struct Case {
    const char* name;
    bool disk;
    std::string held;
    std::uint64_t at;  // where the stream stands
    bool appends;
    std::int32_t position_code;  // not 0: the position cannot be told
    std::deque<Call> reserves;
    bool placed;
    std::string after;
  };
  const Case cases[] = {
      {"a fresh file", true, "", 0, false, 0, {}, true, "dc\nba"},
      {"a pipe or a terminal", false, "", 0, false, 0, {}, false, "dc\nba"},
      {"an empty file opened for appending", true, "", 0, true, 0, {}, false, "dc\nba"},
      {"a file opened for appending after what it holds",
       true,
       "before\n",
       7,
       true,
       0,
       {},
       false,
       "before\ndc\nba"},
      {"a longer file, from its start", true, "0123456789", 0, false, 0, {}, false, "dc\nba56789"},
      {"the end of what a file holds", true, "ab", 2, false, 0, {}, false, "abdc\nba"},
      {"an empty file, past its start",
       true,
       "",
       2,
       false,
       0,
       {},
       false,
       std::string(2, '\0') + "dc\nba"},
      {"a file whose position cannot be told", true, "", 0, false, 29, {}, false, "dc\nba"},
      {"a fresh file without room", true, "", 0, false, 0, {fails(kCode)}, false, "dc\nba"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile input = disk_file(kInput, {7, 42});
    FakeFileSystem fs(input);
    fs.output.disk = c.disk;
    fs.output.size_follows_contents = true;
    fs.output.contents = c.held;
    fs.output.opened_at = c.at;
    fs.output.appends = c.appends;
    fs.output.position_code = c.position_code;
    fs.output.reserves = c.reserves;
    FileRun run(fs);
    auto checked = run.check_to_print(OsString("in"), ReversalMode::Whole, std::nullopt);
    ASSERT_TRUE(checked.has_value());
    auto failures = run.print_reversal(*checked);
    EXPECT_FALSE(failures.read);
    EXPECT_FALSE(failures.write);
    EXPECT_EQ(logged(fs.output, "reserve 5"), c.placed);
    EXPECT_EQ(fs.output.contents, c.after);
  }
}

// What the output is to the input, and what becomes of both: another file is cut once its room
// is there and then receives the result; the input itself is overwritten in place with the
// interrupts held; one name that now leads to another file than the one checked fails before
// anything is written.
TEST(FileRunTest, DecidesOnceWhetherTheOutputIsTheInput) {
  const os::FileIdentity kIn{7, 42}, kOther{7, 43};
  struct Case {
    const char* name;
    std::optional<os::FileIdentity> output;  // nothing: the one file is both
    bool output_on_disk;
    const char* output_name;
    std::string outcome;
    std::vector<std::string> output_log;
    bool output_missing = false;  // at the second open of the name, which then leads nowhere
  };
  const Case cases[] = {
      {"another file",
       kOther,
       true,
       "out",
       "ok",
       {"reserve 5", "end of file 0", "reserve 5", "write 5", "close"}},
      {"the input under its own name", std::nullopt, true, "in", "ok",
       after_no_copy({"hold interrupts", "reserve 5", "write 5", "end of file 5", "flush", "close",
                      "close"})},
      {"the input under another name", kIn, true, "link", "ok",
       after_no_copy(
           {"hold interrupts", "reserve 5", "write 5", "end of file 5", "flush", "close"})},
      {"a device that is the input receives the bytes",
       kIn,
       false,
       "in",
       "ok",
       {"write 5", "close"}},
      {"the input's name, re-pointed to another file",
       kOther,
       true,
       "in",
       "file changed while it was read",
       {"close"}},
      {"the input's name, re-pointed to a device",
       kOther,
       false,
       "in",
       "file changed while it was read",
       {"close"}},
      {"the input's name, leading nowhere now",
       kOther,
       true,
       "in",
       "file changed while it was read",
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile input = disk_file(kInput, kIn);
    // The input under another name holds what the input holds: it is the same file.
    const bool same_file = c.output == kIn && c.output_on_disk;
    FakeFile other = disk_file(same_file ? kInput : kOld, c.output.value_or(kIn));
    other.disk = c.output_on_disk;
    other.missing = c.output_missing;
    FakeFile& output = c.output ? other : input;
    const std::string old = output.contents;
    std::optional<FakeFileSystem> fs;
    if (c.output) {
      fs.emplace(input, other);
    } else {
      fs.emplace(input);
    }
    std::vector<std::string> log_before;
    {
      FileRun run(*fs);
      auto failure =
          run.write_reversal(OsString("in"), ReversalMode::Whole, OsString(c.output_name));
      EXPECT_EQ(failure ? message_form(*failure) : "ok", c.outcome);
      // What was written to the output; the reads of the input file are of no concern here.
      std::ranges::copy_if(output.log, std::back_inserter(log_before), [](const std::string& call) {
        return !call.starts_with("read") && !call.starts_with("map");
      });
      // Held interrupts wait until the run is over, and its report written.
      EXPECT_EQ(holding(output), logged(output, "hold interrupts"));
    }
    EXPECT_EQ(log_before, c.output_log);
    EXPECT_EQ(logged(output, "release interrupts"), logged(output, "hold interrupts"));
    // A device receives the bytes over what it held, since it is neither reserved nor cut.
    const std::string written = c.output_on_disk ? "dc\nba" : "dc\nba" + old.substr(5);
    EXPECT_EQ(output.contents, c.outcome == "ok" ? written : old);
    if (&output != &input) {
      EXPECT_EQ(input.contents, kInput);
    }
  }
}

// A failure while the input file is rewritten in place: the file is not cut, and the held
// interrupts are released only when the run goes, after the caller has reported it.
TEST(FileRunTest, AFailedRewriteKeepsTheLengthAndTheInterruptsHeld) {
  struct Case {
    const char* name;
    std::deque<Call> writes;
    std::deque<Call> reserves;
    std::string contents;
    std::string failure;
  };
  const std::string kLonger = "abcdefgh";  // reversed: "hgfedcba"
  // Without a reservation the rewrite from memory is not even tried: the failure to make the
  // copy stands.
  const Case cases[] = {
      {"a failed reservation", {}, {fails(kCode)}, kLonger, "permission denied"},
      {"a failure after a partial write",
       {fake::accepts(3), fails(kCode)},
       {},
       "hgfdefgh",
       message_form(IoFailure::from_os_code(kCode))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeFile file = disk_file(kLonger, {7, 42});
    file.writes = c.writes;
    file.reserves = c.reserves;
    FakeFileSystem fs(file);
    {
      FileRun run(fs);
      auto failure = run.write_reversal(OsString("in"), ReversalMode::Whole, OsString("in"));
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(message_form(*failure), c.failure);
      EXPECT_TRUE(holding(file));
    }
    EXPECT_EQ(file.log.back(), "release interrupts");
    EXPECT_EQ(file.contents, c.contents);
  }
}

}  // namespace
}  // namespace flip
