// SPDX-License-Identifier: MIT
#include "term/styled_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "term/fake_console.h"

namespace flip {
namespace {

using os::StdStream;

struct SettleCase {
  const char* name;
  std::function<void(FakeConsole&)> script;
  WriterMode chosen;
  WriterMode settled;
  Log log;
};

// The console-attribute writer needs the console's initial word; without it the stream gets the
// stripped text rather than nothing. The other modes never ask the console.
TEST(StyledWriterTest, ConsoleAttributesNeedTheInitialWord) {
  const auto console = [](FakeConsole&) {};
  const auto pipe = [](FakeConsole& c) { c.become_pipe(); };
  const SettleCase cases[] = {
      {"a console", console, WriterMode::ConsoleAttributes, WriterMode::ConsoleAttributes,
       kReadInitial},
      {"a console with bits beyond the colours", [](FakeConsole& c) { c.attributes = 0x8017; },
       WriterMode::ConsoleAttributes, WriterMode::ConsoleAttributes, kReadInitial},
      {"a pipe that refuses console calls", pipe, WriterMode::ConsoleAttributes, WriterMode::Strip,
       kReadInitial},
      {"no handle",
       [](FakeConsole& c) { c.has_handle = false; },
       WriterMode::ConsoleAttributes,
       WriterMode::Strip,
       {"handle"}},
      {"strip", pipe, WriterMode::Strip, WriterMode::Strip, {}},
      {"pass through", pipe, WriterMode::PassThrough, WriterMode::PassThrough, {}},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole fake;
    c.script(fake);
    InitialAttributes initial;
    const StyledWriter writer(StdStream::Error, fake.out, c.chosen, fake, initial);
    EXPECT_EQ(writer.mode(), c.settled);
    EXPECT_EQ(fake.log, c.log);
  }
}

// The word read when the writer is opened is the one its runs are written on; it is not read
// again, and a later writer of the process keeps it too.
TEST(StyledWriterTest, WordReadAtOpeningServesTheRuns) {
  FakeConsole console;
  console.attributes = 0x8017;
  InitialAttributes initial;
  StyledWriter first(StdStream::Error, console.out, WriterMode::ConsoleAttributes, console,
                     initial);
  console.attributes = 0x0007;
  EXPECT_EQ(first.write_text("\x1b[31mx\x1b[0m"), std::nullopt);
  StyledWriter second(StdStream::Error, console.out, WriterMode::ConsoleAttributes, console,
                      initial);
  EXPECT_EQ(second.mode(), WriterMode::ConsoleAttributes);
  EXPECT_EQ(second.write_text("\x1b[32my\x1b[0m"), std::nullopt);
  EXPECT_EQ(console.log, kReadInitial + colored("set 8014", "x", "set 8017") +
                             colored("set 8012", "y", "set 8017"));
}

// A pipe's held failure turns every later writer of the stream to stripping as well, without
// asking the console again.
TEST(StyledWriterTest, HeldFailureStripsLaterWritersToo) {
  FakeConsole console;
  console.become_pipe();
  InitialAttributes initial;
  for (int i = 0; i < 2; ++i) {
    const StyledWriter writer(StdStream::Output, console.out, WriterMode::ConsoleAttributes,
                              console, initial);
    EXPECT_EQ(writer.mode(), WriterMode::Strip);
  }
  EXPECT_EQ(console.log, kReadInitial);
}

// The text goes to the stream's file whole, in the form of the mode, however the stream takes
// it; a stream that fails ends the write with its failure.
TEST(StyledWriterTest, WritesTheWholeTextInTheModesForm) {
  const char* text = "\x1b[1mUsage:\x1b[0m x\n";
  for (const WriterMode mode : {WriterMode::PassThrough, WriterMode::Strip}) {
    SCOPED_TRACE(static_cast<int>(mode));
    FakeConsole console;
    console.stream.writes = {fake::accepts(3), fake::interrupted()};
    InitialAttributes initial;
    StyledWriter writer(StdStream::Output, console.out, mode, console, initial);
    EXPECT_EQ(writer.write_text(text), std::nullopt);
    EXPECT_EQ(console.stream.contents, mode == WriterMode::Strip ? "Usage: x\n" : text);
    EXPECT_EQ(console.log.size(), 2u);
  }
  FakeConsole failing;
  failing.stream.writes = {fake::fails(232)};
  InitialAttributes initial;
  StyledWriter writer(StdStream::Output, failing.out, WriterMode::Strip, failing, initial);
  const std::optional<IoFailure> failure = writer.write_text(text);
  ASSERT_TRUE(failure);
  EXPECT_EQ(fake::os_code(*failure), 232);
}

}  // namespace
}  // namespace flip
