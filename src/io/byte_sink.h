// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>

namespace flip {

// Where the pieces of a result go, in order.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes the next piece; false stops the producer (the sink keeps the reason).
  virtual bool put(std::span<const char> bytes) = 0;

  // A sink that writes a file on a disk from its start can also take pieces at their offsets
  // in the result, in any order and from several threads at once (put_at). The producer then
  // says how much of the result is in place from its start, all of it or the part before the
  // first piece that is missing (complete_to); nothing after it counts.
  virtual bool takes_offsets() const { return false; }
  virtual bool put_at(std::uint64_t, std::span<const char>) { return false; }
  virtual void complete_to(std::uint64_t) {}
};

}  // namespace flip
