/*
 * Checks the help screen by exact text. The program's own screen is compared whole, styled and
 * plain; the layout and order rules are checked on definitions that get extra arguments. Such a
 * definition starts as build_command(), takes its additions and goes through completed() before
 * render_help() sees it; plain_text() then strips the styling so that columns can be counted. The
 * expected blocks include the program's own options, so a change to its definition must be carried
 * into them.
 */
#include "cli/render_help.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/build_command.h"
#include "completed_command.h"

namespace flip {
namespace {

// The help texts of the options start two columns after the widest signature: "  -o, --output
// <OUTPUT>" is 23 wide, so 25 characters stand ahead of them. The arguments section has its own,
// narrower column.
constexpr const char* kHelp =
    "A CLI tool to encode strings and files using Flip-Text encoding\n"
    "\n"
    "Usage: flip-text [OPTIONS] <INPUT>\n"
    "\n"
    "Arguments:\n"
    "  <INPUT>  The input text or file path to hash\n"
    "\n"
    "Options:\n"
    "  -f, --file             Specify if the input is a file\n"
    "  -o, --output <OUTPUT>  Output file path (optional)\n"
    "  -l, --line-by-line     Reverse by line instead of the whole content\n"
    "  -h, --help             Print help\n"
    "  -V, --version          Print version\n";

// The codes are 1 for bold, 4 for underline and 0 for reset. The padding is the same as in the
// plain screen, so the escapes must not count towards a column's width. Value names such as
// <OUTPUT> are left unstyled.
constexpr const char* kStyledHelp =
    "A CLI tool to encode strings and files using Flip-Text encoding\n"
    "\n"
    "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mflip-text\x1b[0m [OPTIONS] <INPUT>\n"
    "\n"
    "\x1b[1m\x1b[4mArguments:\x1b[0m\n"
    "  <INPUT>  The input text or file path to hash\n"
    "\n"
    "\x1b[1m\x1b[4mOptions:\x1b[0m\n"
    "  \x1b[1m-f\x1b[0m, \x1b[1m--file\x1b[0m             Specify if the input is a file\n"
    "  \x1b[1m-o\x1b[0m, \x1b[1m--output\x1b[0m <OUTPUT>  Output file path (optional)\n"
    "  \x1b[1m-l\x1b[0m, \x1b[1m--line-by-line\x1b[0m     Reverse by line instead of the whole "
    "content\n"
    "  \x1b[1m-h\x1b[0m, \x1b[1m--help\x1b[0m             Print help\n"
    "  \x1b[1m-V\x1b[0m, \x1b[1m--version\x1b[0m          Print version\n";

// An option added to the definition after the user arguments, with the next display ordinal.
ArgSpec option(std::string id, std::optional<char32_t> short_name,
               std::optional<std::string> long_name, const char* value_name, std::string help) {
  // An argument with neither a short nor a long name is a positional one; tests below use that to
  // add rows to the arguments section. A null `value_name` makes a flag, a given one an option
  // with a value.
  ArgSpec arg;
  arg.id = std::move(id);
  arg.short_name = short_name;
  arg.long_name = std::move(long_name);
  arg.role = value_name ? ArgRole::StoreValue : ArgRole::SetFlag;
  if (value_name) arg.value_names = {value_name};
  arg.help = std::move(help);
  return arg;
}

CommandSpec with(std::vector<ArgSpec> extra, bool ordinals = true) {
  CommandSpec cmd = build_command();
  for (ArgSpec& arg : extra) {
    // Positional arguments take no ordinal. The post-increment hands out the current number and
    // leaves the next for the following option, so additions are listed in the order of `extra`,
    // after -l and ahead of -h.
    if (ordinals && !arg.is_positional()) arg.display_ordinal = cmd.next_display_ordinal++;
    cmd.args.push_back(std::move(arg));
  }
  return completed(std::move(cmd));
}

// The block of the screen that starts with `heading`, up to the next empty line.
std::string section(const std::string& screen, const std::string& heading) {
  // The newline makes the heading match only at the end of a line. The search needs plain text: in
  // the styled screen a reset code stands between the heading and the newline.
  const std::size_t start = screen.find(heading + "\n");
  // An empty block makes the caller's comparison fail; without this check substr would throw for a
  // start past the end.
  if (start == std::string::npos) return "";
  // The last section has no empty line after it and runs to the end of the screen. Its closing
  // newline is removed below, so that it compares like a block from the middle.
  const std::size_t end = screen.find("\n\n", start);
  std::string block =
      screen.substr(start, end == std::string::npos ? std::string::npos : end - start);
  if (block.ends_with('\n')) block.pop_back();
  return block;
}

TEST(RenderHelp, TheScreenOfThisProgram) {
  const CommandSpec cmd = completed(build_command());
  // The definition has no long texts, so both forms must give the same bytes.
  EXPECT_EQ(render_help(cmd, RequestForm::Short).bytes(), kStyledHelp);
  EXPECT_EQ(plain_text(render_help(cmd, RequestForm::Short)), kHelp);
  EXPECT_EQ(render_help(cmd, RequestForm::Long).bytes(), kStyledHelp);
}

// Another program name changes the usage line and nothing else.
TEST(RenderHelp, UsageNameMovesNoColumn) {
  CommandSpec cmd = completed(build_command());
  cmd.usage_name = "flip-text.exe";
  std::string expected = kHelp;
  // 16 is the length of "Usage: flip-text", the part that is replaced.
  expected.replace(expected.find("Usage: flip-text"), 16, "Usage: flip-text.exe");
  EXPECT_EQ(plain_text(render_help(cmd, RequestForm::Short)), expected);
}

// The help column follows the widest signature; widths count characters, not bytes.
TEST(RenderHelp, ColumnsFollowTheWidestSpec) {
  // Traced for the non-ASCII name: 6 columns of indent, 19 for the dashes and the name, a space
  // and 8 for <GRÖSSE> make 34, and the gap of two gives 36. Counted in UTF-8 bytes it would be
  // 39.
  struct Case {
    const char* name;
    CommandSpec cmd;
    const char* heading;
    // In the last row "  <", 36 letters and ">" are 40 wide, 42 with the gap. That is more than 40
    // of 100 columns and leaves 58, too few for 60 letters of help, so both help texts of the
    // section drop to their own lines.
    std::string block;
  } cases[] = {
      {"longer option name",
       with({option("dictionary", U'd', "dictionary-path", "PATH", "Words to keep")}), "Options:",
       "Options:\n"
       "  -f, --file                    Specify if the input is a file\n"
       "  -o, --output <OUTPUT>         Output file path (optional)\n"
       "  -l, --line-by-line            Reverse by line instead of the whole content\n"
       "  -d, --dictionary-path <PATH>  Words to keep\n"
       "  -h, --help                    Print help\n"
       "  -V, --version                 Print version"},
      {"non-ASCII option name, long name only",
       with({option("size", std::nullopt, "größe-der-ausgabe", "GRÖSSE", "Größe")}), "Options:",
       "Options:\n"
       "  -f, --file                        Specify if the input is a file\n"
       "  -o, --output <OUTPUT>             Output file path (optional)\n"
       "  -l, --line-by-line                Reverse by line instead of the whole content\n"
       "      --größe-der-ausgabe <GRÖSSE>  Größe\n"
       "  -h, --help                        Print help\n"
       "  -V, --version                     Print version"},
      {"short names only",
       with({option("extra", U'x', std::nullopt, nullptr, "A short flag"),
             option("count", U'n', std::nullopt, "NUM", "A short option")}),
       "Options:",
       "Options:\n"
       "  -f, --file             Specify if the input is a file\n"
       "  -o, --output <OUTPUT>  Output file path (optional)\n"
       "  -l, --line-by-line     Reverse by line instead of the whole content\n"
       "  -x                     A short flag\n"
       "  -n <NUM>               A short option\n"
       "  -h, --help             Print help\n"
       "  -V, --version          Print version"},
      {"a longer help text stays on its line",
       with({option("quiet", U'q', "quiet", nullptr,
                    "Say nothing at all, not even when the result is empty, and "
                    "exit with the status alone")}),
       "Options:",
       "Options:\n"
       "  -f, --file             Specify if the input is a file\n"
       "  -o, --output <OUTPUT>  Output file path (optional)\n"
       "  -l, --line-by-line     Reverse by line instead of the whole content\n"
       "  -q, --quiet            Say nothing at all, not even when the result is empty, and "
       "exit with the status alone\n"
       "  -h, --help             Print help\n"
       "  -V, --version          Print version"},
      {"a further argument",
       with({option("repetitions", std::nullopt, std::nullopt, "REPETITIONS", "How often")}),
       "Arguments:",
       "Arguments:\n"
       "  <INPUT>        The input text or file path to hash\n"
       "  <REPETITIONS>  How often"},
      {"a long positional name and a long help text: next-line mode",
       with({option("rest", std::nullopt, std::nullopt, std::string(36, 'R').c_str(),
                    std::string(60, 'h'))}),
       "Arguments:",
       "Arguments:\n"
       "  <INPUT>\n"
       "          The input text or file path to hash\n"
       "  <" +
           std::string(36, 'R') +
           ">\n"
           "          " +
           std::string(60, 'h')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(section(plain_text(render_help(c.cmd, RequestForm::Short)), c.heading), c.block)
        << c.name;
  }
}

// An option "--<L> <N>" makes the Options signature column L + 14 wide. Next-line mode needs a
// column of at most 100 that takes more than 40% of the line, and a help text too wide for the
// rest; then every help text of the section moves to its own line.
TEST(RenderHelp, NextLineDecision) {
  struct Case {
    // Traced for 27: "  -e, --" is 8 wide, the name 27, " <N>" 4 and the gap 2, which makes 41 and
    // leaves 59 of 100 columns.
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
    const CommandSpec cmd = with({option("extra", U'e', std::string(c.long_length, 'e'), "N",
                                         std::string(c.help_length, 'h'))});
    const std::string screen = plain_text(render_help(cmd, RequestForm::Short));
    // 12 is the width of "  -f, --file", so column 40 needs 28 spaces. The row checked belongs to
    // --file and not to the added option, because one text that is too wide must move the others
    // of its section as well.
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

// Without display ordinals, options sort by their short name (capitals folded, lower case
// first) or their long name.
TEST(RenderHelp, OptionOrderWithoutOrdinals) {
  // The additions are given in the reverse of their expected order, so a list left as given would
  // fail.
  const CommandSpec cmd = with({option("zulu", U'Z', std::nullopt, nullptr, "z"),
                                option("beta", std::nullopt, "beta", nullptr, "b"),
                                option("alpha", U'a', "alpha", nullptr, "a"),
                                option("one", U'1', std::nullopt, nullptr, "1")},
                               /*ordinals=*/false);
  const std::string options = section(plain_text(render_help(cmd, RequestForm::Short)), "Options:");
  std::vector<std::string> order;
  // Rows are found by the newline and indent in front of them, which also skips the heading. A row
  // with only a long name is indented further, so the name starts at the first character that is
  // not a space; it ends at a space or comma, and "-f, --file" gives "-f".
  for (std::size_t at = options.find("\n  "); at != std::string::npos;
       at = options.find("\n  ", at + 1)) {
    const std::size_t start = options.find_first_not_of(' ', at + 1);
    order.push_back(options.substr(start, options.find_first_of(" ,", start) - start));
  }
  // The program's own three options keep their place in front. The rest, -h and -V included, sort
  // as 1, a, beta, h, v, z.
  EXPECT_EQ(order,
            (std::vector<std::string>{"-f", "-o", "-l", "-1", "-a", "--beta", "-h", "-V", "-Z"}));
}

// The long form shows the long texts, but only when the definition has any.
TEST(RenderHelp, LongFormTakesLongTexts) {
  CommandSpec cmd = build_command();
  // Index 1 must be the --file option: the short form below is expected to show its brief help,
  // the long form this text. Reordering the arguments in build_command() would break that link.
  cmd.args[1].long_help = "Read INPUT as the path of a UTF-8 file";
  cmd.long_about = "Reverses text, whole or line by line";
  cmd = completed(std::move(cmd));
  const std::string brief = plain_text(render_help(cmd, RequestForm::Short));
  const std::string full = plain_text(render_help(cmd, RequestForm::Long));
  EXPECT_EQ(brief.substr(0, brief.find('\n')), cmd.about);
  EXPECT_NE(brief.find("Specify if the input is a file\n"), std::string::npos);
  // With long texts present, the help entry points at the other form, where the program's own
  // screen has a bare "Print help".
  EXPECT_NE(brief.find("Print help (see more with '--help')\n"), std::string::npos);
  EXPECT_EQ(full.substr(0, full.find('\n')), "Reverses text, whole or line by line");
  EXPECT_NE(full.find("Read INPUT as the path of a UTF-8 file\n"), std::string::npos);
  EXPECT_NE(full.find("Print help (see a summary with '-h')\n"), std::string::npos);
}

}  // namespace
}  // namespace flip
