// SPDX-License-Identifier: MIT
#include "cli/parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace flip {

// Readable failures: the fields that matter, not bytes.
void PrintTo(const ParseError& e, std::ostream* os) {
  // The kind's integer value is the index here, so the names must stand in the order of the
  // enumerators. A kind added at the end of ParseErrorKind without a name here would make a
  // failing comparison read past the array.
  static const char* const kKinds[] = {
      "UnexpectedArgument",       "UnexpectedValue", "MissingValue",  "RepeatedArgument",
      "MissingRequiredArguments", "InvalidEncoding", "HelpRequested", "VersionRequested"};
  *os << kKinds[static_cast<int>(e.kind)] << " arg_text='" << e.arg_text << "' value_text='"
      << e.value_text << "' prior='" << e.prior_arg_text << "' similar='"
      << e.similar_long.value_or("(none)") << "' escape_tip=" << e.escape_tip << " missing=[";
  for (const auto& m : e.missing_list) *os << m << ",";
  *os << "] usage_present=[";
  // Indexed by the integer value of ArgId in the same way, so input is 0 and version is 5.
  static const char* const kIds[] = {"input", "file", "output", "line_by_line", "help", "version"};
  for (const UsageItem& item : e.usage_present) {
    // get_if gives null when the item holds something other than an ArgId; the item is then
    // printed as "Cli".
    const auto* id = std::get_if<ArgId>(&item);
    *os << (id ? kIds[static_cast<int>(*id)] : "Cli") << ",";
  }
  *os << "] form=" << (e.form == RequestForm::Long ? "long" : "short");
}

