// SPDX-License-Identifier: MIT
#include "cli/parser.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "cli/screens.h"
#include "cli/similarity.h"
#include "os/os.h"
#include "text/utf8.h"

namespace flip {
namespace {

// How an entry's argument was named on the command line.
enum class Naming { Short, Long, Position };

// An argument met on the command line with the value collected for it, not yet stored.
struct Entry {
  ArgId arg;
  Naming naming;
  std::optional<OsString> value;
};

// Nothing, or the error that ends the parse.
using Outcome = std::optional<ParseError>;

// Lookups in definition order: a short name, a long name (exact and case-sensitive), and the
// position of a positional argument, counted from 1.
// U+0000 and the empty text mark "no such name" in the rows, and so name nothing.
const ArgRow* find_short(char32_t name) {
  const auto it = std::ranges::find(kArgs, name, &ArgRow::short_name);
  return it == std::end(kArgs) || name == U'\0' ? nullptr : it;
}

const ArgRow* find_long(std::string_view name) {
  const auto it = std::ranges::find(kArgs, name, &ArgRow::long_name);
  return it == std::end(kArgs) || name.empty() ? nullptr : it;
}

const ArgRow* find_position(std::size_t position) {
  for (const ArgRow& arg : kArgs) {
    if (arg.is_positional() && --position == 0) return &arg;
  }
  return nullptr;
}

// The long name most similar to `name` (valid UTF-8) with a similarity above 0.7; among equal
// best scores, the later one. Keeping the last of the highest scores is the same as sorting
// the kept candidates stably by ascending score and taking the last one.
const ArgRow* similar_long_name(std::string_view name) {
  const std::u32string n = decode_scalars(name);
  const ArgRow* best = nullptr;
  double best_score = 0.0;
  for (const ArgRow& arg : kArgs) {
    if (arg.long_name.empty()) continue;
    const double score = jaro_similarity(n, decode_scalars(arg.long_name));
    if (score > 0.7 && (!best || score >= best_score)) {
      best = &arg;
      best_score = score;
    }
  }
  return best;
}

ParseError missing_value(const ArgRow& arg) {
  return {.kind = ParseErrorKind::MissingValue, .arg_text = display_text(arg)};
}

// One parse: the state of the token loop and the values stored so far.
class Parser {
 public:
  std::expected<ArgValues, ParseError> run(std::span<const OsString> args) {
    for (const OsString& element : args) {
      if (Outcome error = take(element)) return std::unexpected(std::move(*error));
    }
    if (Outcome error = finish()) return std::unexpected(std::move(*error));
    return std::move(values_);
  }

 private:
  // The token loop: one element.
  Outcome take(const OsString& element) {
    const std::string& bytes = element.bytes();
    if (after_separator_) return positional(element);
    if (bytes == "--") {
      after_separator_ = true;
      return std::nullopt;
    }
    if (bytes.starts_with("--")) return long_option(std::string_view(bytes).substr(2));
    if (bytes.size() > 1 && bytes[0] == '-')
      return short_cluster(std::string_view(bytes).substr(1));
    if (awaiting_) {
      pending_->value = element;
      awaiting_ = false;
      return std::nullopt;
    }
    return positional(element);
  }

  Outcome positional(const OsString& element) {
    const ArgRow* arg = find_position(position_);
    if (!arg) {
      store_pending_dropping_error();
      return ParseError{.kind = ParseErrorKind::UnexpectedArgument,
                        .arg_text = os::to_display(element)};
    }
    if (Outcome error = store_pending()) return error;
    pending_ = Entry{arg->id, Naming::Position, element};
    ++position_;
    return std::nullopt;
  }

