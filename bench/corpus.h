// SPDX-License-Identifier: MIT
#pragma once

// The benchmarks' corpora: four named mixes of the generated text (sample_text.h), valid UTF-8
// of an exact size, the same for the same kind, size and seed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace flip::bench {

enum class CorpusKind {
  Ascii,  // printable ASCII in lines
  Mixed,  // about 15 % non-ASCII scalar values of two, three and four bytes; some CR LF lines
  Cjk,    // mostly three-byte CJK ideographs
  Emoji,  // mostly four-byte emoji
};

std::span<const CorpusKind> corpus_kinds();
std::string_view corpus_name(CorpusKind kind);
std::optional<CorpusKind> corpus_from_name(std::string_view name);

std::string make_corpus(CorpusKind kind, std::size_t size, std::uint64_t seed = 1);

}  // namespace flip::bench
