// SPDX-License-Identifier: MIT
#include "text/line_breaks.h"

namespace flip {

// A branch-free loop over whole bytes, which the compiler turns into vector code.
std::uint64_t crlf_pairs(std::string_view bytes, char before) {
  if (bytes.empty()) return 0;
  std::uint64_t pairs = (before == '\r') & (bytes[0] == '\n');
  const char* p = bytes.data();
  const std::size_t size = bytes.size();
  for (std::size_t i = 1; i < size; ++i) pairs += (p[i] == '\n') & (p[i - 1] == '\r');
  return pairs;
}

}  // namespace flip