namespace {

using enum ArgId;

// Where this byte reaches an error text, the table expects the replacement character
// "\xef\xbf\xbd"; where it is stored as the output path, it expects the byte itself.
constexpr const char* kEsc = "\xff";  // a byte that is never valid UTF-8

// The record a successful parse should give.
struct Record {
  std::string input;
  bool file = false;
  // Empty means that no output option was given. The value is compared byte for byte, so a path
  // that is not valid UTF-8 must come through the parse unchanged.
  std::optional<std::string> output{};  // bytes
  bool line_by_line = false;
};

using Outcome = std::variant<Record, ParseError>;

// The alternative held by `expected` picks the half of the test that runs: a ParseError row must
// fail with an equal error, a Record row must parse and fill the same fields.
struct Case {
  std::vector<std::string> args;  // after the program name
  Outcome expected;
};

// The defaults describe an unknown option without a similar name, such as "-x": the escape tip is
// on and no arguments are listed for the usage line.
ParseError unexpected(std::string arg, std::vector<UsageItem> usage = {}, bool escape_tip = true,
                      std::optional<std::string> similar = {}) {
  return {.kind = ParseErrorKind::UnexpectedArgument,
          .arg_text = std::move(arg),
          .similar_long = std::move(similar),
          .escape_tip = escape_tip,
          .usage_present = std::move(usage)};
}
// A surplus value gets neither tip, even when it starts with a dash. In {"--", "--", "--"} the
// first ends the options, the second is the input and the third is one too many.
ParseError surplus(std::string arg) {
  return unexpected(std::move(arg), {}, false);
}
// The suggestion takes the place of the escape tip, so the tip is switched off; the generated test
// below checks that the two do not occur together.
ParseError suggested(std::string arg, std::string similar, std::vector<UsageItem> usage) {
  return unexpected(std::move(arg), std::move(usage), false, std::move(similar));
}
// `arg` is the flag's long name and `value` the text after its '='. The value may be empty:
// "--file=" is still an error.
ParseError unexpected_value(std::string arg, std::string value, std::vector<UsageItem> usage) {
  return {.kind = ParseErrorKind::UnexpectedValue,
          .arg_text = std::move(arg),
          .value_text = std::move(value),
          .usage_present = std::move(usage)};
}
// The argument is named by its long form and value name whichever spelling was used, so "-o",
// "-o=" and "--output=" share this one value.
const ParseError kMissingOutput{.kind = ParseErrorKind::MissingValue,
                                .arg_text = "--output <OUTPUT>"};
// Both fields name the same argument, because the clash is with an earlier use of itself. Moving
// the parameter into the first field would leave the second without its text.
ParseError repeated(std::string arg) {
  return {.kind = ParseErrorKind::RepeatedArgument, .arg_text = arg, .prior_arg_text = arg};
}
// `usage` lists the arguments already given, in command-line order, with the missing input last:
// "-l -f" gives {LineByLine, File, Input}.
ParseError missing_input(std::vector<UsageItem> usage) {
  return {.kind = ParseErrorKind::MissingRequiredArguments,
          .missing_list = {"<INPUT>"},
          .usage_present = std::move(usage)};
}
const ParseError kInvalidEncoding{.kind = ParseErrorKind::InvalidEncoding};
// A request for help comes back as an error value, like a failed parse; `form` tells -h from
// --help.
ParseError help(RequestForm form) {
  return {.kind = ParseErrorKind::HelpRequested, .form = form};
}
ParseError version(RequestForm form) {
  return {.kind = ParseErrorKind::VersionRequested, .form = form};
}
const Record kNotesByLine{.input = "notes.txt", .file = true, .line_by_line = true};

// {} is an empty command line, while {""} is one empty argument, which is a valid input. One '='
// after -o or --output is a separator and is dropped, so "-o==x" gives "=x". A flag in a cluster
// takes no value: in "-f=x" the '=' is read as the next short name, hence "-=". From an invalid
// byte on, the whole rest of a cluster is quoted. A hex escape takes in the hex digits that follow
// it, so a letter from a to f after "\xff" needs a split literal.
const Case kCases[] = {
    // Required input and surplus values.
    {{}, missing_input({Input})},
    {{"-f"}, missing_input({File, Input})},
    {{"-l", "-f"}, missing_input({LineByLine, File, Input})},
    {{"-o", "out.txt"}, missing_input({Output, Input})},
    {{"-o", "-"}, missing_input({Output, Input})},
    {{"a", "b"}, surplus("b")},
    {{"--", "a", "b"}, surplus("b")},
    {{"a", "-o"}, kMissingOutput},

    // An option without its value.
    {{"-o"}, kMissingOutput},
    {{"-o", ""}, kMissingOutput},
    {{"--output="}, kMissingOutput},
    {{"--output", ""}, kMissingOutput},
    {{"-o="}, kMissingOutput},
    {{"-o", "-f"}, kMissingOutput},
    {{"-o", "--output=x"}, kMissingOutput},
    {{"-o", "--"}, kMissingOutput},
    {{"-o", "--", "x"}, kMissingOutput},
    {{"-o", "-h"}, kMissingOutput},
    {{"-o", "a", "-o"}, kMissingOutput},
    // ... whose error is dropped before an unrecognised element or a flag with a value.
    {{"-o", "-x"}, unexpected("-x")},
    {{"-o", "--zzz"}, unexpected("--zzz")},
    {{"-o", "--file=x"}, unexpected_value("--file", "x", {File})},
    {{"-o", "--", "x", "y"}, kMissingOutput},  // "x" is the input: the pending option fails

    // Values that look like options.
    {{"-o", "-", "text"}, Record{.input = "text", .output = "-"}},
    {{"--output=-x", "y"}, Record{.input = "y", .output = "-x"}},
    {{"-o-x", "y"}, Record{.input = "y", .output = "-x"}},
    {{"--output==x", "y"}, Record{.input = "y", .output = "=x"}},
    {{"-o==x", "y"}, Record{.input = "y", .output = "=x"}},
    {{"-o=out.txt", "y"}, Record{.input = "y", .output = "out.txt"}},
    {{"--", "-x"}, Record{.input = "-x"}},
    {{"--", "--"}, Record{.input = "--"}},
    {{"--", "--", "--"}, surplus("--")},
    {{"--"}, missing_input({Input})},
    {{"-"}, Record{.input = "-"}},
    {{""}, Record{.input = ""}},
    {{"help"}, Record{.input = "help"}},

    // Clusters.
    {{"-fl", "notes.txt"}, kNotesByLine},
    {{"-lf", "notes.txt"}, kNotesByLine},
    {{"notes.txt", "-l", "-f"}, kNotesByLine},
    {{"--file", "--line-by-line", "notes.txt"}, kNotesByLine},
    {{"-ofl", "x"}, Record{.input = "x", .output = "fl"}},
    {{"-fo", "out.txt", "x"}, Record{.input = "x", .file = true, .output = "out.txt"}},
    {{"-f=x"}, unexpected("-=")},
    {{"-x"}, unexpected("-x")},
    {{"-1"}, unexpected("-1")},
    {{"-F"}, unexpected("-F")},
    {{"-fx", "a"}, unexpected("-x")},
    {{"-\xc3\xa9"}, unexpected("-\xc3\xa9")},

    // Repetition.
    {{"-ff", "x"}, repeated("--file")},
    {{"-f", "--file", "x"}, repeated("--file")},
    {{"-l", "-l"}, repeated("--line-by-line")},
    {{"-o", "a", "-o", "b", "x"}, repeated("--output <OUTPUT>")},
    {{"-oa", "--output=b"}, repeated("--output <OUTPUT>")},

    // Unrecognised long options and suggestions.
    {{"--fil", "x"}, suggested("--fil", "--file", {File, kCli})},
    {{"--fil=x"}, suggested("--fil", "--file", {File, kCli})},
    {{"x", "--fil"}, suggested("--fil", "--file", {Input, kCli, File})},
    {{"-f", "--fil"}, suggested("--fil", "--file", {File, kCli})},
    {{"-l", "--fil"}, suggested("--fil", "--file", {LineByLine, kCli, File})},
    {{"--hlep"}, suggested("--hlep", "--help", {Help})},
    {{"x", "--hlep"}, suggested("--hlep", "--help", {Input, kCli, Help})},
    {{"--fel", "x"}, suggested("--fel", "--help", {Help})},
    {{"--outzz"}, suggested("--outzz", "--output", {Output, kCli})},
    {{"--f"}, suggested("--f", "--file", {File, kCli})},
    {{"--l"}, unexpected("--l")},
    {{"--FILE", "x"}, unexpected("--FILE")},
    {{"--out", "x"}, suggested("--out", "--output", {Output, kCli})},
    {{"--verison"}, suggested("--verison", "--version", {Version})},
    {{"--line-by-lin", "x"}, suggested("--line-by-lin", "--line-by-line", {LineByLine, kCli})},
    {{"--bogus", "--help"}, unexpected("--bogus")},
    {{"notes.txt", "--zzz"}, unexpected("--zzz", {Input, kCli})},
    {{"--=x"}, unexpected("--")},

    // A value attached to a flag.
    {{"--file=yes", "x"}, unexpected_value("--file", "yes", {File})},
    {{"--file=", "x"}, unexpected_value("--file", "", {File})},
    {{"-l", "--file=yes", "x"}, unexpected_value("--file", "yes", {LineByLine, kCli, File})},
    {{"x", "--file=yes"}, unexpected_value("--file", "yes", {File})},
    {{"x", "-l", "--file=yes"}, unexpected_value("--file", "yes", {kCli, LineByLine, File})},
    {{"--help=x"}, unexpected_value("--help", "x", {Help})},

    // Requests end the parse where they stand.
    {{"-h", "extra"}, help(RequestForm::Short)},
    {{"extra", "-h"}, help(RequestForm::Short)},
    {{"-fh"}, help(RequestForm::Short)},
    {{"-hx"}, help(RequestForm::Short)},
    {{"-h", "--bogus"}, help(RequestForm::Short)},
    {{"--help"}, help(RequestForm::Long)},
    {{"notes.txt", "-l", "--help"}, help(RequestForm::Long)},
    {{"-V"}, version(RequestForm::Short)},
    {{"--version"}, version(RequestForm::Long)},
    {{"-Vh"}, version(RequestForm::Short)},
    {{"--", "-h"}, Record{.input = "-h"}},

    // Arguments that are not valid UTF-8.
    {{kEsc}, kInvalidEncoding},
    {{kEsc, "-f"}, kInvalidEncoding},
    {{kEsc, "-h"}, kInvalidEncoding},
    {{kEsc, "--zzz"}, unexpected("--zzz")},
    {{kEsc, "-x"}, unexpected("-x")},
    {{kEsc, "b"}, surplus("b")},
    {{"a", kEsc}, surplus("\xef\xbf\xbd")},
    {{"-o", kEsc, "x"}, Record{.input = "x", .output = kEsc}},
    {{"-o\xff", "x"}, Record{.input = "x", .output = kEsc}},
    {{"--output=a\xff", "x"}, Record{.input = "x", .output = "a\xff"}},
    {{"--fi\xffle"}, suggested("--fi\xef\xbf\xbdle", "--file", {File, kCli})},
    {{"--\xff"}, unexpected("--\xef\xbf\xbd")},
    {{"--file=\xff", "x"}, unexpected_value("--file", "\xef\xbf\xbd", {File})},
    {{"-f\xffx", "y"}, unexpected("-\xef\xbf\xbdx")},
    {{"-\xff"}, unexpected("-\xef\xbf\xbd")},
};

// Brackets make empty arguments and spaces visible: {"-o", ""} reads "args: [-o] []".
std::string describe(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const auto& a : args) text += " [" + a + "]";
  return text;
}

