/*
 * Turns command-line elements into value records in one left-to-right pass. Each element is sorted
 * by its leading dashes into a long option, a short cluster, a value for a waiting option or a
 * positional argument. Options still lacking a value, and positionals, are parked in pending_;
 * store flushes that entry before its own, which keeps the records in command-line order. After
 * the last element, finish flushes what is still parked, fills in defaults and only then checks
 * the required arguments.
 */
#include "cli/parse_arguments.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/similar_long_name.h"
#include "os/os.h"
#include "text/utf8.h"

namespace flip {
namespace {

// How an entry's argument was named on the command line.
enum class Naming { Short, Long, Position };

// An argument met on the command line with the values collected for it, not yet stored.
struct Entry {
  std::size_t arg;  // index into CommandSpec::args
  Naming naming;
  std::vector<OsString> values;
};

// Nothing, or the error that ends the parse.
using Outcome = std::optional<ParseError>;

ParseError missing_value(const ArgSpec& arg) {
  return {.kind = ParseErrorKind::MissingValue, .arg_text = display_text(arg)};
}

// One parse: the state of the token loop and the values stored so far.
class Parser {
 public:
  explicit Parser(const CommandSpec& cmd) : cmd_(cmd) {}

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
    // Tested first, so a later "--" or "-x" is positional too. An option still waiting gets no
    // value from here: in "-o -- x", storing x as a positional flushes -o without a value, which
    // is a MissingValue error.
    if (after_separator_) return positional(element);
    if (bytes == "--") {
      after_separator_ = true;
      return std::nullopt;
    }
    if (bytes.starts_with("--")) return long_option(std::string_view(bytes).substr(2));
    // A lone "-" fails the size test and goes on as an ordinary value or positional.
    if (bytes.size() > 1 && bytes[0] == '-')
      return short_cluster(std::string_view(bytes).substr(1));
    // Elements led by a dash were dispatched above, so "-o -x" never makes -x the value of -o;
    // "-o-x" and "-o=-x" do.
    if (awaiting_) {
      pending_->values.push_back(element);
      awaiting_ = false;
      return std::nullopt;
    }
    return positional(element);
  }

  Outcome positional(const OsString& element) {
    const auto index = cmd_.keys.find_position(position_);
    if (!index) {
      store_pending_dropping_error();
      return ParseError{.kind = ParseErrorKind::UnexpectedArgument,
                        .arg_text = os::to_display(element)};
    }
    // Must come before the assignment below, which would otherwise overwrite an entry not yet
    // stored.
    if (Outcome error = store_pending()) return error;
    pending_ = Entry{*index, Naming::Position, {element}};
    ++position_;
    return std::nullopt;
  }

  // `body` follows "--" and is not empty.
  Outcome long_option(std::string_view body) {
    // Only the first "=" splits: "output=a=b" gives the name output and the value a=b. Without
    // "=", npos makes the name the whole body. "output=" attaches an empty value, which differs
    // from attaching none.
    const std::size_t equals = body.find('=');
    const OsString name(std::string(body.substr(0, equals)));
    std::optional<OsString> attached;
    if (equals != std::string_view::npos) attached = OsString(std::string(body.substr(equals + 1)));
    const auto text = os::as_unicode(name);
    const auto index = text ? cmd_.keys.find_long(*text) : std::nullopt;
    if (!index) return unknown_long(os::to_display(name));
    const ArgSpec& arg = cmd_.args[*index];
    if (arg.takes_value()) {
      if (Outcome error = store_pending()) return error;
      if (attached) return store({*index, Naming::Long, {*attached}});
      pending_ = Entry{*index, Naming::Long, {}};
      awaiting_ = true;
      return std::nullopt;
    }
    if (attached) return unexpected_value(arg, *attached);
    return store({*index, Naming::Long, {}});
  }

  // `flags` follows "-", is not empty and does not start with "-".
  Outcome short_cluster(std::string_view flags) {
    // `i` is a byte offset that advances by whole scalars. With a flag f and a value option o,
    // "-fofile" stores f, then stores o with the value "file".
    for (std::size_t i = 0; i < flags.size();) {
      const auto scalar = decode_scalar_at(flags, i);
      // Undecodable bytes give no scalar length to cut at, so the whole rest of the cluster is
      // reported; a decodable but unknown name is reported alone.
      if (!scalar) return unknown_short(os::to_display(OsString(std::string(flags.substr(i)))));
      const auto index = cmd_.keys.find_short(scalar->value);
      if (!index) return unknown_short(std::string(flags.substr(i, scalar->length)));
      i += scalar->length;
      if (!cmd_.args[*index].takes_value()) {
        if (Outcome error = store({*index, Naming::Short, {}})) return error;
        continue;
      }
      // The rest of the element, less one leading "=", is the option's value.
      std::string_view rest = flags.substr(i);
      const bool had_equals = rest.starts_with('=');
      if (had_equals) rest.remove_prefix(1);
      // "-o=" supplies an empty value here, whereas a bare "-o" waits for the next element.
      if (!rest.empty() || had_equals) {
        return store({*index, Naming::Short, {OsString(std::string(rest))}});
      }
      if (Outcome error = store_pending()) return error;
      pending_ = Entry{*index, Naming::Short, {}};
      awaiting_ = true;
      return std::nullopt;
    }
    return std::nullopt;
  }

