#include "cli/render_help.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/render_usage.h"
#include "cli/screen_text.h"
#include "text/utf8.h"

namespace flip {
namespace {

constexpr std::string_view kIndent = "  ";
constexpr std::size_t kShortColumn = 4;  // "-f, ", or four spaces for a long name alone
constexpr std::size_t kGap = 2;          // between the widest signature and the help column
constexpr std::size_t kNextLineIndent = 8;
constexpr std::size_t kLineWidth = 100;
constexpr double kNextLineRatio = 0.40;
constexpr std::size_t kMinSpecWidth = 2;  // "-x"
constexpr std::size_t kNoOrdinal = 999;

// The texts one help request shows; the long form takes the long texts where there are any.
struct HelpTexts {
  bool use_long;

  const std::string& about(const CommandSpec& cmd) const {
    return use_long && cmd.long_about ? *cmd.long_about : cmd.about;
  }
  const std::optional<std::string>& before(const CommandSpec& cmd) const {
    return use_long && cmd.before_long_help ? cmd.before_long_help : cmd.before_help;
  }
  const std::optional<std::string>& after(const CommandSpec& cmd) const {
    return use_long && cmd.after_long_help ? cmd.after_long_help : cmd.after_help;
  }
  const std::string& help(const ArgSpec& arg) const {
    return use_long && arg.long_help ? *arg.long_help : arg.help;
  }
};

// One argument row, split into the short column ("-f, "), the signature ("--output <OUTPUT>") and
// the help text.
struct Row {
  const ArgSpec* arg;
  StyledText lead;
  StyledText signature;
  std::size_t signature_width;
  std::string help;

  bool short_only() const { return arg->short_name && !arg->long_name; }
  // Only these count towards the widest signature; a short flag alone fits the minimum.
  bool sets_width() const { return arg->takes_value() || arg->long_name || !arg->short_name; }
};

Row make_row(const ArgSpec& arg, const HelpTexts& texts) {
  Row row{&arg, {}, {}, 0, texts.help(arg)};
  if (arg.short_name && arg.long_name) {
    push_styled(row.lead, StyleRole::Literal, short_flag_text(arg));
    row.lead.append(", ");
  } else if (arg.long_name) {
    row.lead.append(std::string(kShortColumn, ' '));
  }
  // The signature is written as the usage line writes the argument.
  append_usage_element(row.signature, arg);
  row.signature_width = display_width(row.signature);
  return row;
}

// Options sort by display ordinal, then by a key text: a short name (ASCII capitals folded,
// lower-case letters before everything else), or the long name when there is no short one.
std::pair<std::size_t, std::string> option_key(const ArgSpec& arg) {
  std::string text;
  if (arg.short_name) {
    const char32_t c = *arg.short_name;
    const bool upper = c >= U'A' && c <= U'Z';
    const bool lower = c >= U'a' && c <= U'z';
    append_utf8(text, upper ? c - U'A' + U'a' : c);
    text += lower ? "0" : "1";
  } else if (arg.long_name) {
    text = *arg.long_name;
  }
  return {arg.display_ordinal.value_or(kNoOrdinal), std::move(text)};
}

struct Section {
  std::string_view heading;
  bool positional;
  std::vector<Row> rows;
};

std::size_t widest_signature(const Section& section) {
  std::size_t widest = kMinSpecWidth;
  for (const Row& row : section.rows) {
    if (row.sets_width()) widest = std::max(widest, row.signature_width);
  }
  return widest;
}

// Next-line mode: the signature column takes more than 40% of the line and some help text does not
// fit in what is left of it.
bool wants_next_line(const Section& section, std::size_t widest) {
  const std::size_t column =
      kIndent.size() + widest + (section.positional ? kGap : kShortColumn + kGap);
  return std::ranges::any_of(section.rows, [&](const Row& row) {
    return column <= kLineWidth &&
           static_cast<double>(column) / static_cast<double>(kLineWidth) > kNextLineRatio &&
           display_width(row.help) > kLineWidth - column;
  });
}

void append_section(StyledText& out, const Section& section) {
  push_styled(out, StyleRole::Heading, std::string(section.heading) + ":");
  out.append("\n");
  const std::size_t widest = widest_signature(section);
  const bool next_line = wants_next_line(section, widest);
  for (std::size_t i = 0; i < section.rows.size(); ++i) {
    const Row& row = section.rows[i];
    if (i > 0) out.append("\n");
    out.append(kIndent);
    out.append(row.lead.bytes());
    out.append(row.signature.bytes());
    if (next_line) {
      out.append("\n");
      out.append(kIndent);
      out.append(std::string(kNextLineIndent, ' '));
    } else {
      const std::size_t column = widest + (row.short_only() ? kShortColumn + kGap : kGap);
      out.append(std::string(column > row.signature_width ? column - row.signature_width : 0, ' '));
    }
    out.append(row.help);
  }
}

void append_all_args(StyledText& out, const CommandSpec& cmd, const HelpTexts& texts) {
  Section positionals{"Arguments", true, {}};
  Section options{"Options", false, {}};
  for (const ArgSpec& arg : cmd.args) {
    if (arg.hidden) continue;
    (arg.is_positional() ? positionals : options).rows.push_back(make_row(arg, texts));
  }
  std::ranges::stable_sort(positionals.rows, {}, [](const Row& r) { return r.arg->position; });
  std::ranges::stable_sort(options.rows, {}, [](const Row& r) { return option_key(*r.arg); });

  bool first = true;
  for (const Section* section : {&positionals, &options}) {
    if (section->rows.empty()) continue;
    if (!first) out.append("\n\n");
    append_section(out, *section);
    first = false;
  }
}

}  // namespace

StyledText render_help(const CommandSpec& cmd, RequestForm form) {
  const HelpTexts texts{form == RequestForm::Long && cmd.long_help_exists};
  StyledText out;
  // "{before-help}{about-with-newline}\n{usage-heading} {usage}\n\n{all-args}{after-help}"
  if (const auto& before = texts.before(cmd)) {
    out.append(*before);
    out.append("\n\n");
  }
  if (const std::string& about = texts.about(cmd); !about.empty()) {
    out.append(about);
    out.append("\n");
  }
  out.append("\n");
  push_styled(out, StyleRole::UsageHeading, "Usage:");
  out.append(" ");
  out.append(render_usage(cmd, {}).bytes());
  out.append("\n\n");
  append_all_args(out, cmd, texts);
  if (const auto& after = texts.after(cmd)) {
    out.append("\n\n");
    out.append(*after);
  }
  StyledText screen = without_trailing_space(out);
  screen.append("\n");
  return screen;
}

}  // namespace flip