  // `body` follows "--" and is not empty.
  Outcome long_option(std::string_view body) {
    const std::size_t equals = body.find('=');
    const OsString name(std::string(body.substr(0, equals)));
    std::optional<OsString> attached;
    if (equals != std::string_view::npos) attached = OsString(std::string(body.substr(equals + 1)));
    const auto text = os::as_unicode(name);
    const ArgRow* arg = text ? find_long(*text) : nullptr;
    if (!arg) return unknown_long(os::to_display(name));
    if (arg->takes_value()) {
      if (attached) return store({arg->id, Naming::Long, std::move(attached)});
      return await_value(*arg, Naming::Long);
    }
    if (attached) return unexpected_value(*arg, *attached);
    return store({arg->id, Naming::Long, std::nullopt});
  }

  // `flags` follows "-", is not empty and does not start with "-".
  Outcome short_cluster(std::string_view flags) {
    for (std::size_t i = 0; i < flags.size();) {
      const auto scalar = decode_scalar_at(flags, i);
      if (!scalar) return unknown_short(os::to_display(OsString(std::string(flags.substr(i)))));
      const ArgRow* arg = find_short(scalar->value);
      if (!arg) return unknown_short(std::string(flags.substr(i, scalar->length)));
      i += scalar->length;
      if (!arg->takes_value()) {
        if (Outcome error = store({arg->id, Naming::Short, std::nullopt})) return error;
        continue;
      }
      // The rest of the element, less one leading "=", is the option's value.
      std::string_view rest = flags.substr(i);
      const bool had_equals = rest.starts_with('=');
      if (had_equals) rest.remove_prefix(1);
      if (!rest.empty() || had_equals) {
        return store({arg->id, Naming::Short, OsString(std::string(rest))});
      }
      return await_value(*arg, Naming::Short);
    }
    return std::nullopt;
  }

  // An option that takes a value and has none attached: the next element is its value, unless
  // that element is an option itself.
  Outcome await_value(const ArgRow& arg, Naming naming) {
    if (Outcome error = store_pending()) return error;
    pending_ = Entry{arg.id, naming, std::nullopt};
    awaiting_ = true;
    return std::nullopt;
  }

  Outcome unknown_short(std::string flag) {
    store_pending_dropping_error();
    return ParseError{
        .kind = ParseErrorKind::UnexpectedArgument, .arg_text = "-" + flag, .escape_tip = true};
  }

  Outcome unknown_long(std::string name) {
    store_pending_dropping_error();
    const ArgRow* similar = similar_long_name(name);
    ParseError error{.kind = ParseErrorKind::UnexpectedArgument,
                     .arg_text = "--" + name,
                     .escape_tip = !similar,
                     .usage_present = stored_};
    if (!similar) return error;
    error.similar_long = "--" + std::string(similar->long_name);
    // The suggested argument counts as given, with its group.
    if (!values_.has(similar->id)) {
      error.usage_present.emplace_back(similar->id);
      if (is_cli_member(similar->id) && !group_stored()) error.usage_present.emplace_back(kCli);
    }
    return error;
  }

  // A flag with an attached value. The pending entry is not stored, so it is not listed.
  Outcome unexpected_value(const ArgRow& arg, const OsString& value) {
    ParseError error{.kind = ParseErrorKind::UnexpectedValue,
                     .arg_text = display_text(arg),
                     .value_text = os::to_display(value)};
    for (const UsageItem& item : stored_) {
      const auto* id = std::get_if<ArgId>(&item);
      if (!id || !arg_row(*id).required) error.usage_present.push_back(item);
    }
    error.usage_present.emplace_back(arg.id);
    return error;
  }

