// SPDX-License-Identifier: MIT
// The in-place reversals on any bytes at all, not only valid UTF-8, on every kernel path this
// processor runs and at every alignment. A file can change between the pass that checks it and
// the pass that reverses it, so these must stay inside their buffer whatever it holds: the
// sanitizer sees any access past either end. What they make of such bytes is unspecified; the
// line reversal keeps no more than it got. The count of CR LF pairs, which the first pass takes
// of any bytes, is the same on every path.

#include <cstdint>
#include <string>

#include "check.h"
#include "placed.h"
#include "text/kernels.h"
#include "text/line_breaks.h"
#include "text/reverse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t offset = data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const Placed counted(bytes, offset);
  FUZZ_CHECK(flip::kernels::select_path(flip::kernels::KernelPath::Portable));
  const std::uint64_t pairs = flip::crlf_pairs(counted.view(), data[0] & 0x40 ? '\r' : '\0');

  for (const flip::kernels::KernelPath path : flip::kernels::available_paths()) {
    FUZZ_CHECK(flip::kernels::select_path(path));
    FUZZ_CHECK(flip::crlf_pairs(counted.view(), data[0] & 0x40 ? '\r' : '\0') == pairs);
    Placed whole(bytes, offset);
    flip::reverse_text_in_place(whole.bytes);

    Placed lines(bytes, offset);
    FUZZ_CHECK(flip::reverse_lines_in_place(lines.bytes) <= bytes.size());
  }
  return 0;
}
