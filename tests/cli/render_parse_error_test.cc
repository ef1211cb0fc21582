/*
 * Checks the screens printed for parse errors, down to the byte. The error values are built by
 * hand and not taken from the parser, so a mix of fields can be shown that the parser does not
 * produce. One table of plain screens serves two tests, one with the default usage name and one
 * with another; further tests pin the styling and the errors that carry a ready-made message. The
 * error's fields decide the wording, the tips and the usage line, while the completed command
 * supplies the names.
 */
#include "cli/render_parse_error.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "completed_command.h"

namespace flip {
namespace {

using Kind = ParseErrorKind;

// The two leading newlines close the block before it with an empty line, so the expected texts in
// front of it end without a newline.
constexpr const char* kFooter = "\n\nFor more information, try '--help'.\n";
// A "Cli" entry in usage_present stands for this group, which takes in its own members: {"file",
// "Cli"} shows the group alone, while {"file", "Cli", "help"} shows --help in front of it, since
// help is not a member.
constexpr const char* kGroupUsage =
    "Usage: flip-text <INPUT|--file|--output <OUTPUT>|--line-by-line>";

struct ScreenCase {
  const char* command_line;  // what produced the error, for the failure message
  ParseError error;
  std::string screen;
};

// The usage line follows from usage_present. An empty list gives the general "[OPTIONS] <INPUT>";
// {"file"} gives "--file <INPUT>", with the required input added though it is not listed;
// {"line_by_line", "file", "input"} keeps the listed order. A missing value prints no usage line
// at all. An empty value_text is still quoted, as ''.
const ScreenCase kScreens[] = {
    {"(nothing)",
     {.kind = Kind::MissingRequiredArguments,
      .missing_list = {"<INPUT>"},
      .usage_present = {"input"}},
     std::string("error: the following required arguments were not provided:\n  <INPUT>\n\n"
                 "Usage: flip-text <INPUT>") +
         kFooter},
    {"-l -f",
     {.kind = Kind::MissingRequiredArguments,
      .missing_list = {"<INPUT>"},
      .usage_present = {"line_by_line", "file", "input"}},
     std::string("error: the following required arguments were not provided:\n  <INPUT>\n\n"
                 "Usage: flip-text --line-by-line --file <INPUT>") +
         kFooter},
    {"--fil notes.txt",
     {.kind = Kind::UnexpectedArgument,
      .arg_text = "--fil",
      .similar_long = "--file",
      .usage_present = {"file", "Cli"}},
     std::string("error: unexpected argument '--fil' found\n\n"
                 "  tip: a similar argument exists: '--file'\n\n") +
         kGroupUsage + kFooter},
    {"--zzz",
     {.kind = Kind::UnexpectedArgument, .arg_text = "--zzz", .escape_tip = true},
     std::string("error: unexpected argument '--zzz' found\n\n"
                 "  tip: to pass '--zzz' as a value, use '-- --zzz'\n\n"
                 "Usage: flip-text [OPTIONS] <INPUT>") +
         kFooter},
    {"notes.txt --zzz",
     {.kind = Kind::UnexpectedArgument,
      .arg_text = "--zzz",
      .escape_tip = true,
      .usage_present = {"input", "Cli"}},
     std::string("error: unexpected argument '--zzz' found\n\n"
                 "  tip: to pass '--zzz' as a value, use '-- --zzz'\n\n") +
         kGroupUsage + kFooter},
    {"a b",
     {.kind = Kind::UnexpectedArgument, .arg_text = "b"},
     std::string("error: unexpected argument 'b' found\n\nUsage: flip-text [OPTIONS] <INPUT>") +
         kFooter},
    {"-o",
     {.kind = Kind::MissingValue, .arg_text = "--output <OUTPUT>"},
     std::string("error: a value is required for '--output <OUTPUT>' but none was supplied") +
         kFooter},
    {"-ff notes.txt",
     {.kind = Kind::RepeatedArgument, .arg_text = "--file", .prior_arg_text = "--file"},
     std::string("error: the argument '--file' cannot be used multiple times\n\n"
                 "Usage: flip-text [OPTIONS] <INPUT>") +
         kFooter},
    {"--file=yes notes.txt",
     {.kind = Kind::UnexpectedValue,
      .arg_text = "--file",
      .value_text = "yes",
      .usage_present = {"file"}},
     std::string("error: unexpected value 'yes' for '--file' found; no more were expected\n\n"
                 "Usage: flip-text --file <INPUT>") +
         kFooter},
    {"--file= x",
     {.kind = Kind::UnexpectedValue, .arg_text = "--file", .usage_present = {"file"}},
     std::string("error: unexpected value '' for '--file' found; no more were expected\n\n"
                 "Usage: flip-text --file <INPUT>") +
         kFooter},
    {"-f --hlep",
     {.kind = Kind::UnexpectedArgument,
      .arg_text = "--hlep",
      .similar_long = "--help",
      .usage_present = {"file", "Cli", "help"}},
     std::string("error: unexpected argument '--hlep' found\n\n"
                 "  tip: a similar argument exists: '--help'\n\n"
                 "Usage: flip-text --help <INPUT|--file|--output <OUTPUT>|--line-by-line>") +
         kFooter},
    {"(invalid UTF-8)",
     {.kind = Kind::InvalidEncoding},
     std::string("error: invalid UTF-8 was detected in one or more arguments\n\n"
                 "Usage: flip-text [OPTIONS] <INPUT>") +
         kFooter},
    // Both tips never come from the parser; if they did, they would share one block.
    {"(both tips)",
     {.kind = Kind::UnexpectedArgument,
      .arg_text = "--x",
      .similar_long = "--file",
      .escape_tip = true},
     std::string("error: unexpected argument '--x' found\n\n"
                 "  tip: a similar argument exists: '--file'\n"
                 "  tip: to pass '--x' as a value, use '-- --x'\n\n"
                 "Usage: flip-text [OPTIONS] <INPUT>") +
         kFooter},
};

TEST(RenderParseError, Screens) {
  const CommandSpec cmd = completed();
  for (const ScreenCase& c : kScreens) {
    EXPECT_EQ(plain_text(render_parse_error(c.error, cmd)), c.screen) << c.command_line;
  }
}

// Every usage line carries the usage name; the rest of the screen does not change.
TEST(RenderParseError, UsageNameInEveryUsageLine) {
  const CommandSpec renamed = completed("flip-text.exe");
  for (const ScreenCase& c : kScreens) {
    std::string expected = c.screen;
    // The screen for a missing value has no usage line; it is then expected unchanged, which also
    // shows that the new name does not turn up elsewhere in it.
    if (const std::size_t at = expected.find("Usage: flip-text"); at != std::string::npos) {
      // 16 covers "Usage: flip-text" and leaves the tail of the line, which differs from row to
      // row.
      expected.replace(at, 16, "Usage: flip-text.exe");
    }
    EXPECT_EQ(plain_text(render_parse_error(c.error, renamed)), expected) << c.command_line;
  }
}

TEST(RenderParseError, StyledScreens) {
  const CommandSpec cmd = completed();
  const ParseError unknown_short{
      .kind = Kind::UnexpectedArgument, .arg_text = "-x", .escape_tip = true};
  // Red marks the error label, yellow the rejected text and green the tip; the quotes stay outside
  // the colours. This error is compared as a whole, which pins the styled usage line and footer,
  // so the cases below need only their heads.
  EXPECT_EQ(render_parse_error(unknown_short, cmd).bytes(),
            "\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '\x1b[33m-x\x1b[0m' found\n\n"
            "  \x1b[32mtip:\x1b[0m to pass '\x1b[33m-x\x1b[0m' as a value, use "
            "'\x1b[32m-- -x\x1b[0m'\n\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mflip-text\x1b[0m [OPTIONS] <INPUT>\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n");

  const ParseError suggestion{.kind = Kind::UnexpectedArgument,
                              .arg_text = "--fil",
                              .similar_long = "--file",
                              .usage_present = {"file", "Cli"}};
  // Here the value is the rejected part, so it is yellow and the flag only bold; for a repeated
  // argument or a missing value the argument itself is yellow.
  const ParseError flag_value{.kind = Kind::UnexpectedValue,
                              .arg_text = "--file",
                              .value_text = "yes",
                              .usage_present = {"file"}};
  const ParseError missing{.kind = Kind::MissingRequiredArguments,
                           .missing_list = {"<INPUT>"},
                           .usage_present = {"input"}};
  const ParseError repeated{.kind = Kind::RepeatedArgument,
                            .arg_text = "--output <OUTPUT>",
                            .prior_arg_text = "--output <OUTPUT>"};
  // No usage block follows this error, which is why the search below needs a second mark.
  const ParseError no_value{.kind = Kind::MissingValue, .arg_text = "--output <OUTPUT>"};
  struct Case {
    // Points at the local errors above, which outlive the loop.
    const ParseError* error;
    const char* head;  // everything before the usage block or footer
  } heads[] = {
      {&suggestion,
       "\x1b[1m\x1b[31merror:\x1b[0m unexpected argument '\x1b[33m--fil\x1b[0m' found\n\n"
       "  \x1b[32mtip:\x1b[0m a similar argument exists: '\x1b[32m--file\x1b[0m'"},
      {&flag_value,
       "\x1b[1m\x1b[31merror:\x1b[0m unexpected value '\x1b[33myes\x1b[0m' for "
       "'\x1b[1m--file\x1b[0m' found; no more were expected"},
      {&missing,
       "\x1b[1m\x1b[31merror:\x1b[0m the following required arguments were not provided:\n"
       "  \x1b[32m<INPUT>\x1b[0m"},
      {&repeated,
       "\x1b[1m\x1b[31merror:\x1b[0m the argument '\x1b[33m--output <OUTPUT>\x1b[0m' cannot be "
       "used multiple times"},
      {&no_value,
       "\x1b[1m\x1b[31merror:\x1b[0m a value is required for '\x1b[33m--output "
       "<OUTPUT>\x1b[0m' but none was supplied"},
  };
  for (const Case& c : heads) {
    const std::string screen = render_parse_error(*c.error, cmd).bytes();
    // The head ends at the usage block, or at the footer when there is none. The search text
    // carries the bold and underline codes because the screen is styled. If neither mark is found,
    // the whole screen is compared and the case fails.
    std::size_t end = screen.find("\n\n\x1b[1m\x1b[4mUsage:");
    if (end == std::string::npos) end = screen.find("\n\nFor more information");
    EXPECT_EQ(screen.substr(0, end), c.head) << plain_text(render_parse_error(*c.error, cmd));
  }
}

// A record that cannot be filled is shown against a fresh definition: the command name, never
// the usage name of the command line at hand.
TEST(RenderParseError, PlainMessageUsesTheCommandName) {
  // missing_list and usage_present stay empty: plain_message carries the whole sentence and is
  // printed right after the label, in place of the wording this kind has in the table.
  const ParseError error{
      .kind = Kind::MissingRequiredArguments,
      .plain_message = "The following required argument was not provided: input"};
  const std::string expected =
      std::string(
          "error: The following required argument was not provided: input\n\n"
          "Usage: flip-text [OPTIONS] <INPUT>") +
      kFooter;
  // The usage name differs in the three calls while the expected usage line stays the same. The
  // last call compares the bytes, which shows that the label and usage line keep their styling and
  // that no part of the sentence is coloured.
  EXPECT_EQ(plain_text(render_parse_error(error, completed("flip-text.exe"))), expected);
  EXPECT_EQ(plain_text(render_parse_error(error, completed())), expected);
  EXPECT_EQ(render_parse_error(error, completed("renamed")).bytes(),
            "\x1b[1m\x1b[31merror:\x1b[0m The following required argument was not provided: "
            "input\n\n\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mflip-text\x1b[0m [OPTIONS] <INPUT>\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n");
}

}  // namespace
}  // namespace flip
