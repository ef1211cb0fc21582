// SPDX-License-Identifier: MIT
#pragma once

#include <span>

namespace flip {

// Where the pieces of a result go, in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes the next piece; false stops the producer (the sink keeps the reason).
  virtual bool put(std::span<const char> bytes) = 0;
};

}  // namespace flip