  Outcome unknown_short(std::string flag) {
    store_pending_dropping_error();
    return ParseError{
        .kind = ParseErrorKind::UnexpectedArgument, .arg_text = "-" + flag, .escape_tip = true};
  }

  Outcome unknown_long(std::string name) {
    // Flushing first lets a parked argument appear in the usage list built below, provided it can
    // be stored.
    store_pending_dropping_error();
    const std::vector<std::string_view> candidates = cmd_.keys.long_names();
    const auto similar = similar_long_name(name, candidates);
    ParseError error{.kind = ParseErrorKind::UnexpectedArgument, .arg_text = "--" + name};
    error.usage_present = stored_ids([&](const ArgSpec& arg) { return !arg.hidden; });
    if (!similar) {
      error.escape_tip = true;
      return error;
    }
    error.similar_long = "--" + std::string(*similar);
    // The suggested argument counts as given, with its group.
    const ArgSpec& arg = cmd_.args[*cmd_.keys.find_long(*similar)];
    // An argument that is already stored is not added a second time.
    if (!values_.find(arg.id)) {
      error.usage_present.push_back(arg.id);
      for (const ArgGroupSpec& group : cmd_.groups) {
        if (is_member(group, arg.id) && !values_.find(group.id)) {
          error.usage_present.push_back(group.id);
        }
      }
    }
    return error;
  }

  // A flag with an attached value. The pending entry is not stored, so it is not listed.
  Outcome unexpected_value(const ArgSpec& arg, const OsString& value) {
    ParseError error{.kind = ParseErrorKind::UnexpectedValue,
                     .arg_text = display_text(arg),
                     .value_text = os::to_display(value)};
    error.usage_present =
        stored_ids([](const ArgSpec& stored) { return !stored.hidden && !stored.required; });
    error.usage_present.push_back(arg.id);
    return error;
  }

  // Storing an entry, in order: the pending entry first, the value count, the requests,
  // repetition, the flag's implied value, conversion, then the records.
  Outcome store(Entry entry) {
    if (Outcome error = store_pending()) return error;
    const ArgSpec& arg = cmd_.args[entry.arg];
    // Only a parked option that received nothing arrives here empty, such as "-o" at the end of
    // the line. An attached empty value counts as one value and passes; for a Path, convert
    // rejects it.
    if (arg.takes_value() && entry.values.empty()) return missing_value(arg);
    const RequestForm form = entry.naming == Naming::Long ? RequestForm::Long : RequestForm::Short;
    // A request ends the parse at once, so later elements go unread and missing required arguments
    // are not reported.
    if (arg.role == ArgRole::ShowHelp) {
      return ParseError{.kind = ParseErrorKind::HelpRequested, .form = form};
    }
    if (arg.role == ArgRole::ShowVersion) {
      return ParseError{.kind = ParseErrorKind::VersionRequested, .form = form};
    }
    // Defaults are added only in finish, so a record found here came from an earlier occurrence:
    // "-o a -o b" fails when the second entry is stored.
    if (values_.find(arg.id)) {
      return ParseError{.kind = ParseErrorKind::RepeatedArgument,
                        .arg_text = display_text(arg),
                        .prior_arg_text = display_text(arg)};
    }
    if (entry.values.empty()) {
      for (const std::string& value : arg.value_when_present) entry.values.emplace_back(value);
    }
    // All values are converted before any record is added, so a failed conversion leaves values_
    // without a partial record for this argument.
    std::vector<ArgValue> converted;
    for (const OsString& value : entry.values) {
      auto result = convert(arg, value);
      if (!result) return std::move(result.error());
      converted.push_back(std::move(*result));
    }
    add_record(arg, std::move(converted), ValueOrigin::FromCommandLine);
    return std::nullopt;
  }

  Outcome store_pending() {
    if (!pending_) return std::nullopt;
    // The entry is taken out and pending_ cleared before calling store, because store calls this
    // method again and would otherwise recurse without end.
    Entry entry = std::move(*pending_);
    pending_.reset();
    awaiting_ = false;
    return store(std::move(entry));
  }

