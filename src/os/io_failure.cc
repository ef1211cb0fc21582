// SPDX-License-Identifier: MIT
#include "os/io_failure.h"

#include <cstdio>

#include "os/os.h"
#include "text/unicode_properties.h"
#include "text/utf8.h"

namespace flip {
namespace {

// Builds failure values in one of four representations and turns them into a kind or a text on
// demand. Each of the three readers visits the variant with one overload per alternative, so a new
// alternative does not compile until all of them handle it. A failure from the system holds just
// its number; kind and system text are looked up at each call. Quoted parts of the structured form
// pass through quote_text, which decodes one scalar at a time and hands it to the escaping
// helpers.
void append_brace_escape(std::string& out, char32_t c) {
  char digits[16];
  // The longest result is 13 bytes: three for the opening, eight hex digits, the closing brace and
  // the terminator.
  std::snprintf(digits, sizeof digits, "\\u{%x}", static_cast<unsigned>(c));
  out += digits;
}

void append_quoted_char(std::string& out, char32_t c) {
  switch (c) {
    case U'\0':
      out += "\\0";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'"':
      out += "\\\"";
      return;
    case U'\\':
      out += "\\\\";
      return;
    // A single quote needs no backslash because the surrounding quotes are double.
    case U'\'':
      out += '\'';
      return;
    default:
      break;
  }
  if (is_grapheme_extend(c) || !is_printable(c)) {
    append_brace_escape(out, c);
  } else {
    append_utf8(out, c);
  }
}

std::string os_message_form(std::int32_t code) {
  return os::system_error_text(code) + " (os error " + std::to_string(code) + ")";
}

std::string os_structured_form(std::int32_t code) {
  return "Os { code: " + std::to_string(code) +
         ", kind: " + std::string(kind_name(os::kind_from_os_code(code))) +
         ", message: " + quote_text(os::system_error_text(code)) + " }";
}

}  // namespace

IoFailure IoFailure::from_os_code(std::int32_t code) {
  return IoFailure(OsCode{code});
}
IoFailure IoFailure::from_kind(IoFailureKind kind) {
  return IoFailure(KindOnly{kind});
}
IoFailure IoFailure::from_fixed(const FixedMessage& record) {
  // Keeps the address, not a copy, so the record must outlive this failure and every copy of it; a
  // temporary would leave the pointer dangling.
  return IoFailure(Fixed{&record});
}
IoFailure IoFailure::wrapped(IoFailureKind kind, std::string text) {
  return IoFailure(Wrapped{kind, std::move(text)});
}
IoFailure IoFailure::wrapped(const FixedMessage& record) {
  // Copies the text, so the result no longer depends on the record.
  return wrapped(record.kind, std::string(record.message));
}

IoFailureKind failure_kind(const IoFailure& failure) {
  struct Visitor {
    IoFailureKind operator()(const IoFailure::OsCode& r) { return os::kind_from_os_code(r.code); }
    IoFailureKind operator()(const IoFailure::KindOnly& r) { return r.kind; }
    IoFailureKind operator()(const IoFailure::Fixed& r) { return r.record->kind; }
    IoFailureKind operator()(const IoFailure::Wrapped& r) { return r.kind; }
  };
  return std::visit(Visitor{}, failure.representation());
}

std::string message_form(const IoFailure& failure) {
  struct Visitor {
    std::string operator()(const IoFailure::OsCode& r) { return os_message_form(r.code); }
    std::string operator()(const IoFailure::KindOnly& r) {
      return std::string(kind_description(r.kind));
    }
    std::string operator()(const IoFailure::Fixed& r) { return std::string(r.record->message); }
    std::string operator()(const IoFailure::Wrapped& r) { return r.text; }
  };
  return std::visit(Visitor{}, failure.representation());
}

std::string structured_form(const IoFailure& failure) {
  struct Visitor {
    std::string operator()(const IoFailure::OsCode& r) { return os_structured_form(r.code); }
    std::string operator()(const IoFailure::KindOnly& r) {
      return "Kind(" + std::string(kind_name(r.kind)) + ")";
    }
    std::string operator()(const IoFailure::Fixed& r) {
      return "Error { kind: " + std::string(kind_name(r.record->kind)) +
             ", message: " + quote_text(r.record->message) + " }";
    }
    std::string operator()(const IoFailure::Wrapped& r) {
      return "Custom { kind: " + std::string(kind_name(r.kind)) + ", error: " + quote_text(r.text) +
             " }";
    }
  };
  return std::visit(Visitor{}, failure.representation());
}

// Empty text gives just the two quotes, and a"b gives "a\"b".
std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Decoded scalar = decode_scalar_at(text, i);
    // Texts here are valid UTF-8; stray bytes would show as U+FFFD rather than vanish.
    append_quoted_char(out, scalar ? scalar->value : kReplacementCharacter);
    // The step must be at least 1 even after a failed decode, or the loop would not end.
    i += decoded_length(scalar);
  }
  out += '"';
  return out;
}

}  // namespace flip
