// SPDX-License-Identifier: MIT
#pragma once

// How alike two names are, for the suggestion a mistyped long name gets.

#include <string_view>

namespace flip {

// Case-sensitive Jaro similarity over Unicode scalar values, in [0, 1]; both empty gives 1, one
// empty gives 0. A mistyped long name gets the most similar long name above 0.7 as suggestion.
//
//   jaro_similarity(U"fil", U"file")          // 0.9167
//   jaro_similarity(U"l", U"line-by-line")    // 0.6944: too far to suggest
double jaro_similarity(std::u32string_view a, std::u32string_view b);

}  // namespace flip
