/*
 * Checks the command definition after complete_command has filled it in, its key table, and the
 * step that turns value records into the final settings. The table of expected arguments and the
 * key-table test both rely on definition order, so adding or moving an argument means changing
 * both. Each test makes its own CommandSpec, which lets some of them alter it without affecting
 * the others. The last test builds its value records by hand and so does not depend on the parser.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/build_command.h"
#include "cli/fill_cli.h"
#include "completed_command.h"

namespace flip {
namespace {

// What one completed argument should look like; an empty optional or list means the definition
// should hold nothing there.
struct ArgRow {
  const char* id;
  char32_t short_name;    // 0: none
  const char* long_name;  // null: none
  ArgRole role;
  bool required;
  std::optional<ValueKind> kind;
  std::size_t values_per_occurrence;
  std::vector<std::string> defaults;
  std::vector<std::string> when_present;
  // Counts from 1, unlike the argument indexes, and is set only for `input`.
  std::optional<std::size_t> position;
  // Runs from 0 to 2 over `file`, `output` and `line_by_line`; the other rows expect none.
  std::optional<std::size_t> ordinal;
  const char* display;
  const char* help;
};

// Row order is part of the test, since row i is compared with cmd.args[i]. The two flags take no
// values of their own: they default to "false" and store "true" when present.
const ArgRow kArgs[] = {
    {"input",
     0,
     nullptr,
     ArgRole::StoreValue,
     true,
     ValueKind::Text,
     1,
     {},
     {},
     1,
     {},
     "<INPUT>",
     "The input text or file path to hash"},
    {"file",
     U'f',
     "file",
     ArgRole::SetFlag,
     false,
     ValueKind::Boolean,
     0,
     {"false"},
     {"true"},
     {},
     0,
     "--file",
     "Specify if the input is a file"},
    {"output",
     U'o',
     "output",
     ArgRole::StoreValue,
     false,
     ValueKind::Path,
     1,
     {},
     {},
     {},
     1,
     "--output <OUTPUT>",
     "Output file path (optional)"},
    {"line_by_line",
     U'l',
     "line-by-line",
     ArgRole::SetFlag,
     false,
     ValueKind::Boolean,
     0,
     {"false"},
     {"true"},
     {},
     2,
     "--line-by-line",
     "Reverse by line instead of the whole content"},
    {"help", U'h', "help", ArgRole::ShowHelp, false, {}, 0, {}, {}, {}, {}, "--help", "Print help"},
    {"version",
     U'V',
     "version",
     ArgRole::ShowVersion,
     false,
     {},
     0,
     {},
     {},
     {},
     {},
     "--version",
     "Print version"},
};

TEST(CompleteCommand, ArgumentsInDefinitionOrder) {
  const CommandSpec cmd = completed();
  // Has to stop the test on a different count, because the loop uses indexes of cmd.args to read
  // kArgs and could run past its end.
  ASSERT_EQ(cmd.args.size(), std::size(kArgs));
  for (std::size_t i = 0; i < cmd.args.size(); ++i) {
    const ArgSpec& arg = cmd.args[i];
    const ArgRow& row = kArgs[i];
    SCOPED_TRACE(row.id);
    EXPECT_EQ(arg.id, row.id);
    // A zero in the row stands for no short name, so it becomes an empty optional before the
    // comparison.
    EXPECT_EQ(arg.short_name, row.short_name ? std::optional(row.short_name) : std::nullopt);
    // The null check comes first because a std::string must not be built from a null pointer.
    EXPECT_EQ(arg.long_name,
              row.long_name ? std::optional<std::string>(row.long_name) : std::nullopt);
    EXPECT_EQ(arg.role, row.role);
    EXPECT_EQ(arg.required, row.required);
    EXPECT_EQ(arg.value_kind, row.kind);
    EXPECT_EQ(arg.values_per_occurrence, row.values_per_occurrence);
    EXPECT_EQ(arg.default_values, row.defaults);
    EXPECT_EQ(arg.value_when_present, row.when_present);
    EXPECT_EQ(arg.position, row.position);
    EXPECT_EQ(arg.display_ordinal, row.ordinal);
    EXPECT_EQ(display_text(arg), row.display);
    EXPECT_EQ(arg.help, row.help);
    EXPECT_FALSE(arg.long_help);
    EXPECT_FALSE(arg.hidden);
  }
}

TEST(CompleteCommand, Metadata) {
  const CommandSpec cmd = completed();
  EXPECT_EQ(cmd.name, "flip-text");
  EXPECT_EQ(cmd.version, "0.1.3");
  EXPECT_EQ(cmd.about, "A CLI tool to encode strings and files using Flip-Text encoding");
  EXPECT_FALSE(cmd.long_about);
  EXPECT_FALSE(cmd.usage_name);
  EXPECT_EQ(cmd.program_name(), "flip-text");
  EXPECT_FALSE(cmd.long_help_exists);
  ASSERT_EQ(cmd.groups.size(), 1u);
  // The group lists the program's own four arguments and leaves out help and version.
  EXPECT_EQ(cmd.groups[0].id, "Cli");
  EXPECT_EQ(cmd.groups[0].members,
            (std::vector<std::string>{"input", "file", "output", "line_by_line"}));
  EXPECT_FALSE(cmd.groups[0].required);
  // The three numbered options hold 0, 1 and 2, so 3 is the next free number.
  EXPECT_EQ(cmd.next_display_ordinal, 3u);
}

TEST(CompleteCommand, SecondCallChangesNothing) {
  CommandSpec cmd = completed();
  // completed() has already run this once, so a second run must not add help, version or their
  // keys again.
  complete_command(cmd);
  EXPECT_EQ(cmd.args.size(), 6u);
  EXPECT_EQ(cmd.keys.entries().size(), completed().keys.entries().size());
}

TEST(CompleteCommand, LongHelpChoosesTheHelpTexts) {
  CommandSpec cmd = build_command();
  // One argument with a long text is enough to change both help texts. It is set before
  // completion, which is when those texts are chosen.
  cmd.args[1].long_help = "A longer text";
  complete_command(cmd);
  EXPECT_TRUE(cmd.long_help_exists);
  const ArgSpec* help = cmd.find_arg("help");
  ASSERT_TRUE(help);
  EXPECT_EQ(help->help, "Print help (see more with '--help')");
  EXPECT_EQ(help->long_help, "Print help (see a summary with '-h')");
}

TEST(KeyTable, OrderAndLookups) {
  const CommandSpec cmd = completed();
  // `input` has one key, its position, and the other five arguments have a short name followed by
  // a long one: 1 + 5 * 2 = 11 entries.
  const std::vector<KeyTable::Key> expected = {
      std::size_t{1},        U'f', std::string("file"),         U'o',
      std::string("output"), U'l', std::string("line-by-line"), U'h',
      std::string("help"),   U'V', std::string("version")};
  // Runs parallel to `expected`, giving the index in cmd.args that each key leads to; an argument
  // with two names appears twice.
  const std::vector<std::size_t> indexes = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
  ASSERT_EQ(cmd.keys.entries().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(cmd.keys.entries()[i].key, expected[i]) << i;
    EXPECT_EQ(cmd.keys.entries()[i].arg_index, indexes[i]) << i;
  }
  EXPECT_EQ(cmd.keys.long_names(),
            (std::vector<std::string_view>{"file", "output", "line-by-line", "help", "version"}));
  EXPECT_EQ(cmd.keys.find_position(1), 0u);
  EXPECT_FALSE(cmd.keys.find_position(2));
  EXPECT_EQ(cmd.keys.find_short(U'V'), 5u);
  // Names match exactly: case counts, and a prefix such as "out" finds nothing here.
  EXPECT_FALSE(cmd.keys.find_short(U'v'));
  EXPECT_FALSE(cmd.keys.find_short(U'F'));
  EXPECT_EQ(cmd.keys.find_long("line-by-line"), 3u);
  EXPECT_FALSE(cmd.keys.find_long("out"));
  EXPECT_FALSE(cmd.keys.find_long("FILE"));
}

// A record that lacks what the Cli needs fails with the plain message of the first gap.
TEST(FillCli, MissingValuesGivePlainMessages) {
  const ValueRecord input{"input", false, {std::string("x")}, ValueOrigin::FromCommandLine};
  const ValueRecord file{"file", false, {false}, ValueOrigin::FromDefault};
  const ValueRecord lines{"line_by_line", false, {true}, ValueOrigin::FromCommandLine};
  // The cases lack everything, then `file`, then `line_by_line`. None of them holds `output` and
  // no message names it, as it is optional. The last puts `file` before `input`, so the records
  // need not follow definition order.
  struct Case {
    std::vector<ValueRecord> records;
    const char* message;
  } cases[] = {
      {{}, "The following required argument was not provided: input"},
      {{input, lines}, "The following required argument was not provided: file"},
      {{file, input}, "The following required argument was not provided: line_by_line"},
  };
  for (const Case& c : cases) {
    const auto result = fill_cli(ArgValues{c.records});
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().kind, ParseErrorKind::MissingRequiredArguments);
    EXPECT_EQ(result.error().plain_message, c.message);
    EXPECT_TRUE(result.error().usage_present.empty());
  }
  // The byte 0xFF is not valid UTF-8, so this also checks that the path reaches the result with
  // its bytes unchanged.
  const ValueRecord output{"output", false, {OsString("o\xff")}, ValueOrigin::FromCommandLine};
  const auto cli = fill_cli(ArgValues{{input, file, output, lines}});
  ASSERT_TRUE(cli);
  EXPECT_EQ(cli->input, "x");
  EXPECT_FALSE(cli->file);
  EXPECT_EQ(cli->output, OsString("o\xff"));
  EXPECT_TRUE(cli->line_by_line);
}

}  // namespace
}  // namespace flip
