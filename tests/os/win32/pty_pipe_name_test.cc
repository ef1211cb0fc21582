// SPDX-License-Identifier: MIT
#include "os/win32/pty_pipe_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flip::os {
namespace {

struct Case {
  std::u16string name;
  bool terminal;
};

TEST(PtyPipeNameTest, MsysAndCygwinPtyPipes) {
  const Case cases[] = {
      {u"\\msys-1888ae32e00d56aa-pty0-to-master", true},
      {u"\\cygwin-e022582115c10879-pty3-from-master", true},
      {u"\\Device\\NamedPipe\\msys-dd50a72ab4668b33-pty1-to-master", true},
      {u"msys--pty", true},                          // no backslash at all
      {u"\\msys-1888ae32e00d56aa-pipe-0x1", false},  // a plain MSYS pipe
      {u"\\cygwin-pty0", true},                      // the prefix's own hyphen may begin "-pty"
      {u"\\cygwin-1234-pipe", false},
      {u"\\MSYS-1888-pty0-to-master", false},  // case matters
      {u"\\x-msys-1-pty0", false},             // the prefix starts the last part
      {u"\\msys-1-pty0\\other", false},        // only the last part counts
      {u"\\Device\\NamedPipe\\mojo.1234", false},
      {u"", false},
      {std::u16string(u"\\msys-") + char16_t{0xD800} + u"-pty0", true},  // unpaired surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "name of " << c.name.size() << " units, expected " << c.terminal);
    const auto bytes = static_cast<std::uint32_t>(c.name.size() * 2);
    EXPECT_EQ(is_terminal_pipe_name(bytes, c.name), c.terminal);
  }
}

TEST(PtyPipeNameTest, LengthLimit) {
  // A name of 260 units (520 bytes) fills the buffer and still counts; a reported length of
  // 522 bytes or more does not, whatever the buffer holds.
  std::u16string name = u"\\msys-1-pty0-to-master";
  name.resize(kPipeNameUnits, u'x');
  EXPECT_TRUE(is_terminal_pipe_name(520, name));
  EXPECT_TRUE(is_terminal_pipe_name(521, name));
  EXPECT_FALSE(is_terminal_pipe_name(522, name));
  EXPECT_FALSE(is_terminal_pipe_name(4000, name));
  // The reported length, not the buffer, ends the name.
  EXPECT_FALSE(is_terminal_pipe_name(2 * 8, name));  // "\msys-1-"
  EXPECT_TRUE(is_terminal_pipe_name(2 * 12, name));  // "\msys-1-pty0"
}

}  // namespace
}  // namespace flip::os
