// SPDX-License-Identifier: MIT
#include "term/color_policy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace flip {
namespace {

using os::StdStream;
using os::TerminalKind;

class FakeEnvironment final : public ColorEnvironment {
 public:
  std::map<std::string, std::string> variables;
  TerminalKind output_kind = TerminalKind::None;
  TerminalKind error_kind = TerminalKind::None;
  bool escape_processing = true;

  std::optional<std::string> variable(const char* name) const override {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  TerminalKind terminal_kind(StdStream stream) const override {
    return stream == StdStream::Output ? output_kind : error_kind;
  }
  std::optional<IoFailure> enable_escape_processing() const override {
    if (escape_processing) return std::nullopt;
    return IoFailure::from_os_code(6);
  }
};

std::string describe(const std::map<std::string, std::string>& variables) {
  std::string out;
  for (const auto& [name, value] : variables) {
    out += name + "=" + testing::PrintToString(value) + " ";
  }
  return out;
}

struct WantedCase {
  std::map<std::string, std::string> variables;
  bool terminal;
  bool wanted;
};

TEST(ColorWantedTest, RulesInOrder) {
  const std::string not_utf8 = "\xff";
  const WantedCase cases[] = {
      // 1. NO_COLOR, when not empty, wins over everything.
      {{{"NO_COLOR", "1"}}, true, false},
      {{{"NO_COLOR", "0"}, {"CLICOLOR_FORCE", "1"}}, false, false},
      {{{"NO_COLOR", not_utf8}}, true, false},
      {{{"NO_COLOR", ""}}, true, true},
      {{{"NO_COLOR", ""}}, false, false},
      // 2. CLICOLOR_FORCE, when not empty, forces colour, "0" included.
      {{{"CLICOLOR_FORCE", "1"}}, false, true},
      {{{"CLICOLOR_FORCE", "0"}}, false, true},
      {{{"CLICOLOR_FORCE", "1"}, {"CLICOLOR", "0"}}, false, true},
      {{{"CLICOLOR_FORCE", "1"}, {"TERM", "dumb"}}, false, true},
      {{{"CLICOLOR_FORCE", ""}}, false, false},
      {{{"CLICOLOR_FORCE", ""}, {"NO_COLOR", ""}}, true, true},
      // 3. CLICOLOR of exactly "0" turns colour off.
      {{{"CLICOLOR", "0"}}, true, false},
      {{{"CLICOLOR", "00"}}, true, true},
      {{{"CLICOLOR", " 0"}}, true, true},
      {{{"CLICOLOR", ""}}, true, true},
      // 4. Not a terminal: no colour.
      {{}, false, false},
      {{{"CLICOLOR", "1"}}, false, false},
      {{{"CI", "true"}}, false, false},
      // 5. A terminal without TERM, or with any TERM but "dumb": colour.
      {{}, true, true},
      {{{"TERM", "xterm-256color"}}, true, true},
      {{{"TERM", "cygwin"}}, true, true},
      {{{"TERM", "Dumb"}}, true, true},
      {{{"TERM", ""}}, true, true},
      {{{"TERM", "dumb\xff"}}, true, true},
      // 6. TERM=dumb: colour only with CLICOLOR (not "0") or CI, even empty.
      {{{"TERM", "dumb"}}, true, false},
      {{{"TERM", "dumb"}, {"CLICOLOR", "1"}}, true, true},
      {{{"TERM", "dumb"}, {"CLICOLOR", ""}}, true, true},
      {{{"TERM", "dumb"}, {"CLICOLOR", "0"}}, true, false},
      {{{"TERM", "dumb"}, {"CI", ""}}, true, true},
      {{{"TERM", "dumb"}, {"CI", "0"}}, true, true},
      {{{"TERM", "dumb"}, {"CI", "1"}, {"CLICOLOR", "0"}}, true, false},
  };
  for (const WantedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << describe(c.variables) << "terminal " << c.terminal);
    FakeEnvironment env;
    env.variables = c.variables;
    // A terminal's pipe is a terminal as much as a console is.
    for (const TerminalKind kind : {TerminalKind::Console, TerminalKind::Pipe}) {
      env.error_kind = c.terminal ? kind : TerminalKind::None;
      EXPECT_EQ(color_wanted(StdStream::Error, env), c.wanted);
    }
  }
}

TEST(ColorWantedTest, EachStreamHasItsOwnTerminalTest) {
  FakeEnvironment env;
  env.output_kind = TerminalKind::Console;
  EXPECT_TRUE(color_wanted(StdStream::Output, env));
  EXPECT_FALSE(color_wanted(StdStream::Error, env));
}

struct ModeCase {
  std::map<std::string, std::string> variables;
  TerminalKind kind;
  bool escape_processing;
  WriterMode mode;
};

constexpr TerminalKind kNone = TerminalKind::None;
constexpr TerminalKind kConsole = TerminalKind::Console;
constexpr TerminalKind kPipe = TerminalKind::Pipe;

TEST(WriterChoiceTest, Modes) {
  const ModeCase cases[] = {
      // No colour wanted: strip, whether terminal or not.
      {{}, kNone, true, WriterMode::Strip},
      {{{"NO_COLOR", "1"}}, kConsole, true, WriterMode::Strip},
      {{{"TERM", "dumb"}}, kConsole, false, WriterMode::Strip},
      {{{"TERM", "dumb"}}, kPipe, false, WriterMode::Strip},
      {{{"NO_COLOR", "1"}}, kPipe, false, WriterMode::Strip},
      // Forced colour into a file or pipe: the sequences go in.
      {{{"CLICOLOR_FORCE", "1"}}, kNone, false, WriterMode::PassThrough},
      // A terminal that takes escape sequences.
      {{}, kConsole, true, WriterMode::PassThrough},
      {{{"TERM", "dumb"}, {"CI", "1"}}, kConsole, true, WriterMode::PassThrough},
      // A console that refuses them: a named terminal is trusted, otherwise attributes.
      {{{"TERM", "xterm"}}, kConsole, false, WriterMode::PassThrough},
      {{{"TERM", ""}}, kConsole, false, WriterMode::PassThrough},
      {{}, kConsole, false, WriterMode::ConsoleAttributes},
      {{{"TERM", "cygwin"}}, kConsole, false, WriterMode::ConsoleAttributes},
      {{{"TERM", "dumb"}, {"CLICOLOR", "1"}}, kConsole, false, WriterMode::ConsoleAttributes},
      {{{"CLICOLOR_FORCE", "1"}}, kConsole, false, WriterMode::ConsoleAttributes},
      // A terminal's pipe has no console mode, so the switch fails; its terminal reads the
      // sequences, whatever TERM says.
      {{}, kPipe, false, WriterMode::PassThrough},
      {{{"TERM", "cygwin"}}, kPipe, false, WriterMode::PassThrough},
      {{{"TERM", "dumb"}, {"CI", ""}}, kPipe, false, WriterMode::PassThrough},
      {{{"TERM", "xterm-256color"}}, kPipe, false, WriterMode::PassThrough},
      {{{"CLICOLOR_FORCE", "1"}}, kPipe, false, WriterMode::PassThrough},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << describe(c.variables) << "terminal kind " << static_cast<int>(c.kind)
                 << ", escape processing " << c.escape_processing);
    FakeEnvironment env;
    env.variables = c.variables;
    env.output_kind = c.kind;
    env.escape_processing = c.escape_processing;
    EXPECT_EQ(choose_writer_mode(StdStream::Output, env), c.mode);
  }
}

}  // namespace
}  // namespace flip
