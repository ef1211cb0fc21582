// SPDX-License-Identifier: MIT
// What the program's own screens cannot show: the layout rules on argument rows this program
// does not have, the roles of their spans, and error shapes its parser never produces. The
// program's screens themselves are checked byte for byte end to end.
#include "cli/screens.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace flip {
namespace {

using enum ArgId;

constexpr std::string_view kGroup = "<INPUT|--file|--output <OUTPUT>|--line-by-line>";

struct UsageCase {
  std::string_view program;
  std::vector<UsageItem> items;
  std::string line;
};

const UsageCase kUsageCases[] = {
    // The plain line.
    {"flip-text", {}, "flip-text [OPTIONS] <INPUT>"},
    {"flip-text.exe", {}, "flip-text.exe [OPTIONS] <INPUT>"},
    // Lists without the group: options in the order first met, then the positional.
    {"flip-text", {Input}, "flip-text <INPUT>"},
    {"flip-text", {File, Input}, "flip-text --file <INPUT>"},
    {"flip-text", {File}, "flip-text --file <INPUT>"},
    {"flip-text", {LineByLine, File, Input}, "flip-text --line-by-line --file <INPUT>"},
    {"flip-text", {Output, Input}, "flip-text --output <OUTPUT> <INPUT>"},
    {"flip-text", {Input, Output}, "flip-text --output <OUTPUT> <INPUT>"},
    {"flip-text", {Help}, "flip-text --help <INPUT>"},
    {"flip-text", {File, File, Input}, "flip-text --file <INPUT>"},
    {"flip-text.exe", {File, Input}, "flip-text.exe --file <INPUT>"},
    // The group covers its members wherever they stand in the list.
    {"flip-text", {File, kCli}, "flip-text " + std::string(kGroup)},
    {"flip-text", {Input, kCli, File}, "flip-text " + std::string(kGroup)},
    {"flip-text", {LineByLine, kCli, File}, "flip-text " + std::string(kGroup)},
    {"flip-text.exe", {Output, kCli}, "flip-text.exe " + std::string(kGroup)},
    // help is no member: it is shown on its own, before the group.
    {"flip-text", {File, kCli, Help}, "flip-text --help " + std::string(kGroup)},
    {"flip-text", {Help, File, kCli}, "flip-text --help " + std::string(kGroup)},
};

TEST(RenderUsage, Lines) {
  for (const UsageCase& c : kUsageCases) {
    EXPECT_EQ(plain_text(render_usage(c.program, c.items)), c.line) << c.line;
  }
}

// A row the program does not have: a flag without a value name, an option with one, a
// positional argument. Its id plays no part in the layout.
ArgRow option(char32_t short_name, std::string_view long_name, std::string_view value_name,
              std::string_view help) {
  const ArgRole role = value_name.empty() ? ArgRole::SetFlag : ArgRole::StoreValue;
  return {File, short_name, long_name, value_name, help, role, ValueKind::Text, false};
}

ArgRow positional(std::string_view value_name, std::string_view help) {
  return {Input, U'\0', "", value_name, help, ArgRole::StoreValue, ValueKind::Text, false};
}

// The program's rows with `extra` after the four user arguments, before help and version.
std::vector<ArgRow> with(std::vector<ArgRow> extra) {
  std::vector<ArgRow> rows(std::begin(kArgs), std::begin(kArgs) + 4);
  rows.insert(rows.end(), extra.begin(), extra.end());
  rows.insert(rows.end(), std::begin(kArgs) + 4, std::end(kArgs));
  return rows;
}

// The block of the screen that starts with `heading`, up to the next empty line.
std::string section(const std::string& screen, const std::string& heading) {
  const std::size_t start = screen.find(heading + "\n");
  if (start == std::string::npos) return "";
  const std::size_t end = screen.find("\n\n", start);
  std::string block =
      screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (block.ends_with('\n')) block.pop_back();
  return block;
}

std::string plain_section(const std::vector<ArgRow>& rows, const std::string& heading) {
  return section(plain_text(render_help("flip-text", rows)), heading);
}

// The help column follows the widest signature; widths count characters, not bytes.
TEST(RenderHelp, ColumnsFollowTheWidestSignature) {
  const std::string long_help =
      "Say nothing at all, not even when the result is empty, and exit with the status alone";
  const std::string long_value(36, 'R');
  const std::string very_long_help(60, 'h');
  struct Case {
    const char* name;
    std::vector<ArgRow> rows;
    const char* heading;
    std::string block;
  } cases[] = {
      {"longer option name", with({option(U'd', "dictionary-path", "PATH", "Words to keep")}),
       "Options:",
       "Options:\n"
       "  -f, --file                    Specify if the input is a file\n"
       "  -o, --output <OUTPUT>         Output file path (optional)\n"
       "  -l, --line-by-line            Reverse by line instead of the whole content\n"
       "  -d, --dictionary-path <PATH>  Words to keep\n"
       "  -h, --help                    Print help\n"
       "  -V, --version                 Print version"},
      {"non-ASCII option name, long name only",
       with({option(U'\0', "größe-der-ausgabe", "GRÖSSE", "Größe")}), "Options:",
       "Options:\n"
       "  -f, --file                        Specify if the input is a file\n"
       "  -o, --output <OUTPUT>             Output file path (optional)\n"
       "  -l, --line-by-line                Reverse by line instead of the whole content\n"
       "      --größe-der-ausgabe <GRÖSSE>  Größe\n"
       "  -h, --help                        Print help\n"
       "  -V, --version                     Print version"},
      {"short names only",
       with({option(U'x', "", "", "A short flag"), option(U'n', "", "NUM", "A short option")}),
       "Options:",
       "Options:\n"
       "  -f, --file             Specify if the input is a file\n"
       "  -o, --output <OUTPUT>  Output file path (optional)\n"
       "  -l, --line-by-line     Reverse by line instead of the whole content\n"
       "  -x                     A short flag\n"
       "  -n <NUM>               A short option\n"
       "  -h, --help             Print help\n"
       "  -V, --version          Print version"},
      {"a longer help text stays on its line", with({option(U'q', "quiet", "", long_help)}),
       "Options:",
       "Options:\n"
       "  -f, --file             Specify if the input is a file\n"
       "  -o, --output <OUTPUT>  Output file path (optional)\n"
       "  -l, --line-by-line     Reverse by line instead of the whole content\n"
       "  -q, --quiet            " +
           long_help +
           "\n"
           "  -h, --help             Print help\n"
           "  -V, --version          Print version"},
      {"a further argument", with({positional("REPETITIONS", "How often")}), "Arguments:",
       "Arguments:\n"
       "  <INPUT>        The input text or file path to hash\n"
       "  <REPETITIONS>  How often"},
      {"a long positional name and a long help text: next-line mode",
       with({positional(long_value, very_long_help)}), "Arguments:",
       "Arguments:\n"
       "  <INPUT>\n"
       "          The input text or file path to hash\n"
       "  <" +
           long_value +
           ">\n"
           "          " +
           very_long_help},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_section(c.rows, c.heading), c.block) << c.name;
  }
}

