/*
 * Checks the usage line that render_usage builds from a completed CommandSpec and a list of
 * argument ids. A table compares plain text for many id lists, then a second test compares raw
 * bytes to pin down which parts are styled. The last test edits the definition before completing
 * it, because the [OPTIONS] tag depends on the arguments and groups and not on the id list.
 */
#include "cli/render_usage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/build_command.h"
#include "completed_command.h"

namespace flip {
namespace {

constexpr const char* kGroup = "<INPUT|--file|--output <OUTPUT>|--line-by-line>";

struct UsageCase {
  const char* usage_name;  // null: none was set
  // Order matters among options only: {"input", "output"} still gives "--output <OUTPUT> <INPUT>".
  // A repeated id is shown once, and <INPUT> appears even when the list leaves it out.
  std::vector<std::string> ids;
  std::string line;
};

const UsageCase kUsageCases[] = {
    // The plain line.
    {nullptr, {}, "flip-text [OPTIONS] <INPUT>"},
    {"flip-text.exe", {}, "flip-text.exe [OPTIONS] <INPUT>"},
    // Lists without the group: options in the order first met, then the positional.
    {nullptr, {"input"}, "flip-text <INPUT>"},
    {nullptr, {"file", "input"}, "flip-text --file <INPUT>"},
    {nullptr, {"file"}, "flip-text --file <INPUT>"},
    {nullptr, {"line_by_line", "file", "input"}, "flip-text --line-by-line --file <INPUT>"},
    {nullptr, {"output", "input"}, "flip-text --output <OUTPUT> <INPUT>"},
    {nullptr, {"input", "output"}, "flip-text --output <OUTPUT> <INPUT>"},
    {nullptr, {"help"}, "flip-text --help <INPUT>"},
    {nullptr, {"file", "file", "input"}, "flip-text --file <INPUT>"},
    {"flip-text.exe", {"file", "input"}, "flip-text.exe --file <INPUT>"},
    // The group covers its members wherever they stand in the list.
    {nullptr, {"file", "Cli"}, std::string("flip-text ") + kGroup},
    {nullptr, {"input", "Cli", "file"}, std::string("flip-text ") + kGroup},
    {nullptr, {"line_by_line", "Cli", "file"}, std::string("flip-text ") + kGroup},
    {"flip-text.exe", {"output", "Cli"}, std::string("flip-text.exe ") + kGroup},
    // help is no member: it is shown on its own, before the group.
    {nullptr, {"file", "Cli", "help"}, std::string("flip-text --help ") + kGroup},
    {nullptr, {"help", "file", "Cli"}, std::string("flip-text --help ") + kGroup},
};

TEST(RenderUsage, Lines) {
  for (const UsageCase& c : kUsageCases) {
    // The null check must come first, since building a std::string from a null pointer is
    // undefined; with nullopt the expected lines start with "flip-text".
    const CommandSpec cmd =
        completed(c.usage_name ? std::optional<std::string>(c.usage_name) : std::nullopt);
    std::string ids;
    for (const std::string& id : c.ids) ids += id + " ";
    EXPECT_EQ(plain_text(render_usage(cmd, c.ids)), c.line) << "ids: " << ids;
  }
}

TEST(RenderUsage, RolesOfTheElements) {
  const CommandSpec cmd = completed();
  const std::vector<std::string> options = {"output", "file", "input"};
  // Bold covers the program name and the option names, each closed by its own reset; the
  // placeholders stay unstyled.
  EXPECT_EQ(render_usage(cmd, options).bytes(),
            "\x1b[1mflip-text\x1b[0m \x1b[1m--output\x1b[0m <OUTPUT> \x1b[1m--file\x1b[0m <INPUT>");
  EXPECT_EQ(render_usage(cmd, {}).bytes(), "\x1b[1mflip-text\x1b[0m [OPTIONS] <INPUT>");
  const std::vector<std::string> group = {"file", "Cli"};
  // Inside the group even --file and --output carry no escape sequences, so kGroup matches byte
  // for byte.
  EXPECT_EQ(render_usage(cmd, group).bytes(), std::string("\x1b[1mflip-text\x1b[0m ") + kGroup);
}

// "[OPTIONS]" appears only while some option may be added freely.
TEST(RenderUsage, OptionsTagFollowsTheDefinition) {
  CommandSpec in_required_group = build_command();
  // Set before complete_command, so that completion works on the changed group.
  in_required_group.groups[0].required = true;
  complete_command(in_required_group);
  EXPECT_EQ(plain_text(render_usage(in_required_group, {})), "flip-text <INPUT>");

  CommandSpec all_hidden = build_command();
  // Hides the options but keeps the positional, so <INPUT> must still be printed.
  for (ArgSpec& arg : all_hidden.args) arg.hidden = !arg.is_positional();
  complete_command(all_hidden);
  EXPECT_EQ(plain_text(render_usage(all_hidden, {})), "flip-text <INPUT>");
}

}  // namespace
}  // namespace flip
