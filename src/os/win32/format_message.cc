// SPDX-License-Identifier: MIT
#include "os/win32/format_message.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "text/utf8.h"

namespace flip::os {
namespace {

// The facility bit that marks an NT status code carried as a Windows error code.
constexpr std::uint32_t kNtFacilityBit = 0x10000000;

// UTF-16 to UTF-8; nothing when a surrogate is unpaired.
std::optional<std::string> decode_utf16_strict(std::span<const char16_t> units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (is_low_surrogate(u)) return std::nullopt;
    if (!is_high_surrogate(u)) {
      append_utf8(out, u);
      continue;
    }
    if (i + 1 == units.size() || !is_low_surrogate(units[i + 1])) return std::nullopt;
    append_utf8(out, combine_surrogates(u, units[++i]));
  }
  return out;
}

std::string fallback(std::int32_t code, std::string_view why) {
  return "OS Error " + std::to_string(code) + " (FormatMessageW() returned " + std::string(why) +
         ")";
}

}  // namespace

std::string format_system_message(std::int32_t code, MessageTables& tables) {
  // 1. A zero-filled buffer of 2048 units.
  std::array<char16_t, kFormatMessageBufferUnits> buffer{};

  // 2. The system table; a code with the NT facility bit comes from the NT module's table,
  // without that bit, when the module is loaded.
  std::uint32_t flags = kFormatMessageFromSystem | kFormatMessageIgnoreInserts;
  MessageTables::Module module = nullptr;
  auto lookup = static_cast<std::uint32_t>(code);
  if ((lookup & kNtFacilityBit) != 0) {
    module = tables.ntdll_module();
    if (module != nullptr) {
      lookup &= ~kNtFacilityBit;
      flags |= kFormatMessageFromHmodule;
    }
  }
  const auto shown = static_cast<std::int32_t>(lookup);

  // 3. The call; no text means the first fallback, naming the call's own error.
  const auto written = tables.format_message(flags, module, lookup, buffer);
  if (!written) return fallback(shown, "error " + std::to_string(written.error()));

  // 4. Strict decoding; an unpaired surrogate means the second fallback.
  const std::size_t units = std::min(*written, buffer.size());
  auto text = decode_utf16_strict(std::span(buffer).first(units));
  if (!text) return fallback(shown, "invalid UTF-16");

  // 5. Trailing white space goes (system texts end in CR LF); the rest stays.
  return trim_trailing_white_space(*text);
}

}  // namespace flip::os
