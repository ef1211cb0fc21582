// Both reversals on valid UTF-8 made from the fuzz bytes: each agrees with the reference,
// keeps the byte length, and reversing the whole text twice gives it back.

#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "reference.h"
#include "reverse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text =
      flip::reference::text_from_bytes({reinterpret_cast<const char*>(data), size});

  const std::string reversed = flip::reverse_text(text);
  FUZZ_CHECK(reversed.size() == text.size());
  FUZZ_CHECK(reversed == flip::reference::reverse_text(text));
  FUZZ_CHECK(flip::reverse_text(reversed) == text);

  FUZZ_CHECK(flip::reverse_lines(text) == flip::reference::reverse_lines(text));
  return 0;
}
