// SPDX-License-Identifier: MIT
#include "cli/definition.h"

#include "text/utf8.h"

namespace flip {
namespace {

constexpr bool rows_follow_ids() {
  for (std::size_t i = 0; i < kArgCount; ++i) {
    if (static_cast<std::size_t>(kArgs[i].id) != i) return false;
  }
  return true;
}
static_assert(rows_follow_ids(), "arg_row looks a row up by its id's value");

}  // namespace

// The version shown by --version is the project version, held in the top CMakeLists.txt only.
const std::string_view kVersion = FLIP_VERSION;

// Strings are built by appending: concatenating onto a temporary trips a false -Wrestrict in
// g++ 12's optimised builds.
std::string value_placeholder(const ArgRow& arg) {
  std::string text = "<";
  text += arg.value_name;
  text += '>';
  return text;
}

std::string flag_text(const ArgRow& arg) {
  std::string text = arg.long_name.empty() ? "-" : "--";
  if (arg.long_name.empty()) {
    append_utf8(text, arg.short_name);
  } else {
    text += arg.long_name;
  }
  return text;
}

std::string display_text(const ArgRow& arg) {
  if (arg.is_positional()) return value_placeholder(arg);
  std::string text = flag_text(arg);
  if (arg.takes_value()) {
    text += ' ';
    text += value_placeholder(arg);
  }
  return text;
}

}  // namespace flip