TEST(ParseArguments, OutcomeTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(describe(c.args));
    std::vector<OsString> args;
    for (const auto& a : c.args) args.emplace_back(a);
    const auto values = parse_arguments(args);
    // ASSERT leaves the test at once, so a row with the wrong kind of outcome ends the table;
    // going on would read an error that is not there. A mere difference in the fields lets the
    // later rows run.
    if (const auto* error = std::get_if<ParseError>(&c.expected)) {
      ASSERT_FALSE(values) << "parsed, expected an error";
      EXPECT_EQ(values.error(), *error);
      continue;
    }
    const Record& want = std::get<Record>(c.expected);
    ASSERT_TRUE(values) << ::testing::PrintToString(values.error());
    const Cli cli = fill_cli(*values);
    EXPECT_EQ(cli.input, want.input);
    EXPECT_EQ(cli.file, want.file);
    // An absent output stays nullopt, which does not equal an empty string, so a missing option
    // and an empty path are told apart.
    EXPECT_EQ(cli.output ? std::optional(cli.output->bytes()) : std::nullopt, want.output);
    EXPECT_EQ(cli.line_by_line, want.line_by_line);
  }
}

// Arbitrary vectors built from the pieces that steer the grammar: nothing crashes, every
// success has its input, and the error values stay within their kinds' shapes.
TEST(ParseArguments, GeneratedVectors) {
  // Joined at random, the pieces give options, clusters and values: "--", "file", "=" and "x" make
  // "--file=x". A lone "\xc3" is a two-byte character cut short, while "\xff" cannot start one.
  const std::vector<std::string> pieces = {"-",        "--",      "=",    "f",      "o",
                                           "l",        "h",       "V",    "x",      "\xff",
                                           "\xc3\xa9", "\xc3",    "file", "output", "line-by-line",
                                           "help",     "version", "fil",  "a",      " ",
                                           ""};
  // The fixed seed repeats the same vectors from run to run. How uniform_int_distribution maps the
  // engine's numbers is left to the standard library, so another library may test other vectors.
  std::mt19937 rng(20240501);
  // Both ends are included: pick(5) gives 0 to 5, so an index into `pieces` needs size() - 1.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  for (int round = 0; round < 20000; ++round) {
    std::vector<OsString> args;
    const std::size_t count = pick(5);
    for (std::size_t i = 0; i < count; ++i) {
      std::string element;
      const std::size_t length = pick(4);
      for (std::size_t j = 0; j < length; ++j) element += pieces[pick(pieces.size() - 1)];
      args.emplace_back(std::move(element));
    }
    std::string trace = "args:";
    for (const auto& a : args) trace += " [" + a.bytes() + "]";
    SCOPED_TRACE(trace);
    const auto values = parse_arguments(args);
    if (values) {
      EXPECT_TRUE(values->has(Input));
      continue;
    }
    const ParseError& e = values.error();
    EXPECT_FALSE(e.similar_long && e.escape_tip);
    if (e.kind == ParseErrorKind::MissingValue) {
      EXPECT_EQ(e.arg_text, "--output <OUTPUT>");
    }
    // Only a surplus plain value, which gets neither tip, is quoted as it stands.
    if (e.kind == ParseErrorKind::UnexpectedArgument && (e.escape_tip || e.similar_long)) {
      EXPECT_TRUE(e.arg_text.starts_with("-")) << e.arg_text;
    }
  }
}

TEST(UsageName, FileNameOfTheProgramPath) {
  struct Case {
    const char* program;
    std::string expected;
  } cases[] = {
      {"flip-text", "flip-text"},
      {"/usr/local/bin/flip-text", "flip-text"},
      {"/opt/tools/flip-text.exe", "flip-text.exe"},
      {"./renamed", "renamed"},
      {"/opt/\xc3\xa9", "\xc3\xa9"},
      // No file name, or one that is not valid Unicode: the command name.
      {"", "flip-text"},
      {"/usr/bin/", "flip-text"},
      {".", "flip-text"},
      {"bin/..", "flip-text"},
      {"/opt/fl\xffip", "flip-text"},
  };
  for (const Case& c : cases) {
    // The path goes in as bytes. One with "\xff" in its last part must give the command name as a
    // whole, not a name with a replacement character in it.
    EXPECT_EQ(usage_name(OsString(c.program)), c.expected) << c.program;
  }
}

}  // namespace
}  // namespace flip
