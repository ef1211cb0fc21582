// SPDX-License-Identifier: MIT
// Quoting a text for the structured form of a failure, on valid UTF-8 made from the fuzz
// bytes: the quoted form is valid UTF-8 between two double quotes, holds no control character,
// and reading its escapes back gives the text exactly. A text error shows the text itself in
// its message form and the quoted text in its structured form.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.h"
#include "os/io_failure.h"
#include "reference.h"

namespace {

// The character that a one-letter escape stands for, or nothing when the letter has none.
std::optional<char> single_escape(char letter) {
  switch (letter) {
    case '0':
      return '\0';
    case 't':
      return '\t';
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return std::nullopt;
  }
}

// Reads "u{X...}" at `i`, lower-case hexadecimal with no leading zero, onto `out`; says where
// the escape ends (at its "}"), or nothing when it is not one.
std::optional<std::size_t> brace_escape(std::string_view quoted, std::size_t i, std::string& out) {
  const std::size_t close = quoted.find('}', i);
  if (close == std::string_view::npos || quoted.substr(i, 2) != "u{" || close == i + 2) {
    return std::nullopt;
  }
  const std::string_view digits = quoted.substr(i + 2, close - i - 2);
  if (digits.size() > 6 || digits.find_first_not_of("0123456789abcdef") != digits.npos ||
      (digits.size() > 1 && digits.front() == '0')) {
    return std::nullopt;
  }
  out += flip::reference::encode(
      {static_cast<char32_t>(std::stoul(std::string(digits), nullptr, 16))});
  return close;
}

// The text that a quoted form stands for, or nothing when it is not one.
std::optional<std::string> unquote(std::string_view quoted) {
  if (quoted.size() < 2 || !quoted.starts_with('"') || !quoted.ends_with('"')) return std::nullopt;
  quoted = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    const char c = quoted[i];
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == quoted.size()) return std::nullopt;
    if (const std::optional<char> single = single_escape(quoted[i])) {
      out += *single;
      continue;
    }
    const std::optional<std::size_t> end = brace_escape(quoted, i, out);
    if (!end) return std::nullopt;
    i = *end;
  }
  return out;
}

bool has_control(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<std::uint8_t>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      flip::reference::text_from_bytes({reinterpret_cast<const char*>(data), size});

  const std::string quoted = flip::quote_text(text);
  FUZZ_CHECK(flip::reference::decode(quoted).has_value());
  FUZZ_CHECK(!has_control(quoted));
  FUZZ_CHECK(unquote(quoted) == text);

  const flip::IoFailure failure = flip::IoFailure::wrapped(flip::IoFailureKind::Other, text);
  FUZZ_CHECK(flip::message_form(failure) == text);
  FUZZ_CHECK(flip::structured_form(failure) == "Custom { kind: Other, error: " + quoted + " }");
  return 0;
}
