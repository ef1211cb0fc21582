// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "io/byte_sink.h"
#include "os/io_failure.h"

namespace flip {

// The result of a run, made as it is handed on: the second pass over a checked file, or a
// result already in memory.
class ResultSource {
 public:
  virtual ~ResultSource() = default;
  // The most bytes the result can have: what an output reserves.
  virtual std::uint64_t length() const = 0;
  // Hands the whole result to `sink`, in order. Returns the failure of a read; a sink that
  // stops ends it without one.
  [[nodiscard]] virtual std::optional<IoFailure> write_to(ByteSink& sink) = 0;
};

}  // namespace flip
