// SPDX-License-Identifier: MIT
// Writing all of a list of pieces through a File, against scripted standard streams: the loop
// that goes on after short writes, interruptions, and writes that take nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_file_system.h"
#include "os/file_system.h"
#include "os/std_stream_file.h"

namespace flip::os {
namespace {

using fake::accepts;
using fake::Call;
using fake::fails;
using fake::interrupted;

struct WriteCase {
  const char* name;
  std::vector<std::string_view> pieces;
  std::vector<Call> script;
  std::vector<std::string> log;
  std::string written;  // what the stream holds afterwards
  const char* failure;  // structured form, or nullptr for none
};

TEST(FileWriteAllTest, WritesEveryPieceOrSaysWhyNot) {
  const std::string twenty(20, 'x');
  std::vector<std::string_view> many;
  for (const char& c : twenty) many.emplace_back(&c, 1);
  const WriteCase cases[] = {
      {"pieces go out together in one write",
       {"Error: ", "gone", "\n"},
       {},
       {"write 12"},
       "Error: gone\n",
       nullptr},
      {"short writes go on across the pieces' boundaries",
       {"abcde", "fg", "hij"},
       {accepts(3), accepts(3)},
       {"write 3", "write 3", "write 4"},
       "abcdefghij",
       nullptr},
      {"a short write that ends a piece exactly",
       {"ab", "cd"},
       {accepts(2)},
       {"write 2", "write 2"},
       "abcd",
       nullptr},
      {"interruptions are repeated",
       {"abc", "def"},
       {interrupted(), accepts(4), interrupted(), interrupted()},
       {"write 4", "write 2"},
       "abcdef",
       nullptr},
      {"a write that takes nothing fails after the bytes before it",
       {"abc", "def"},
       {accepts(2), accepts(0)},
       {"write 2", "write 0"},
       "ab",
       "Error { kind: WriteZero, message: \"failed to write whole buffer\" }"},
      {"a failure ends the writing",
       {"abcdef"},
       {accepts(4), fails(5)},
       {"write 4"},
       "abcd",
       "Os { code: 5"},
      {"empty pieces are not handed to the system",
       {"", "a", "", "b", ""},
       {},
       {"write 2"},
       "ab",
       nullptr},
      {"nothing to write: no call", {"", ""}, {}, {}, "", nullptr},
      {"more pieces than one call takes", many, {}, {"write 16", "write 4"}, twenty, nullptr},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeFile unused;
    fake::FakeFileSystem files(unused);
    files.error.writes.assign(c.script.begin(), c.script.end());
    const WriteOutcome outcome = files.std_stream(StdStream::Error).write_all(c.pieces);
    EXPECT_EQ(files.error.log, c.log);
    EXPECT_EQ(files.error.contents, c.written);
    EXPECT_EQ(outcome.written, c.written.size());
    if (c.failure == nullptr) {
      EXPECT_FALSE(outcome.failure);
    } else {
      ASSERT_TRUE(outcome.failure);
      EXPECT_TRUE(structured_form(*outcome.failure).starts_with(c.failure))
          << structured_form(*outcome.failure);
    }
  }
}

// A positioned write goes on from where a short one stopped, and fails as a write of pieces
// does.
TEST(FileWriteAllTest, PositionedWritesGoOnAtTheirOffset) {
  fake::FakeFile file;
  file.contents = "..........";
  file.writes = {accepts(2), interrupted(), accepts(1)};
  File opened = fake::scripted(file);
  const WriteOutcome outcome = opened.write_all_at(3, std::string_view("abcde"));
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(outcome.written, 5u);
  EXPECT_EQ(file.contents, "...abcde..");
  EXPECT_EQ(file.log, (std::vector<std::string>{"write at 3 2", "write at 5 1", "write at 6 2"}));

  file.writes = {accepts(1), accepts(0)};
  const WriteOutcome stopped = opened.write_all_at(0, std::string_view("xyz"));
  EXPECT_EQ(stopped.written, 1u);
  ASSERT_TRUE(stopped.failure);
  EXPECT_EQ(failure_kind(*stopped.failure), IoFailureKind::WriteZero);
  EXPECT_EQ(file.contents, "x..abcde..");
}

// The code that the scripted system gives only for a stream the process does not have.
constexpr std::int32_t kNoSuchStream = 9;

bool lacks_stream(StdStream, const IoFailure& failure) {
  return fake::os_code(failure) == kNoSuchStream;
}

struct StreamCase {
  const char* name;
  bool absent;  // the system said so when asked for the stream
  std::vector<Call> script;
  std::vector<std::string> log;
  std::string written;
  std::int32_t failure;  // the code of the first write's failure, 0 for none
};

// A standard stream writes to the system until a write fails as only a missing stream fails;
// from that write on everything is swallowed, and the writes succeed. Any other failure is
// the stream's own.
TEST(StdStreamFileTest, SwallowsOnceTheStreamTurnsOutMissing) {
  const StreamCase cases[] = {
      {"a stream the process has", false, {}, {"write 3", "write 3"}, "abcdef", 0},
      {"missing from the start: the system is never asked", true, {}, {}, "", 0},
      {"missing, as the first write says", false, {fails(kNoSuchStream)}, {}, "", 0},
      {"missing after a short write",
       false,
       {accepts(2), fails(kNoSuchStream)},
       {"write 2"},
       "ab",
       0},
      {"another failure is the stream's", false, {fails(5)}, {"write 3"}, "def", 5},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeFile system;
    fake::detail::ScriptedFile raw(system);
    system.writes.assign(c.script.begin(), c.script.end());
    StdStreamFile stream(StdStream::Error, raw, lacks_stream, c.absent);
    File file = File::lasting(stream);
    const WriteOutcome first = file.write_all(std::string_view("abc"));
    const WriteOutcome second = file.write_all(std::string_view("def"));
    EXPECT_EQ(system.log, c.log);
    EXPECT_EQ(system.contents, c.written);
    EXPECT_EQ(first.failure ? fake::os_code(*first.failure) : 0, c.failure);
    EXPECT_EQ(first.written, c.failure == 0 ? 3u : 0u);
    EXPECT_FALSE(second.failure);
    EXPECT_FALSE(file.close());
  }
}

}  // namespace
}  // namespace flip::os
