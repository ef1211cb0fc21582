// SPDX-License-Identifier: MIT
#pragma once

// The one place where calls that the system interrupted are repeated. Every call that can be
// interrupted (on POSIX, a system call that fails with EINTR) goes through here, so no caller
// ever sees a failure of kind Interrupted, except the fakes of tests, which script them.

#include <expected>
#include <optional>

#include "os/io_failure.h"

namespace flip::os {

inline bool is_interrupted(const IoFailure& failure) {
  return failure_kind(failure) == IoFailureKind::Interrupted;
}

// Repeats `call` (returning an expected value or an optional failure) while it reports an
// interruption, and returns its first other result.
template <typename Call>
auto retrying(Call call) {
  for (;;) {
    auto result = call();
    if constexpr (requires { result.error(); }) {
      if (result.has_value() || !is_interrupted(result.error())) return result;
    } else {
      if (!result || !is_interrupted(*result)) return result;
    }
  }
}

}  // namespace flip::os
