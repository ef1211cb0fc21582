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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "os/io_failure_kind.h"

namespace flip {

// A failure with a constant message; records live for the whole run.
struct FixedMessage {
  IoFailureKind kind;
  std::string_view message;
};

inline constexpr FixedMessage kInvalidUtf8{IoFailureKind::InvalidData,
                                           "stream did not contain valid UTF-8"};
inline constexpr FixedMessage kWriteZero{IoFailureKind::WriteZero, "failed to write whole buffer"};

// An error object carried inside a `Wrapped` failure.
class InnerError {
 public:
  virtual ~InnerError() = default;
  virtual std::string message_form() const = 0;
  virtual std::string structured_form() const = 0;
};

class IoFailure {
 public:
  // The operating-system code that the failed call reported (errno on POSIX, the last-error
  // value on Windows).
  static IoFailure from_os_code(std::int32_t code);
  static IoFailure from_kind(IoFailureKind kind);
  static IoFailure from_fixed(const FixedMessage& record);
  static IoFailure wrapped(IoFailureKind kind, std::unique_ptr<InnerError> inner);
  // A wrapped plain text error, such as "console is detached".
  static IoFailure text_error(IoFailureKind kind, std::string text);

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
    std::unique_ptr<InnerError> inner;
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