  // Before an unrecognised element: its own error is the one reported.
  void store_pending_dropping_error() { (void)store_pending(); }

  static std::expected<ArgValue, ParseError> convert(const ArgSpec& arg, const OsString& value) {
    switch (arg.value_kind.value_or(ValueKind::Text)) {
      case ValueKind::Text:
        if (const auto text = os::as_unicode(value)) return std::string(*text);
        return std::unexpected(ParseError{.kind = ParseErrorKind::InvalidEncoding});
      case ValueKind::Path:
        if (value.empty()) return std::unexpected(missing_value(arg));
        return value;
      case ValueKind::Boolean:
        // The match is exact: "TRUE" or "1" reads as false and raises no error.
        return value.bytes() == "true";
    }
    return std::unexpected(ParseError{.kind = ParseErrorKind::InvalidEncoding});
  }

  // The argument's record, and its groups' records when they have none yet.
  void add_record(const ArgSpec& arg, std::vector<ArgValue> converted, ValueOrigin origin) {
    values_.records.push_back({arg.id, false, std::move(converted), origin});
    // A default does not make the argument's groups count as given.
    if (origin != ValueOrigin::FromCommandLine) return;
    for (const ArgGroupSpec& group : cmd_.groups) {
      if (!is_member(group, arg.id)) continue;
      if (ValueRecord* record = values_.find(group.id)) {
        record->values.emplace_back(arg.id);
      } else {
        values_.records.push_back({group.id, true, {arg.id}, ValueOrigin::FromCommandLine});
      }
    }
  }

  // End of the command line: the pending entry, the defaults, the required check.
  Outcome finish() {
    // Has to precede the defaults: a default stored first would make the parked argument look
    // repeated.
    if (Outcome error = store_pending()) return error;
    for (const ArgSpec& arg : cmd_.args) {
      if (arg.default_values.empty() || values_.find(arg.id)) continue;
      std::vector<ArgValue> converted;
      for (const std::string& value : arg.default_values) {
        auto result = convert(arg, OsString(value));
        if (!result) return std::move(result.error());
        converted.push_back(std::move(*result));
      }
      add_record(arg, std::move(converted), ValueOrigin::FromDefault);
    }
    ParseError error{.kind = ParseErrorKind::MissingRequiredArguments};
    std::vector<std::string> missing_ids;
    for (const ArgSpec& arg : cmd_.args) {
      // Defaults are stored by now, so a required argument that has one is not missing.
      if (!arg.required || values_.find(arg.id)) continue;
      error.missing_list.push_back(display_text(arg));
      missing_ids.push_back(arg.id);
    }
    if (error.missing_list.empty()) return std::nullopt;
    for (const ValueRecord& record : values_.records) {
      const ArgSpec* arg = cmd_.find_arg(record.id);
      if (!record.is_group && arg && !arg->hidden &&
          record.origin == ValueOrigin::FromCommandLine) {
        error.usage_present.push_back(record.id);
      }
    }
    // Missing arguments follow those given: with only output given and input missing, the list is
    // output, input.
    error.usage_present.insert(error.usage_present.end(), missing_ids.begin(), missing_ids.end());
    return error;
  }

  // The ids of the command-line records in order: groups always, arguments that pass `keep`.
  template <typename Keep>
  std::vector<std::string> stored_ids(Keep keep) const {
    // No origin check is needed, since the callers run during the token loop, before finish adds
    // any defaults.
    std::vector<std::string> ids;
    for (const ValueRecord& record : values_.records) {
      const ArgSpec* arg = record.is_group ? nullptr : cmd_.find_arg(record.id);
      if (record.is_group || (arg && keep(*arg))) ids.push_back(record.id);
    }
    return ids;
  }

  static bool is_member(const ArgGroupSpec& group, std::string_view id) {
    for (const std::string& member : group.members) {
      if (member == id) return true;
    }
    return false;
  }

  const CommandSpec& cmd_;
  // Counts from 1 and moves on only when a positional is accepted.
  std::size_t position_ = 1;
  bool after_separator_ = false;
  std::optional<Entry> pending_;
  // True only while pending_ holds an option without a value; take relies on this when it
  // dereferences pending_.
  bool awaiting_ = false;
  ArgValues values_;
};

}  // namespace

std::expected<ArgValues, ParseError> parse_arguments(const CommandSpec& cmd,
                                                     std::span<const OsString> args) {
  // A new Parser for each call, because run moves values_ out and the loop state is never reset.
  return Parser(cmd).run(args);
}

}  // namespace flip
