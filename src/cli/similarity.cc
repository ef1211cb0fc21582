// SPDX-License-Identifier: MIT
#include "cli/similarity.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace flip {

double jaro_similarity(std::u32string_view a, std::u32string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // 1. Matches: each character of `a` takes the first unmatched equal character of `b` within
  //    the window.
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t window = longer / 2 > 0 ? longer / 2 - 1 : 0;
  std::vector<bool> a_matched(a.size()), b_matched(b.size());
  std::size_t m = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t lo = i > window ? i - window : 0;
    const std::size_t hi = std::min(b.size(), i + window + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      if (b_matched[j] || a[i] != b[j]) continue;
      a_matched[i] = b_matched[j] = true;
      ++m;
      break;
    }
  }
  if (m == 0) return 0.0;
  // 2. Transpositions: matched characters taken in order on both sides that differ, halved.
  std::size_t differing = 0;
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++differing;
    ++j;
  }
  const std::size_t t = differing / 2;
  // 3. The formula in its written order, so that borderline scores round the same way always.
  const double md = static_cast<double>(m);
  return (md / static_cast<double>(a.size()) + md / static_cast<double>(b.size()) +
          (md - static_cast<double>(t)) / md) /
         3.0;
}

}  // namespace flip
