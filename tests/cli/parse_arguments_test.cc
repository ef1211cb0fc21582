/*
 * Runs parse_arguments on the program's own completed definition and checks both what it accepts
 * and how it fails. A table pairs argument lists with the exact record or error expected, and
 * small helper functions build those errors so that a row shows only what sets it apart.
 * Successful parses go on through fill_cli, so the table checks the final settings rather than the
 * raw records. A second test pins the raw records, their order and their origins, and a third
 * feeds in random argument lists and checks rules that hold for any outcome. PrintTo sits outside
 * the unnamed namespace, beside ParseError, where GoogleTest finds it by argument-dependent
 * lookup.
 */
#include "cli/parse_arguments.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "cli/fill_cli.h"
#include "completed_command.h"

namespace flip {

// Readable failures: the fields that matter, not bytes.
void PrintTo(const ParseError& e, std::ostream* os) {
  // Indexed by the numeric value of the kind, so the names must stay in the order of
  // ParseErrorKind, and a new kind needs a name here or the lookup reads past the array.
  static const char* const kKinds[] = {
      "UnexpectedArgument",       "UnexpectedValue", "MissingValue",  "RepeatedArgument",
      "MissingRequiredArguments", "InvalidEncoding", "HelpRequested", "VersionRequested"};
  *os << kKinds[static_cast<int>(e.kind)] << " arg_text='" << e.arg_text << "' value_text='"
      << e.value_text << "' prior='" << e.prior_arg_text << "' similar='"
      << e.similar_long.value_or("(none)") << "' escape_tip=" << e.escape_tip << " missing=[";
  // Every item is followed by a comma, so an empty list prints as [] and a list holding one empty
  // string as [,].
  for (const auto& m : e.missing_list) *os << m << ",";
  *os << "] usage_present=[";
  for (const auto& u : e.usage_present) *os << u << ",";
  *os << "] form=" << (e.form == RequestForm::Long ? "long" : "short");
}

namespace {

constexpr const char* kEsc = "\xff";  // a byte that is never valid UTF-8

// The record a successful parse should give.
struct Record {
  std::string input;
  // The defaults match a command line that gives only the input, so a row names just the fields
  // that differ.
  bool file = false;
  // Unset means that no output was given, which differs from an output with empty text.
  std::optional<std::string> output{};  // bytes
  bool line_by_line = false;
};

using Outcome = std::variant<Record, ParseError>;

// The alternative held by `expected` decides what the test demands: a Record means the parse must
// succeed, a ParseError that it must fail with exactly that error.
struct Case {
  std::vector<std::string> args;  // after the program name
  Outcome expected;
};

// The defaults describe the plain case, an unknown option with no similar name and nothing
// recorded before it, for which the tip about escaping with `--` is expected.
ParseError unexpected(std::string arg, std::vector<std::string> usage = {}, bool escape_tip = true,
                      std::optional<std::string> similar = {}) {
  return {.kind = ParseErrorKind::UnexpectedArgument,
          .arg_text = std::move(arg),
          .similar_long = std::move(similar),
          .escape_tip = escape_tip,
          .usage_present = std::move(usage)};
}
// A second plain value, such as "b" in `a b`, gets neither a suggestion nor the escape tip.
ParseError surplus(std::string arg) {
  return unexpected(std::move(arg), {}, false);
}
// A suggestion takes the place of the escape tip, hence the false; the random test checks that the
// two never occur together.
ParseError suggested(std::string arg, std::string similar, std::vector<std::string> usage) {
  return unexpected(std::move(arg), std::move(usage), false, std::move(similar));
}
// `value` is the text after the equals sign and may be empty: `--file=` expects an empty
// value_text, not a different error.
ParseError unexpected_value(std::string arg, std::string value, std::vector<std::string> usage) {
  return {.kind = ParseErrorKind::UnexpectedValue,
          .arg_text = std::move(arg),
          .value_text = std::move(value),
          .usage_present = std::move(usage)};
}
// The error names the option by its display text, however it was typed: `-o`, `--output=` and
// `-o=` all expect this same value.
const ParseError kMissingOutput{.kind = ParseErrorKind::MissingValue,
                                .arg_text = "--output <OUTPUT>"};
// Both fields carry the same display text even when the two spellings differ, as in `-f --file`.
// The argument is copied into each, since moving it into the first would leave the second without
// its text.
ParseError repeated(std::string arg) {
  return {.kind = ParseErrorKind::RepeatedArgument, .arg_text = arg, .prior_arg_text = arg};
}
// Only `input` is required, so the missing list is fixed and just the usage names vary from row to
// row.
ParseError missing_input(std::vector<std::string> usage) {
  return {.kind = ParseErrorKind::MissingRequiredArguments,
          .missing_list = {"<INPUT>"},
          .usage_present = std::move(usage)};
}
// Carries no argument text, because the row `\xff -f` expects the same bare error as `\xff` alone.
const ParseError kInvalidEncoding{.kind = ParseErrorKind::InvalidEncoding};
// The form follows the spelling of the request, Short for `-h` and Long for `--help`; PrintTo
// shows it in a failure.
ParseError help(RequestForm form) {
  return {.kind = ParseErrorKind::HelpRequested, .form = form};
}
ParseError version(RequestForm form) {
  return {.kind = ParseErrorKind::VersionRequested, .form = form};
}
// Shared by the rows that give the same two flags clustered, swapped, after the input or in their
// long forms, which must all end in the same record.
const Record kNotesByLine{.input = "notes.txt", .file = true, .line_by_line = true};

// Each row is parsed on its own, so rows can be added anywhere. Usage names are listed in the
// expected order: `-l -f` gives line_by_line, file, input. One equals sign after an option is a
// separator and the rest is value, so `-o=out.txt` gives "out.txt" and `-o==x` gives "=x". In a
// cluster, `-o` takes what follows as its value: `-ofl` outputs to "fl" and sets no flag. Where
// several things are wrong, the row fixes which error wins: `-o -x` reports the unknown `-x`,
// while `-o -f` reports the missing value.
const Case kCases[] = {
    // Required input and surplus values.
    {{}, missing_input({"input"})},
    {{"-f"}, missing_input({"file", "input"})},
    {{"-l", "-f"}, missing_input({"line_by_line", "file", "input"})},
    {{"-o", "out.txt"}, missing_input({"output", "input"})},
    {{"-o", "-"}, missing_input({"output", "input"})},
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
    {{"-o", "--file=x"}, unexpected_value("--file", "x", {"file"})},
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
    {{"--"}, missing_input({"input"})},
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
    {{"--fil", "x"}, suggested("--fil", "--file", {"file", "Cli"})},
    {{"--fil=x"}, suggested("--fil", "--file", {"file", "Cli"})},
    {{"x", "--fil"}, suggested("--fil", "--file", {"input", "Cli", "file"})},
    {{"-f", "--fil"}, suggested("--fil", "--file", {"file", "Cli"})},
    {{"-l", "--fil"}, suggested("--fil", "--file", {"line_by_line", "Cli", "file"})},
    {{"--hlep"}, suggested("--hlep", "--help", {"help"})},
    {{"x", "--hlep"}, suggested("--hlep", "--help", {"input", "Cli", "help"})},
    {{"--fel", "x"}, suggested("--fel", "--help", {"help"})},
    {{"--outzz"}, suggested("--outzz", "--output", {"output", "Cli"})},
    {{"--f"}, suggested("--f", "--file", {"file", "Cli"})},
    {{"--l"}, unexpected("--l")},
    {{"--FILE", "x"}, unexpected("--FILE")},
    {{"--out", "x"}, suggested("--out", "--output", {"output", "Cli"})},
    {{"--bogus", "--help"}, unexpected("--bogus")},
    {{"notes.txt", "--zzz"}, unexpected("--zzz", {"input", "Cli"})},
    {{"--=x"}, unexpected("--")},

    // A value attached to a flag.
    {{"--file=yes", "x"}, unexpected_value("--file", "yes", {"file"})},
    {{"--file=", "x"}, unexpected_value("--file", "", {"file"})},
    {{"-l", "--file=yes", "x"}, unexpected_value("--file", "yes", {"line_by_line", "Cli", "file"})},
    {{"x", "--file=yes"}, unexpected_value("--file", "yes", {"file"})},
    {{"x", "-l", "--file=yes"}, unexpected_value("--file", "yes", {"Cli", "line_by_line", "file"})},
    {{"--help=x"}, unexpected_value("--help", "x", {"help"})},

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
    {{"--fi\xffle"}, suggested("--fi\xef\xbf\xbdle", "--file", {"file", "Cli"})},
    {{"--\xff"}, unexpected("--\xef\xbf\xbd")},
    {{"--file=\xff", "x"}, unexpected_value("--file", "\xef\xbf\xbd", {"file"})},
    {{"-f\xffx", "y"}, unexpected("-\xef\xbf\xbdx")},
    {{"-\xff"}, unexpected("-\xef\xbf\xbd")},
};

// The brackets make empty arguments and spaces visible: a single empty argument shows as "args:
// []", no arguments as "args:".
std::string describe(const std::vector<std::string>& args) {
  std::string text = "args:";
  for (const auto& a : args) text += " [" + a + "]";
  return text;
}

TEST(ParseArguments, OutcomeTable) {
  const CommandSpec cmd = completed();
  for (const Case& c : kCases) {
    SCOPED_TRACE(describe(c.args));
    std::vector<OsString> args;
    // Built from raw bytes, so rows with invalid UTF-8 reach the parser as they stand.
    for (const auto& a : c.args) args.emplace_back(a);
    const auto values = parse_arguments(cmd, args);
    if (const auto* error = std::get_if<ParseError>(&c.expected)) {
      // A failed ASSERT leaves the whole test, so the rows after it are not run; it has to, as
      // error() may only be called when there is no value.
      ASSERT_FALSE(values) << "parsed, expected an error";
      // Compares the errors as whole values, so a field that a row leaves at its default is
      // checked as well.
      EXPECT_EQ(values.error(), *error);
      continue;
    }
    const Record& want = std::get<Record>(c.expected);
    // The streamed message is evaluated only when the assertion fails, which is exactly when
    // error() may be called. It prints through the PrintTo above.
    ASSERT_TRUE(values) << ::testing::PrintToString(values.error());
    const auto cli = fill_cli(*values);
    ASSERT_TRUE(cli);
    EXPECT_EQ(cli->input, want.input);
    EXPECT_EQ(cli->file, want.file);
    // Compared as optional bytes, so a missing output and an empty one stay distinct and a path
    // that is not UTF-8 can still be checked.
    EXPECT_EQ(cli->output ? std::optional(cli->output->bytes()) : std::nullopt, want.output);
    EXPECT_EQ(cli->line_by_line, want.line_by_line);
  }
}

// Records come in the order first stored, the group right after its first member, then the
// defaults in definition order.
TEST(ParseArguments, ValueRecordsAndOrigins) {
  const CommandSpec cmd = completed();
  // The input stands between two options and `-oout` has its value attached, so the order of the
  // records can be told apart from definition order, where `input` comes first.
  const std::vector<OsString> args = {OsString("-l"), OsString("notes.txt"), OsString("-oout")};
  const auto values = parse_arguments(cmd, args);
  ASSERT_TRUE(values);
  using enum ValueOrigin;
  // The group's values are the ids of its members in the order given. `file` was not given, so it
  // appears last, with its default, and is absent from the group.
  const std::vector<ValueRecord> expected = {
      {"line_by_line", false, {true}, FromCommandLine},
      {"Cli",
       true,
       {std::string("line_by_line"), std::string("input"), std::string("output")},
       FromCommandLine},
      {"input", false, {std::string("notes.txt")}, FromCommandLine},
      {"output", false, {OsString("out")}, FromCommandLine},
      {"file", false, {false}, FromDefault},
  };
  // Stops on a different count, since the loop would otherwise index past the shorter list.
  ASSERT_EQ(values->records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(values->records[i].id, expected[i].id);
    EXPECT_EQ(values->records[i].is_group, expected[i].is_group);
    EXPECT_EQ(values->records[i].values, expected[i].values);
    EXPECT_EQ(values->records[i].origin, expected[i].origin);
  }
}

// Arbitrary vectors built from the pieces that steer the grammar: nothing crashes, every
// success yields a complete record, and the error values stay within their kinds' shapes.
TEST(ParseArguments, GeneratedVectors) {
  const CommandSpec cmd = completed();
  // Pieces are joined without separators, so "--", "fil", "=" and "a" can form `--fil=a`, and "-",
  // "f", "o" a cluster. The list also holds bytes that are not valid UTF-8, a two-byte character
  // beside its first byte alone, and an empty piece.
  const std::vector<std::string> pieces = {"-",        "--",      "=",    "f",      "o",
                                           "l",        "h",       "V",    "x",      "\xff",
                                           "\xc3\xa9", "\xc3",    "file", "output", "line-by-line",
                                           "help",     "version", "fil",  "a",      " ",
                                           ""};
  // The fixed seed makes a failure repeatable with the same standard library. Another library may
  // draw different lists, because the standard does not fix how uniform_int_distribution uses the
  // generator.
  std::mt19937 rng(20240501);
  // Both ends are included: pick(5) gives 0 to 5, which is why an index into `pieces` is drawn
  // with size() - 1.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n)(rng); };
  for (int round = 0; round < 20000; ++round) {
    std::vector<OsString> args;
    const std::size_t count = pick(5);
    for (std::size_t i = 0; i < count; ++i) {
      std::string element;
      // Zero pieces give an empty argument, which is a case of its own and not the same as no
      // argument.
      const std::size_t length = pick(4);
      for (std::size_t j = 0; j < length; ++j) element += pieces[pick(pieces.size() - 1)];
      args.emplace_back(std::move(element));
    }
    // Built before the parse, so that any failure below prints the list that caused it. Invalid
    // bytes go in unescaped.
    std::string trace = "args:";
    for (const auto& a : args) trace += " [" + a.bytes() + "]";
    SCOPED_TRACE(trace);
    const auto values = parse_arguments(cmd, args);
    if (values) {
      // `input` is required and has no default, so a successful parse must have taken it from the
      // command line.
      const ValueRecord* input = values->find("input");
      ASSERT_TRUE(input);
      EXPECT_EQ(input->origin, ValueOrigin::FromCommandLine);
      // fill_cli also fails without `file` or `line_by_line`, so this shows that the parser
      // supplied their defaults when they were not given.
      ASSERT_TRUE(fill_cli(*values));
      continue;
    }
    const ParseError& e = values.error();
    EXPECT_FALSE(e.similar_long && e.escape_tip);
    // Plain messages belong to the errors of fill_cli, which cannot occur here because
    // parse_arguments made this one.
    EXPECT_FALSE(e.plain_message);
    // `output` is the only option that takes a value, so a missing value can concern no other.
    if (e.kind == ParseErrorKind::MissingValue) {
      EXPECT_EQ(e.arg_text, "--output <OUTPUT>");
    }
    // Only a surplus plain value, which gets neither tip, is quoted as it stands.
    if (e.kind == ParseErrorKind::UnexpectedArgument && (e.escape_tip || e.similar_long)) {
      EXPECT_TRUE(e.arg_text.starts_with("-")) << e.arg_text;
    }
  }
}

}  // namespace
}  // namespace flip