// An option "--<L> <N>" makes the Options signature column L + 14 wide. Next-line mode needs a
// column of at most 100 that takes more than 40% of the line, and a help text too wide for the
// rest; then every help text of the section moves to its own line.
TEST(RenderHelp, NextLineDecision) {
  struct Case {
    std::size_t long_length;
    std::size_t help_length;  // of the added option; the widest other help is 44
    std::size_t column;       // 0: next-line mode
  } cases[] = {
      {26, 70, 40},  // 40% exactly is not more than 40%
      {27, 70, 0},   // 41 columns, 70 > 59
      {27, 59, 41},  // 59 fits the 59 that are left
      {42, 10, 56},  // "Reverse by line instead of the whole content" (44) fits 44
      {43, 10, 0},   // ... but not 43
      {86, 1, 0},    // a column of exactly 100 leaves no room
      {87, 1, 101},  // wider than the line: never next-line
  };
  for (const Case& c : cases) {
    const std::string long_name(c.long_length, 'e');
    const std::string help(c.help_length, 'h');
    const std::string screen =
        plain_text(render_help("flip-text", with({option(U'e', long_name, "N", help)})));
    const std::string expected_file_row =
        c.column == 0
            ? "  -f, --file\n          Specify if the input is a file\n"
            : "  -f, --file" + std::string(c.column - 12, ' ') + "Specify if the input is a file\n";
    EXPECT_NE(screen.find(expected_file_row), std::string::npos)
        << "long name " << c.long_length << ", help " << c.help_length << "\n"
        << screen;
    // The arguments section keeps its own layout.
    EXPECT_NE(screen.find("  <INPUT>  The input text or file path to hash\n"), std::string::npos)
        << "long name " << c.long_length;
  }
}

// A short name is Literal wherever it stands, a value Placeholder; the escape sequences take
// no column.
TEST(RenderHelp, RolesOfRowsOfOtherShapes) {
  const std::vector<ArgRow> rows = {
      option(U'x', "", "", "A short flag"), option(U'n', "", "NUM", "A short option"),
      option(U'\0', "größe", "G", "Größe"), positional("REST", "The rest")};
  const std::string screen = render_help("flip-text", rows).bytes();
  EXPECT_NE(screen.find("\x1b[1m\x1b[4mArguments:\x1b[0m\n"
                        "  <REST>  The rest\n"
                        "\n"
                        "\x1b[1m\x1b[4mOptions:\x1b[0m\n"
                        "  \x1b[1m-x\x1b[0m               A short flag\n"
                        "  \x1b[1m-n\x1b[0m <NUM>         A short option\n"
                        "      \x1b[1m--größe\x1b[0m <G>  Größe\n"),
            std::string::npos)
      << screen;
}

// Shapes the parser never produces keep the screen's rules: both tips share one block, and each
// missing argument stands on a line of its own.
TEST(RenderParseError, ShapesBeyondTheParser) {
  const ParseError both_tips{.kind = ParseErrorKind::UnexpectedArgument,
                             .arg_text = "--x",
                             .similar_long = "--file",
                             .escape_tip = true};
  EXPECT_EQ(plain_text(render_parse_error(both_tips, "flip-text")),
            "error: unexpected argument '--x' found\n\n"
            "  tip: a similar argument exists: '--file'\n"
            "  tip: to pass '--x' as a value, use '-- --x'\n\n"
            "Usage: flip-text [OPTIONS] <INPUT>\n\n"
            "For more information, try '--help'.\n");
  const ParseError two_missing{.kind = ParseErrorKind::MissingRequiredArguments,
                               .missing_list = {"<INPUT>", "<REST>"},
                               .usage_present = {Input}};
  EXPECT_EQ(plain_text(render_parse_error(two_missing, "flip-text")),
            "error: the following required arguments were not provided:\n"
            "  <INPUT>\n"
            "  <REST>\n\n"
            "Usage: flip-text <INPUT>\n\n"
            "For more information, try '--help'.\n");
}

}  // namespace
}  // namespace flip
