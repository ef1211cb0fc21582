// SPDX-License-Identifier: MIT
#pragma once

// The console calls behind colour without escape sequences: a standard stream's console
// handle, the screen buffer's attribute word and the text attribute. The text itself goes
// through the stream's File (FileSystem::std_stream). Only consoles that cannot read escape
// sequences need these calls; elsewhere the attribute calls report Unsupported.

#include <cstdint>
#include <expected>
#include <optional>

#include "os/io_failure.h"
#include "os/os.h"

namespace flip::os {

class Console {
 public:
  using Handle = std::intptr_t;

  virtual ~Console() = default;

  // The stream's handle, or nothing when the process has none (an invalid handle included).
  virtual std::optional<Handle> std_handle(StdStream stream) = 0;
  // The attribute word of the screen buffer: foreground in bits 0 to 3, background in 4 to 7.
  [[nodiscard]] virtual std::expected<std::uint16_t, IoFailure> screen_attributes(
      Handle handle) = 0;
  [[nodiscard]] virtual std::optional<IoFailure> set_text_attribute(Handle handle,
                                                                    std::uint16_t word) = 0;
};

// The console of this process.
Console& system_console();

}  // namespace flip::os
