/*
 * Builds the error screen by appending blocks in a fixed order to one StyledText: label, message,
 * tips, usage, footer. The error's kind picks the wording and the usage form, while the tips
 * depend only on which optional fields are set. Each block after the message writes its own
 * leading line feeds, so a skipped block leaves no gap. An error with a plain message takes a
 * separate path that ignores its kind, tips and lists.
 */
#include "cli/render_parse_error.h"

#include <span>
#include <string>

#include "cli/build_command.h"
#include "cli/render_usage.h"

namespace flip {
namespace {

// Which usage line an error shows: none, the plain one, or the one built from the ids that the
// parser found on the command line.
enum class UsageBlock { None, Plain, FromList };

// Writes the message without a closing line feed, because the next block brings its own. The two
// request kinds add nothing here.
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
      // The line feed precedes each entry, so the last name ends the message and an empty list
      // leaves just the heading.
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

// Unexpected arguments, unexpected values and missing required arguments reach the default and
// show what was found. Even then, an empty list makes render_usage fall back to the plain line.
UsageBlock usage_block(ParseErrorKind kind) {
  switch (kind) {
    case ParseErrorKind::MissingValue:
      return UsageBlock::None;
    case ParseErrorKind::RepeatedArgument:
    case ParseErrorKind::InvalidEncoding:
      return UsageBlock::Plain;
    default:
      return UsageBlock::FromList;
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
    // With a similar argument already shown, one line feed puts this tip directly beneath it;
    // alone, it needs two to leave an empty line after the message.
    out.append(tipped ? "\n" : "\n\n");
    out.append("  ");
    push_styled(out, StyleRole::Valid, "tip:");
    out.append(" to pass '");
    push_styled(out, StyleRole::Invalid, error.arg_text);
    out.append("' as a value, use '");
    // For arg_text "--fil" this shows "-- --fil".
    push_styled(out, StyleRole::Valid, "-- " + error.arg_text);
    out.append("'");
  }
}

// An empty id list selects the plain usage line. The rendered line is appended as bytes, so its
// styling carries over.
void append_usage(StyledText& out, const CommandSpec& cmd, std::span<const std::string> ids) {
  out.append("\n\n");
  push_styled(out, StyleRole::UsageHeading, "Usage:");
  out.append(" ");
  out.append(render_usage(cmd, ids).bytes());
}

// The footer always names the long help flag.
void append_footer(StyledText& out) {
  out.append("\n\nFor more information, try '");
  push_styled(out, StyleRole::Literal, "--help");
  out.append("'.\n");
}

// Builds its own definition, so the usage line owes nothing to the caller's command.
StyledText render_plain_message(const std::string& message) {
  CommandSpec fresh = build_command();
  complete_command(fresh);
  StyledText out;
  push_styled(out, StyleRole::ErrorLabel, "error:");
  out.append(" ");
  out.append(message);
  append_usage(out, fresh, {});
  append_footer(out);
  return out;
}

}  // namespace

StyledText render_parse_error(const ParseError& error, const CommandSpec& cmd) {
  // Must come first: the switch on the kind below would otherwise choose a message that has
  // nothing to do with this text.
  if (error.plain_message) return render_plain_message(*error.plain_message);

  StyledText out;
  push_styled(out, StyleRole::ErrorLabel, "error:");
  out.append(" ");
  append_message(out, error);
  append_tips(out, error);
  switch (usage_block(error.kind)) {
    case UsageBlock::None:
      break;
    case UsageBlock::Plain:
      append_usage(out, cmd, {});
      break;
    case UsageBlock::FromList:
      append_usage(out, cmd, error.usage_present);
      break;
  }
  append_footer(out);
  return out;
}

}  // namespace flip
