// SPDX-License-Identifier: MIT
#include "term/styled_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/fake_console.h"

namespace flip {
namespace {

using os::StdStream;

struct SettleCase {
  const char* name;
  FakeConsole console;
  WriterMode chosen;
  WriterMode settled;
  Log log;
};

// The console-attribute writer needs the console's initial word; without it the stream gets the
// stripped text rather than nothing. The other modes never ask the console.
TEST(StyledWriterTest, ConsoleAttributesNeedTheInitialWord) {
  FakeConsole detached;
  detached.has_handle = false;
  FakeConsole underscored;
  underscored.attributes = 0x8017;
  SettleCase cases[] = {
      {"a console", FakeConsole(), WriterMode::ConsoleAttributes, WriterMode::ConsoleAttributes,
       kReadInitial},
      {"a console with bits beyond the colours", underscored, WriterMode::ConsoleAttributes,
       WriterMode::ConsoleAttributes, kReadInitial},
      {"a pipe that refuses console calls", FakeConsole::pipe(), WriterMode::ConsoleAttributes,
       WriterMode::Strip, kReadInitial},
      {"no handle", detached, WriterMode::ConsoleAttributes, WriterMode::Strip, {"handle"}},
      {"strip", FakeConsole::pipe(), WriterMode::Strip, WriterMode::Strip, {}},
      {"pass through", FakeConsole::pipe(), WriterMode::PassThrough, WriterMode::PassThrough, {}},
  };
  for (SettleCase& c : cases) {
    SCOPED_TRACE(c.name);
    InitialAttributes initial;
    const StyledWriter writer(StdStream::Error, c.chosen, c.console, initial);
    EXPECT_EQ(writer.mode(), c.settled);
    EXPECT_EQ(c.console.log, c.log);
  }
}

// The word read when the writer is opened is the one its runs are written on; it is not read
// again, and a later writer of the process keeps it too.
TEST(StyledWriterTest, WordReadAtOpeningServesTheRuns) {
  FakeConsole console;
  console.attributes = 0x8017;
  InitialAttributes initial;
  StyledWriter first(StdStream::Error, WriterMode::ConsoleAttributes, console, initial);
  console.attributes = 0x0007;
  EXPECT_EQ(first.write_text("\x1b[31mx\x1b[0m"), std::nullopt);
  StyledWriter second(StdStream::Error, WriterMode::ConsoleAttributes, console, initial);
  EXPECT_EQ(second.mode(), WriterMode::ConsoleAttributes);
  EXPECT_EQ(second.write_text("\x1b[32my\x1b[0m"), std::nullopt);
  EXPECT_EQ(console.log, kReadInitial + colored("set 8014", "x", "set 8017") +
                             colored("set 8012", "y", "set 8017"));
}

// A pipe's held failure turns every later writer of the stream to stripping as well, without
// asking the console again.
TEST(StyledWriterTest, HeldFailureStripsLaterWritersToo) {
  FakeConsole console = FakeConsole::pipe();
  InitialAttributes initial;
  for (int i = 0; i < 2; ++i) {
    const StyledWriter writer(StdStream::Output, WriterMode::ConsoleAttributes, console, initial);
    EXPECT_EQ(writer.mode(), WriterMode::Strip);
  }
  EXPECT_EQ(console.log, kReadInitial);
}

}  // namespace
}  // namespace flip
