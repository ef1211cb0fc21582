/*
 * Copies parsed values into a Cli by looking up fixed ids. The input, file and line_by_line values
 * must be present and are checked in that order, so the first one absent decides the error; output
 * may stay unset.
 */
#include "cli/fill_cli.h"

#include <string_view>

namespace flip {
namespace {

std::unexpected<ParseError> not_provided(std::string_view id) {
  ParseError error;
  error.kind = ParseErrorKind::MissingRequiredArguments;
  error.plain_message = "The following required argument was not provided: " + std::string(id);
  return std::unexpected(std::move(error));
}

// The first value of the record `id` when it holds a T.
template <typename T>
const T* first_value(const ArgValues& values, std::string_view id) {
  // An absent record, an empty one and a first value of another type all give null. Otherwise the
  // pointer refers into `values`.
  const ValueRecord* record = values.find(id);
  if (!record || record->values.empty()) return nullptr;
  return std::get_if<T>(&record->values.front());
}

}  // namespace

std::expected<Cli, ParseError> fill_cli(const ArgValues& values) {
  Cli cli;
  const auto* input = first_value<std::string>(values, "input");
  if (!input) return not_provided("input");
  cli.input = *input;
  const auto* file = first_value<bool>(values, "file");
  if (!file) return not_provided("file");
  cli.file = *file;
  if (const auto* output = first_value<OsString>(values, "output")) cli.output = *output;
  const auto* line_by_line = first_value<bool>(values, "line_by_line");
  if (!line_by_line) return not_provided("line_by_line");
  cli.line_by_line = *line_by_line;
  return cli;
}

}  // namespace flip
