// SPDX-License-Identifier: MIT
#include "term/console_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/fake_console.h"

namespace flip {
namespace {

using os::StdStream;

// One run of the writer over a fake console. `initial` is the attribute word the console reports,
// with the foreground in its lowest four bits and the background in the next four. `log` lists the
// expected console calls in order, so an extra, missing or moved call fails the case as surely as
// a wrong colour.
struct Case {
  const char* name;
  std::uint16_t initial;
  std::string text;
  Log log;
};

// Text is gathered into runs of one style. A run with a colour is written between a set of its
// word and a set of the initial word; a run without one is written with no set at all. Style alone
// cuts a run: bold adds nothing to the word, yet green text that turns bold is written as two
// runs, both with "set 02".
TEST(ConsoleAttributeWriterTest, Runs) {
  // An expected word keeps the bits of the initial word that the style doesn't name. On 0x17,
  // green replaces the foreground 7 by 2 and leaves the background 1, giving 12. On 0xDF9F, 93;44
  // replaces both halves of the low byte and keeps df, giving df1e. A word equal to the initial
  // one is still set, as with 104 on 0x9F. With no text to write, even the initial word is not
  // read.
  const Case cases[] = {
      {"error screen: red label on the initial background, not bold", 0x07,
       "\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '\x1b[33m--x\x1b[0m'\n",
       kReadInitial + colored("set 04", "error:", "set 07") +
           Log{write_of(" unexpected argument '")} + colored("set 06", "--x", "set 07") +
           Log{write_of("'\n")}},
      {"help screen: no attribute calls, no escape byte", 0x07,
       "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mflip-text\x1b[0m <INPUT>\n",
       kReadInitial +
           Log{write_of("Usage:"), write_of(" "), write_of("flip-text"), write_of(" <INPUT>\n")}},
      {"white on blue: a valid value green on blue", 0x17, "try \x1b[32m--file\x1b[0m.",
       kReadInitial + Log{write_of("try ")} + colored("set 12", "--file", "set 17") +
           Log{write_of(".")}},
      {"underscore under white on blue: kept in every run, and the word read restored", 0x8017,
       "\x1b[1m\x1b[31merror:\x1b[0m \x1b[32mok\x1b[0m\n",
       kReadInitial + colored("set 8014", "error:", "set 8017") + Log{write_of(" ")} +
           colored("set 8012", "ok", "set 8017") + Log{write_of("\n")}},
      {"grid lines, reverse video and byte-pair marks kept; the colour bits replaced", 0xDF9F,
       "\x1b[31ma\x1b[0m\x1b[42mb\x1b[0m\x1b[93;44mc\x1b[0m",
       kReadInitial + colored("set df94", "a", "set df9f") + colored("set df2f", "b", "set df9f") +
           colored("set df1e", "c", "set df9f")},
      {"bright colours and the bright background of the console", 0x9F,
       "\x1b[91ma\x1b[0m\x1b[104mb\x1b[0m",
       kReadInitial + colored("set 9c", "a", "set 9f") + colored("set 9f", "b", "set 9f")},
      {"cursor movement and OSC title consumed", 0x07,
       "a\x1b[2J\x1b[3;4Hb\x1b]0;title\x07"
       "c",
       kReadInitial + Log{write_of("abc")}},
      {"8-bit below 16 as 4-bit; higher and 24-bit give none", 0x07,
       "\x1b[38;5;09ma\x1b[38;5;16mb\x1b[38;2;255;00;00mc\x1b[48;5;01md\x1b[0m",
       kReadInitial + colored("set 0c", "a", "set 07") + Log{write_of("b"), write_of("c")} +
           colored("set 47", "d", "set 07")},
      {"a run is cut only where the style changes", 0x07, "\x1b[32ma\x1b[32mb\x1b[1mc\x1b[0m",
       kReadInitial + colored("set 02", "ab", "set 07") + colored("set 02", "c", "set 07")},
      {"text left at the end is written in the current style", 0x07, "\x1b[33mtail",
       kReadInitial + colored("set 06", "tail", "set 07")},
      {"layout controls, space and DEL kept; other controls dropped", 0x07,
       "a\tb\nc\x0c"
       "d\re \x7f\x01\x07\x0b"
       "f",
       kReadInitial + Log{write_of("a\tb\nc\x0c"
                                   "d\re \x7f"
                                   "f")}},
      {"a parameter after intermediates: consumed up to its final byte", 0x07, "\x1b[1 !\"31mx",
       kReadInitial + Log{write_of("x")}},
      {"three intermediates: the colour is not applied", 0x07, "a\x1b[31 !\"mb",
       kReadInitial + Log{write_of("ab")}},
      {"33 parameters: the style is not changed", 0x07,
       "a\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;31mb",
       kReadInitial + Log{write_of("ab")}},
      {"non-ASCII text", 0x07, "\x1b[31m\xc3\xa9\x1b[0m\xe4\xb8\xad",
       kReadInitial + colored("set 04", "\xc3\xa9", "set 07") + Log{write_of("\xe4\xb8\xad")}},
      {"nothing to write", 0x07, "\x1b[31m\x1b[0m", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole console;
    // Set before the write, because the writer reads the word when it first has text to write.
    console.attributes = c.initial;
    InitialAttributes initial;
    ConsoleAttributeWriter writer(StdStream::Error, console.out, console, initial);
    EXPECT_EQ(writer.write_text(c.text), std::nullopt);
    EXPECT_EQ(console.log, c.log);
  }
}

// An escape sequence may be split between two calls. The digits 3 and 2 must join to 32, green; a
// parser started afresh for the second call would print "2m" as text.
TEST(ConsoleAttributeWriterTest, StateCarriesAcrossCalls) {
  FakeConsole console;
  InitialAttributes initial;
  ConsoleAttributeWriter writer(StdStream::Output, console.out, console, initial);
  EXPECT_EQ(writer.write_text("\x1b[3"), std::nullopt);
  EXPECT_EQ(writer.write_text("2mok\x1b[0m"), std::nullopt);
  EXPECT_EQ(console.log, kReadInitial + colored("set 02", "ok", "set 07"));
}

// The reading is kept per stream in `initial`, which the writers share, so a later writer restores
// the colours found before the first one wrote.
TEST(ConsoleAttributeWriterTest, InitialWordReadOncePerStream) {
  FakeConsole console;
  console.attributes = 0x17;
  InitialAttributes initial;
  // Each pass builds a new writer, so a reading kept inside the writer would show up as a second
  // read in the log.
  for (int i = 0; i < 2; ++i) {
    ConsoleAttributeWriter writer(StdStream::Error, console.out, console, initial);
    EXPECT_EQ(writer.write_text("\x1b[31mx\x1b[0m"), std::nullopt);
  }
  // The console's colours changed in between; the first reading holds.
  console.attributes = 0x00;
  // A fresh reading of 0x00 would give "set 04" and "set 00" here instead of 14 and 17.
  ConsoleAttributeWriter again(StdStream::Error, console.out, console, initial);
  EXPECT_EQ(again.write_text("\x1b[31my\x1b[0m"), std::nullopt);
  EXPECT_EQ(console.log, kReadInitial + colored("set 14", "x", "set 17") +
                             colored("set 14", "x", "set 17") + colored("set 14", "y", "set 17"));
  // Standard output has its own.
  console.log.clear();
  // The console still reports 0x00, so red on it is 04 and the restored word is 00. The 0x17 held
  // for standard error must not be used.
  ConsoleAttributeWriter output(StdStream::Output, console.out, console, initial);
  EXPECT_EQ(output.write_text("\x1b[31mz\x1b[0m"), std::nullopt);
  EXPECT_EQ(console.log, kReadInitial + colored("set 04", "z", "set 00"));
}

// `script` prepares the console to fail at one point, `log` holds the calls made up to the end of
// the failed call, and `structured` is the expected failure as text.
struct FailureCase {
  const char* name;
  std::function<void(FakeConsole&)> script;
  std::string text;
  Log log;
  std::string structured;
};

// A failure ends the call and the remaining text is not written. Colours already set are restored
// first, and the failure returned is still that of the write.
TEST(ConsoleAttributeWriterTest, Failures) {
  const FailureCase cases[] = {
      {"unreadable initial colours: the whole text is lost",
       [](FakeConsole& c) { c.attributes = std::unexpected(6); }, "plain \x1b[31mred\x1b[0m",
       kReadInitial, structured_form(IoFailure::from_os_code(6))},
      {"no console handle",
       [](FakeConsole& c) { c.has_handle = false; },
       "x",
       {"handle"},
       "Custom { kind: BrokenPipe, error: \"console is detached\" }"},
      {"a zero-byte write", [](FakeConsole& c) { c.stream.writes = {fake::accepts(0)}; }, "abc",
       kReadInitial + Log{write_of("")},
       "Error { kind: WriteZero, message: \"failed to write whole buffer\" }"},
      {"a failed set ends the call before writing", [](FakeConsole& c) { c.set_failure = 5; },
       "\x1b[31mred\x1b[0m after", kReadInitial + Log{"handle", "set 04"},
       structured_form(IoFailure::from_os_code(5))},
      {"a failed coloured write still restores the colours",
       [](FakeConsole& c) {
         // The first write takes "r" and the second fails, which leaves no entry in the log. The
         // restoring "set 07" must still follow, while "ed" and " after" are never written.
         c.stream.writes = {fake::accepts(1), fake::fails(5)};
       },
       "\x1b[31mred\x1b[0m after",
       kReadInitial + Log{"handle", "set 04", write_of("r"), "handle", "set 07"},
       structured_form(IoFailure::from_os_code(5))},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeConsole console;
    // Runs before the write, since reading the initial colours is itself one of the steps that can
    // fail.
    c.script(console);
    InitialAttributes initial;
    ConsoleAttributeWriter writer(StdStream::Error, console.out, console, initial);
    const std::optional<IoFailure> failure = writer.write_text(c.text);
    // Stops the test here when there is no failure, because the next line dereferences it.
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(structured_form(*failure), c.structured);
    EXPECT_EQ(console.log, c.log);
  }
}

// A failed reading is held in `initial` just as a good one is. The second writer gets the same
// message and kind, and the log shows a single request for the handle.
TEST(ConsoleAttributeWriterTest, HeldFailureComesBackWithoutAnotherRead) {
  FakeConsole console;
  console.has_handle = false;
  InitialAttributes initial;
  for (int i = 0; i < 2; ++i) {
    ConsoleAttributeWriter writer(StdStream::Error, console.out, console, initial);
    const std::optional<IoFailure> failure = writer.write_text("x");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(message_form(*failure), "console is detached");
    EXPECT_EQ(failure_kind(*failure), IoFailureKind::BrokenPipe);
  }
  EXPECT_EQ(console.log, Log{"handle"});
}

// The whole run is written between setting its colours and restoring them, however many
// writes the stream needs.
TEST(ConsoleAttributeWriterTest, ShortWritesContinueInTheRunsColours) {
  FakeConsole console;
  // The five bytes of the run go out as "ab", then an interrupted write that is retried and not
  // logged, then "c". With the script used up, the stream takes the remaining "de" in one write.
  console.stream.writes = {fake::accepts(2), fake::interrupted(), fake::accepts(1)};
  InitialAttributes initial;
  ConsoleAttributeWriter writer(StdStream::Error, console.out, console, initial);
  EXPECT_EQ(writer.write_text("\x1b[32mabcde\x1b[0m!"), std::nullopt);
  const Log run = {"handle",       "set 02", write_of("ab"), write_of("c"),
                   write_of("de"), "handle", "set 07",       write_of("!")};
  EXPECT_EQ(console.log, kReadInitial + run);
  EXPECT_EQ(console.stream.contents, "abcde!");
}

// `colors` is foreground, then background, numbered as in escape sequences, where 1 is red and 4
// is blue. The console word has these two bits the other way round.
struct WordCase {
  ColorPair colors;
  std::uint16_t word;
};

TEST(AttributeWordTest, BothWays) {
  // For {2, 4}, green stays 2 and blue 4 becomes 1 in the upper half, giving 0x12. The bright bit
  // 8 keeps its place: background 12 is 8 + 4, which becomes 8 + 1, giving 0x90.
  const WordCase cases[] = {
      {{0, 0}, 0x00}, {{1, 0}, 0x04},  {{2, 0}, 0x02},   {{3, 0}, 0x06},
      {{4, 0}, 0x01}, {{5, 0}, 0x05},  {{6, 0}, 0x03},   {{7, 0}, 0x07},
      {{9, 0}, 0x0C}, {{15, 0}, 0x0F}, {{7, 4}, 0x17},   {{2, 4}, 0x12},
      {{0, 1}, 0x40}, {{0, 12}, 0x90}, {{15, 15}, 0xFF}, {{8, 14}, 0xB8},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "word 0x" << std::hex << c.word);
    EXPECT_EQ(attribute_word(c.colors), c.word);
    EXPECT_EQ(colors_of_attribute_word(c.word), c.colors);
  }
  // Bits above the colours are not colours.
  EXPECT_EQ(colors_of_attribute_word(0x8017), (ColorPair{7, 4}));
}

}  // namespace
}  // namespace flip
