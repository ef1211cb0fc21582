// SPDX-License-Identifier: MIT
#pragma once

// IoFailure: the one value in which every file failure, and every failure of a styled writer,
// travels back to its caller. It has two text forms, for example for code 2 on POSIX:
//
//   message_form     No such file or directory (os error 2)
//   structured_form  Os { code: 2, kind: NotFound, message: "No such file or directory" }
//
// and for IoFailure::from_kind(IoFailureKind::OutOfMemory):
//
//   message_form     out of memory
//   structured_form  Kind(OutOfMemory)
//
// and for IoFailure::wrapped(kConsoleDetached):
//
//   message_form     console is detached
//   structured_form  Custom { kind: BrokenPipe, error: "console is detached" }
//
// A failure is a plain value: it copies and moves like the texts it holds.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "os/io_failure_kind.h"

namespace flip {

// A failure kind with a constant text; records live for the whole run. `from_fixed` reports one
// in the fixed form, `wrapped` in the wrapped form.
struct FixedMessage {
  IoFailureKind kind;
  std::string_view message;
};

// The constant failures, each named once here.
inline constexpr FixedMessage kInvalidUtf8{IoFailureKind::InvalidData,
                                           "stream did not contain valid UTF-8"};
inline constexpr FixedMessage kWriteZero{IoFailureKind::WriteZero, "failed to write whole buffer"};
inline constexpr FixedMessage kConsoleDetached{IoFailureKind::BrokenPipe, "console is detached"};

class IoFailure {
 public:
  // The operating-system code that the failed call reported (errno on POSIX, the last-error
  // value on Windows).
  static IoFailure from_os_code(std::int32_t code);
  static IoFailure from_kind(IoFailureKind kind);
  static IoFailure from_fixed(const FixedMessage& record);
  // A failure of `kind` that carries a text of its own, such as a message from a lower layer.
  static IoFailure wrapped(IoFailureKind kind, std::string text);
  static IoFailure wrapped(const FixedMessage& record);

  struct OsCode {
    std::int32_t code;
  };
  struct KindOnly {
    IoFailureKind kind;
  };
  struct Fixed {
    const FixedMessage* record;
  };
  struct Wrapped {
    IoFailureKind kind;
    std::string text;
  };
  using Representation = std::variant<OsCode, KindOnly, Fixed, Wrapped>;

  const Representation& representation() const { return repr_; }

 private:
  explicit IoFailure(Representation repr) : repr_(std::move(repr)) {}
  Representation repr_;
};

IoFailureKind failure_kind(const IoFailure& failure);
std::string message_form(const IoFailure& failure);
std::string structured_form(const IoFailure& failure);

// `text` in double quotes, with the escapes of the structured form.
std::string quote_text(std::string_view text);

}  // namespace flip