  // Storing an entry, in order: the pending entry first, the value count, the requests,
  // repetition, the flag's implied value, conversion, then the value and the order.
  Outcome store(Entry entry) {
    if (Outcome error = store_pending()) return error;
    const ArgRow& arg = arg_row(entry.arg);
    if (arg.takes_value() && !entry.value) return missing_value(arg);
    const RequestForm form = entry.naming == Naming::Long ? RequestForm::Long : RequestForm::Short;
    if (arg.role == ArgRole::ShowHelp) {
      return ParseError{.kind = ParseErrorKind::HelpRequested, .form = form};
    }
    if (arg.role == ArgRole::ShowVersion) {
      return ParseError{.kind = ParseErrorKind::VersionRequested, .form = form};
    }
    if (values_.has(arg.id)) {
      return ParseError{.kind = ParseErrorKind::RepeatedArgument,
                        .arg_text = display_text(arg),
                        .prior_arg_text = display_text(arg)};
    }
    auto value = convert(arg, entry.value.value_or(OsString("true")));
    if (!value) return std::move(value.error());
    values_.set(arg.id, std::move(*value));
    stored_.emplace_back(arg.id);
    if (is_cli_member(arg.id) && !group_stored()) stored_.emplace_back(kCli);
    return std::nullopt;
  }

  Outcome store_pending() {
    if (!pending_) return std::nullopt;
    Entry entry = std::move(*pending_);
    pending_.reset();
    awaiting_ = false;
    return store(std::move(entry));
  }

  // Before an unrecognised element: its own error is the one reported.
  void store_pending_dropping_error() { (void)store_pending(); }

  static std::expected<ArgValues::Value, ParseError> convert(const ArgRow& arg,
                                                             const OsString& value) {
    switch (arg.value_kind) {
      case ValueKind::Text:
        if (const auto text = os::as_unicode(value)) return std::string(*text);
        return std::unexpected(ParseError{.kind = ParseErrorKind::InvalidEncoding});
      case ValueKind::Path:
        if (value.empty()) return std::unexpected(missing_value(arg));
        return value;
      case ValueKind::Boolean:
      case ValueKind::None:  // help and version never get here
        break;
    }
    return value.bytes() == "true";
  }

  // End of the command line: the pending entry, then the required arguments. A flag that did
  // not occur needs nothing: it reads false.
  Outcome finish() {
    if (Outcome error = store_pending()) return error;
    ParseError error{.kind = ParseErrorKind::MissingRequiredArguments};
    for (const UsageItem& item : stored_) {
      if (std::holds_alternative<ArgId>(item)) error.usage_present.push_back(item);
    }
    for (const ArgRow& arg : kArgs) {
      if (!arg.required || values_.has(arg.id)) continue;
      error.missing_list.push_back(display_text(arg));
      error.usage_present.emplace_back(arg.id);
    }
    if (error.missing_list.empty()) return std::nullopt;
    return error;
  }

  bool group_stored() const { return std::ranges::find(stored_, UsageItem(kCli)) != stored_.end(); }

  std::size_t position_ = 1;
  bool after_separator_ = false;
  std::optional<Entry> pending_;
  bool awaiting_ = false;
  ArgValues values_;
  // What the command line stored, in the order first stored, the group right after its first
  // member: the stuff of the usage lines of later errors.
  std::vector<UsageItem> stored_;
};

}  // namespace

std::expected<Cli, ParseError> parse_command_line(std::span<const OsString> args) {
  const auto values = parse_arguments(args.empty() ? args : args.subspan(1));
  if (!values) return std::unexpected(values.error());
  return fill_cli(*values);
}

std::expected<ArgValues, ParseError> parse_arguments(std::span<const OsString> args) {
  return Parser().run(args);
}

Cli fill_cli(const ArgValues& values) {
  const auto* input = values.get<std::string>(ArgId::Input);
  const auto* output = values.get<OsString>(ArgId::Output);
  return {.input = input ? *input : std::string(),
          .file = values.flag(ArgId::File),
          .output = output ? std::optional(*output) : std::nullopt,
          .line_by_line = values.flag(ArgId::LineByLine)};
}

std::string program_name(std::span<const OsString> args) {
  return args.empty() ? std::string(kCommandName) : usage_name(args.front());
}

std::string usage_name(const OsString& program) {
  const auto name = os::file_name(program);
  const auto text = name ? os::as_unicode(*name) : std::nullopt;
  return std::string(text ? *text : kCommandName);
}

}  // namespace flip
