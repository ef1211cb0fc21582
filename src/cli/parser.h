// SPDX-License-Identifier: MIT
#pragma once

// The parser: the argument vector read against the six arguments of the definition, into the
// Cli record or the ParseError that ends the run.
//
//   parse_arguments({"-l", "notes.txt"})   // input "notes.txt", line_by_line true
//   parse_arguments({"--fil", "x"})        // UnexpectedArgument "--fil", similar "--file"
//   usage_name(OsString("C:\\tools\\flip-text.exe"))  // "flip-text.exe" (on Windows)

#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "cli/cli.h"
#include "cli/definition.h"
#include "cli/parse_error.h"
#include "os/os_string.h"

namespace flip {

// What a parse stored, per argument: the value as its kind converted it (a text, a path, or a
// flag's true). An argument that did not occur has none; a flag then reads false.
class ArgValues {
 public:
  using Value = std::variant<std::string, OsString, bool>;

  bool has(ArgId id) const { return values_[index(id)].has_value(); }
  void set(ArgId id, Value value) { values_[index(id)] = std::move(value); }
  bool flag(ArgId id) const {
    const bool* value = get<bool>(id);
    return value && *value;
  }

  // The stored value when it holds a T.
  template <typename T>
  const T* get(ArgId id) const {
    const auto& value = values_[index(id)];
    return value ? std::get_if<T>(&*value) : nullptr;
  }

 private:
  static std::size_t index(ArgId id) { return static_cast<std::size_t>(id); }

  std::array<std::optional<Value>, kArgCount> values_{};
};

// Parses the whole argument vector (its first element names the program): the record, or the
// outcome that takes its place (help, the version or an error; see exit_with_outcome).
[[nodiscard]] std::expected<Cli, ParseError> parse_command_line(std::span<const OsString> args);

// Reads the argument vector without the program name. Stops at the first error, a help request
// or a version request. Pure: no output, no process exit.
[[nodiscard]] std::expected<ArgValues, ParseError> parse_arguments(std::span<const OsString> args);

// The record from the values of a successful parse.
Cli fill_cli(const ArgValues& values);

// The program name for usage lines, from the first element of the argument vector: its file
// name when there is one and it is valid Unicode, else the command name "flip-text".
std::string usage_name(const OsString& program);

// The program name for the usage lines of a whole argument vector: usage_name of its first
// element, or the command name when there is none.
std::string program_name(std::span<const OsString> args);

}  // namespace flip
