#pragma once

// Suggestions for a mistyped long option, by Jaro similarity over Unicode scalar values.
//
//   jaro_similarity(U"fil", U"file")          // 0.9167
//   jaro_similarity(U"l", U"line-by-line")    // 0.6944: too far to suggest
//   similar_long_name("fel", {"file", "output", "line-by-line", "help", "version"})  // "help"

#include <optional>
#include <span>
#include <string_view>

namespace flip {

// Case-sensitive Jaro similarity in [0, 1]; both empty gives 1, one empty gives 0.
double jaro_similarity(std::u32string_view a, std::u32string_view b);

// The candidate most similar to `name` (valid UTF-8) with a similarity above 0.7; among equal
// best scores, the later candidate. Nothing when no candidate is close enough.
std::optional<std::string_view> similar_long_name(std::string_view name,
                                                  std::span<const std::string_view> candidates);

}  // namespace flip
