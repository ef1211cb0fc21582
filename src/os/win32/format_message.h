// SPDX-License-Identifier: MIT
#pragma once

// The Windows system-text lookup, written over a small interface so that it is portable and
// tested with a fake; the Win32 layer implements the interface with the real calls and its
// system_error_text is
//
//   system_error_text(code) == format_system_message(code, real_message_tables)
//
// The lookup asks the system message table for `code` (for a code with bit 28 set, the NT
// module's table with that bit cleared, when the module is loaded), decodes the UTF-16 answer
// strictly, and trims trailing white space. When the system has no text it answers with
//   "OS Error 1234 (FormatMessageW() returned error 317)"
//   "OS Error 1234 (FormatMessageW() returned invalid UTF-16)"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace flip::os {

// What the lookup needs from the system.
class MessageTables {
 public:
  // An opaque module handle (an HMODULE on Windows); nullptr stands for no module.
  using Module = const void*;

  virtual ~MessageTables() = default;

  // GetModuleHandleW(L"NTDLL.DLL"): the module when it is loaded, else nullptr. It never
  // loads the module.
  virtual Module ntdll_module() = 0;

  // FormatMessageW(flags, module, code, 0, buffer.data(), buffer.size(), nullptr): the number of
  // UTF-16 units it wrote, or, when it returned 0, GetLastError() read right after the call.
  virtual std::expected<std::size_t, std::int32_t> format_message(std::uint32_t flags,
                                                                  Module module, std::uint32_t code,
                                                                  std::span<char16_t> buffer) = 0;
};

// The FormatMessageW flags the lookup uses.
inline constexpr std::uint32_t kFormatMessageFromHmodule = 0x0800;
inline constexpr std::uint32_t kFormatMessageFromSystem = 0x1000;
inline constexpr std::uint32_t kFormatMessageIgnoreInserts = 0x0200;

// The size of the lookup's buffer, in UTF-16 units.
inline constexpr std::size_t kFormatMessageBufferUnits = 2048;

// The system's text for `code`, trimmed of trailing white space, or one of the two fallbacks.
std::string format_system_message(std::int32_t code, MessageTables& tables);

}  // namespace flip::os
