// SPDX-License-Identifier: MIT
#pragma once

#include "os/file_system.h"

namespace flip {

// The signals or console events that would end the process (Ctrl-C, a hang-up, a termination
// request), held from hold() until this goes. Whoever reports how a run ended keeps it alive
// until the report is written, so that a run interrupted while it rewrote a file completes the
// file and shows its report before the signal ends the process.
class InterruptHold {
 public:
  explicit InterruptHold(os::FileSystem& file_system) : file_system_(file_system) {}
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
  ~InterruptHold() {
    if (holding_) file_system_.release_interrupts();
  }

  // From here on, until this goes; holding again changes nothing.
  void hold() {
    if (holding_) return;
    file_system_.hold_interrupts();
    holding_ = true;
  }

 private:
  os::FileSystem& file_system_;
  bool holding_ = false;
};

}  // namespace flip
