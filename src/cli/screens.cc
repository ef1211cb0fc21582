// SPDX-License-Identifier: MIT
#include "cli/screens.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "os/os.h"
#include "term/styled_writer.h"
#include "text/utf8.h"

namespace flip {
namespace {

constexpr std::string_view kIndent = "  ";
constexpr std::size_t kShortColumn = 4;  // "-f, ", or four spaces for a long name alone
constexpr std::size_t kGap = 2;          // between the widest signature and the help column
constexpr std::size_t kNextLineIndent = 8;
constexpr std::size_t kLineWidth = 100;
constexpr double kNextLineRatio = 0.40;
constexpr std::size_t kMinSignatureWidth = 2;  // "-x"

// The columns a plain text takes: one per scalar value.
std::size_t width(std::string_view plain) {
  return count_scalars(plain);
}

// How an argument is written as one element of a usage line, and as the signature of its help
// row: "--output <OUTPUT>", "<INPUT>". Its plain text is display_text(arg).
void append_usage_element(StyledText& out, const ArgRow& arg) {
  if (arg.is_positional()) {
    push_styled(out, StyleRole::Placeholder, value_placeholder(arg));
    return;
  }
  push_styled(out, StyleRole::Literal, flag_text(arg));
  if (arg.takes_value()) {
    push_styled(out, StyleRole::Placeholder, " ");
    push_styled(out, StyleRole::Placeholder, value_placeholder(arg));
  }
}

// --- The usage line ---

// "[OPTIONS]" stands for the options a user may add freely: those that store a value or set a
// flag and are not required.
bool has_free_options() {
  return std::ranges::any_of(kArgs, [](const ArgRow& arg) {
    const bool stores = arg.role == ArgRole::StoreValue || arg.role == ArgRole::SetFlag;
    return stores && !arg.is_positional() && !arg.required;
  });
}

void append_plain(StyledText& out) {
  if (has_free_options()) {
    out.append(" ");
    push_styled(out, StyleRole::Placeholder, "[OPTIONS]");
  }
  for (const ArgRow& arg : kArgs) {
    if (!arg.is_positional() || !arg.required) continue;
    out.append(" ");
    append_usage_element(out, arg);
  }
}

// "<INPUT|--file|--output <OUTPUT>|--line-by-line>": a positional member by its bare value name.
void append_group(StyledText& out) {
  std::string text = "<";
  for (const ArgId id : kCliMembers) {
    const ArgRow& member = arg_row(id);
    if (text.size() > 1) text += '|';
    text += member.is_positional() ? std::string(member.value_name) : display_text(member);
  }
  text += '>';
  push_styled(out, StyleRole::Placeholder, text);
}

void append_listed(StyledText& out, std::span<const UsageItem> items) {
  // 1. The required arguments, then the list; each item counts at its first occurrence.
  std::vector<UsageItem> walk;
  const auto add = [&](const UsageItem& item) {
    if (std::ranges::find(walk, item) == walk.end()) walk.push_back(item);
  };
  for (const ArgRow& arg : kArgs) {
    if (arg.required) add(arg.id);
  }
  for (const UsageItem& item : items) add(item);

  // 2. Coverage is decided over the whole walk before anything is written: a member of the
  //    listed group is shown only inside the group's element.
  const bool group = std::ranges::find(walk, UsageItem(kCli)) != walk.end();
  std::vector<ArgId> options, positionals;
  for (const UsageItem& item : walk) {
    const auto* id = std::get_if<ArgId>(&item);
    if (!id || (group && is_cli_member(*id))) continue;
    (arg_row(*id).is_positional() ? positionals : options).push_back(*id);
  }
  // Positions follow the order of the rows, and so of the ids.
  std::ranges::sort(positionals);

  // 3. Options in the order first met, then the group, then the positionals by position.
  for (const ArgId id : options) {
    out.append(" ");
    append_usage_element(out, arg_row(id));
  }
  if (group) {
    out.append(" ");
    append_group(out);
  }
  for (const ArgId id : positionals) {
    out.append(" ");
    append_usage_element(out, arg_row(id));
  }
}

// "Usage: " and the usage line, as both the help screen and the error screens show it.
void append_usage_line(StyledText& out, std::string_view program,
                       std::span<const UsageItem> items) {
  push_styled(out, StyleRole::UsageHeading, "Usage:");
  out.append(" ");
  out.append(render_usage(program, items).bytes());
}

// --- The help screen ---

struct Section {
  std::string_view heading;
  bool positional;
  std::vector<const ArgRow*> rows;
};

bool short_only(const ArgRow& arg) {
  return arg.short_name != U'\0' && arg.long_name.empty();
}

// Only these count towards the widest signature; a short flag alone fits the minimum.
bool sets_width(const ArgRow& arg) {
  return arg.takes_value() || !arg.long_name.empty() || arg.short_name == U'\0';
}

std::size_t widest_signature(const Section& section) {
  std::size_t widest = kMinSignatureWidth;
  for (const ArgRow* arg : section.rows) {
    if (sets_width(*arg)) widest = std::max(widest, width(display_text(*arg)));
  }
  return widest;
}

// Next-line mode: the signature column takes more than 40% of the line and some help text does
// not fit in what is left of it.
bool wants_next_line(const Section& section, std::size_t widest) {
  const std::size_t column =
      kIndent.size() + widest + (section.positional ? kGap : kShortColumn + kGap);
  if (column > kLineWidth) return false;
  if (static_cast<double>(column) / static_cast<double>(kLineWidth) <= kNextLineRatio) return false;
  return std::ranges::any_of(
      section.rows, [&](const ArgRow* arg) { return width(arg->help) > kLineWidth - column; });
}

void append_row(StyledText& out, const ArgRow& arg, std::size_t widest, bool next_line) {
  // 1. The short column: "-f, ", or four spaces for a long name alone.
  out.append(kIndent);
  if (arg.short_name != U'\0' && !arg.long_name.empty()) {
    std::string short_flag = "-";
    append_utf8(short_flag, arg.short_name);
    push_styled(out, StyleRole::Literal, short_flag);
    out.append(", ");
  } else if (!arg.long_name.empty()) {
    out.append(std::string(kShortColumn, ' '));
  }
  // 2. The signature, as the usage line writes the argument.
  append_usage_element(out, arg);
  // 3. The way to the help column, then the help text.
  if (next_line) {
    out.append("\n");
    out.append(kIndent);
    out.append(std::string(kNextLineIndent, ' '));
  } else {
    const std::size_t column = widest + (short_only(arg) ? kShortColumn + kGap : kGap);
    const std::size_t signature = width(display_text(arg));
    out.append(std::string(column > signature ? column - signature : 0, ' '));
  }
  out.append(arg.help);
}

void append_section(StyledText& out, const Section& section) {
  push_styled(out, StyleRole::Heading, std::string(section.heading) + ":");
  out.append("\n");
  const std::size_t widest = widest_signature(section);
  const bool next_line = wants_next_line(section, widest);
  for (std::size_t i = 0; i < section.rows.size(); ++i) {
    if (i > 0) out.append("\n");
    append_row(out, *section.rows[i], widest, next_line);
  }
}

// --- The error screens ---

void append_message(StyledText& out, const ParseError& error) {
  switch (error.kind) {
    case ParseErrorKind::UnexpectedArgument:
      out.append("unexpected argument '");
      push_styled(out, StyleRole::Invalid, error.arg_text);
      out.append("' found");
      return;
    case ParseErrorKind::UnexpectedValue:
      out.append("unexpected value '");
      push_styled(out, StyleRole::Invalid, error.value_text);
      out.append("' for '");
      push_styled(out, StyleRole::Literal, error.arg_text);
      out.append("' found; no more were expected");
      return;
    case ParseErrorKind::MissingValue:
      out.append("a value is required for '");
      push_styled(out, StyleRole::Invalid, error.arg_text);
      out.append("' but none was supplied");
      return;
    case ParseErrorKind::RepeatedArgument:
      out.append("the argument '");
      push_styled(out, StyleRole::Invalid, error.arg_text);
      out.append("' cannot be used multiple times");
      return;
    case ParseErrorKind::MissingRequiredArguments:
      out.append("the following required arguments were not provided:");
      for (const std::string& missing : error.missing_list) {
        out.append("\n  ");
        push_styled(out, StyleRole::Valid, missing);
      }
      return;
    case ParseErrorKind::InvalidEncoding:
      out.append("invalid UTF-8 was detected in one or more arguments");
      return;
    case ParseErrorKind::HelpRequested:
    case ParseErrorKind::VersionRequested:
      return;
  }
}

// At most one of the two tips applies; either way it stands one empty line below the message.
void append_tips(StyledText& out, const ParseError& error) {
  bool tipped = false;
  if (error.similar_long) {
    out.append("\n\n  ");
    push_styled(out, StyleRole::Valid, "tip:");
    out.append(" a similar argument exists: '");
    push_styled(out, StyleRole::Valid, *error.similar_long);
    out.append("'");
    tipped = true;
  }
  if (error.escape_tip) {
    out.append(tipped ? "\n" : "\n\n");
    out.append("  ");
    push_styled(out, StyleRole::Valid, "tip:");
    out.append(" to pass '");
    push_styled(out, StyleRole::Invalid, error.arg_text);
    out.append("' as a value, use '");
    push_styled(out, StyleRole::Valid, "-- " + error.arg_text);
    out.append("'");
  }
}

// The usage block: none for a missing value, the plain line for a repetition and for invalid
// UTF-8, otherwise the line of what the error lists (the plain one when it lists nothing).
void append_usage(StyledText& out, const ParseError& error, std::string_view program) {
  if (error.kind == ParseErrorKind::MissingValue) return;
  const bool plain = error.kind == ParseErrorKind::RepeatedArgument ||
                     error.kind == ParseErrorKind::InvalidEncoding;
  out.append("\n\n");
  append_usage_line(out, program, plain ? std::span<const UsageItem>() : error.usage_present);
}

// The footer always names the long help flag.
void append_footer(StyledText& out) {
  out.append("\n\nFor more information, try '");
  push_styled(out, StyleRole::Literal, "--help");
  out.append("'.\n");
}

}  // namespace

StyledText render_help(std::string_view program, std::span<const ArgRow> args) {
  StyledText out;
  out.append(kAbout);
  out.append("\n\n");
  append_usage_line(out, program, {});
  Section positionals{"Arguments", true, {}};
  Section options{"Options", false, {}};
  for (const ArgRow& arg : args) (arg.is_positional() ? positionals : options).rows.push_back(&arg);
  for (const Section* section : {&positionals, &options}) {
    if (section->rows.empty()) continue;
    out.append("\n\n");
    append_section(out, *section);
  }
  out.append("\n");
  return out;
}

StyledText render_usage(std::string_view program, std::span<const UsageItem> items) {
  StyledText out;
  push_styled(out, StyleRole::Literal, program);
  if (items.empty()) {
    append_plain(out);
  } else {
    append_listed(out, items);
  }
  return out;
}

StyledText render_version() {
  StyledText out;
  out.append(kCommandName);
  out.append(" ");
  out.append(kVersion);
  out.append("\n");
  return out;
}

StyledText render_parse_error(const ParseError& error, std::string_view program) {
  StyledText out;
  push_styled(out, StyleRole::ErrorLabel, "error:");
  out.append(" ");
  append_message(out, error);
  append_tips(out, error);
  append_usage(out, error, program);
  append_footer(out);
  return out;
}

StyledText render_outcome(const ParseError& error, std::string_view program) {
  switch (error.kind) {
    case ParseErrorKind::HelpRequested:
      return render_help(program, kArgs);
    case ParseErrorKind::VersionRequested:
      return render_version();
    default:
      return render_parse_error(error, program);
  }
}

int exit_with_outcome(const ParseError& error, std::string_view program) {
  const StyledText text = render_outcome(error, program);
  const auto stream = is_request(error.kind) ? os::StdStream::Output : os::StdStream::Error;
  {
    // One writer, one write. The writer writes straight through to the stream, so the text is
    // complete there once the writer is gone. A screen that cannot be written is lost without
    // notice: the status says what happened.
    StyledWriter writer = open_styled_writer(stream);
    (void)writer.write_text(text);
  }
  return exit_status(error.kind);
}

}  // namespace flip
