#pragma once

// What a successful parse stored: one value record per argument id, in the order in which each
// was first stored, plus one record for the group `Cli` right after its first stored member.
// Defaults are added at the end of the parse, after every command-line record.
//
//   "-l notes.txt" -> line_by_line [true] FromCommandLine, Cli ["line_by_line", "input"],
//                     input ["notes.txt"] FromCommandLine, file [false] FromDefault

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "os/os_string.h"

namespace flip {

enum class ValueOrigin { FromCommandLine, FromDefault };

// A converted value: a text (ValueKind::Text, and the member ids of a group), a path
// (ValueKind::Path) or a boolean (ValueKind::Boolean).
using ArgValue = std::variant<std::string, OsString, bool>;

struct ValueRecord {
  std::string id;  // an argument id or a group id
  bool is_group = false;
  std::vector<ArgValue> values;
  ValueOrigin origin = ValueOrigin::FromCommandLine;
};

struct ArgValues {
  std::vector<ValueRecord> records;

  const ValueRecord* find(std::string_view id) const;
  ValueRecord* find(std::string_view id);
};

}  // namespace flip
