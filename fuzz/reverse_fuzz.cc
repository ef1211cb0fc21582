// SPDX-License-Identifier: MIT
// Both reversals, on valid UTF-8 made from the fuzz bytes, on every kernel path this processor
// runs and at every alignment: each agrees with the reference, and reversing the whole text
// twice gives it back.

#include <cstdint>
#include <string>

#include "check.h"
#include "placed.h"
#include "reference.h"
#include "text/kernels.h"
#include "text/reverse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t offset = data[0] % 64;
  const std::string text =
      flip::reference::text_from_bytes({reinterpret_cast<const char*>(data) + 1, size - 1});
  const std::string expected = flip::reference::reverse_text(text);
  const std::string expected_lines = flip::reference::reverse_lines(text);

  for (const flip::kernels::KernelPath path : flip::kernels::available_paths()) {
    FUZZ_CHECK(flip::kernels::select_path(path));
    Placed whole(text, offset);
    flip::reverse_text_in_place(whole.bytes);
    FUZZ_CHECK(whole.view() == expected);
    flip::reverse_text_in_place(whole.bytes);
    FUZZ_CHECK(whole.view() == text);

    Placed lines(text, offset);
    const std::size_t kept = flip::reverse_lines_in_place(lines.bytes);
    FUZZ_CHECK(lines.view().substr(0, kept) == expected_lines);
  }
  return 0;
}
