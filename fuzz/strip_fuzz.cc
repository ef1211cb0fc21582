// SPDX-License-Identifier: MIT
// Stripping escape sequences: arbitrary bytes, cut into arbitrary pieces and stripped piece by
// piece with the state carried over, give what one call on the whole gives; and nothing that
// could steer a terminal is left, whether stripped in pieces or as a whole text.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "term/strip.h"
#include "term/styled_text.h"

namespace {

// No escape byte, no DEL, and of the C0 controls only tab, line feed, form feed and carriage
// return.
bool is_inert(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b == 0x7F) return false;
    if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  std::vector<std::string> pieces;
  std::string whole;
  while (provider.remaining_bytes() > 0) {
    pieces.push_back(provider.ConsumeBytesAsString(provider.ConsumeIntegralInRange(0, 32)));
    whole += pieces.back();
  }

  std::string at_once;
  flip::StripFilter().strip(whole, at_once);
  FUZZ_CHECK(is_inert(at_once));

  flip::StripFilter filter;
  std::string in_pieces;
  for (const std::string& piece : pieces) filter.strip(piece, in_pieces);
  FUZZ_CHECK(in_pieces == at_once);

  flip::StyledText styled;
  styled.append(whole);
  FUZZ_CHECK(is_inert(flip::plain_text(styled)));
  return 0;
}
