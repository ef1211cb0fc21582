// SPDX-License-Identifier: MIT
#include "corpus.h"

#include "sample_text.h"

namespace flip::bench {
namespace {

// Turns a corpus kind, size and seed into generated text by choosing a mix for the kind and
// handing it to the sample generator. Names and kinds convert both ways through the two tables
// here.
constexpr CorpusKind kKinds[] = {CorpusKind::Ascii, CorpusKind::Mixed, CorpusKind::Cjk,
                                 CorpusKind::Emoji};
// Indexed by the enumerator's value, so the order must follow CorpusKind; a new kind needs an
// entry here, in kKinds and in mix_of.
constexpr std::string_view kNames[] = {"ascii", "mixed", "cjk", "emoji"};

// Printable ASCII, Latin to Greek and beyond, kana and CJK ideographs, emoji: what real texts
// hold.
sample::Mix with_real_ranges(sample::Mix mix) {
  mix.ascii_bytes = {0x21, 0x7E};
  mix.two_bytes = {0xA0, 0x7FF};
  // Ends below the surrogates (0xD800 to 0xDFFF), which UTF-8 cannot encode.
  mix.three_bytes = {0x3000, 0x9FFF};
  mix.four_bytes = {0x1F300, 0x1FAFF};
  return mix;
}

sample::Mix mix_of(CorpusKind kind) {
  switch (kind) {
    case CorpusKind::Ascii:
      return with_real_ranges({.ascii = 85});
    case CorpusKind::Mixed:
      return with_real_ranges({.ascii = 72, .two = 5, .three = 5, .four = 5, .crlf_lines = 10});
    case CorpusKind::Cjk:
      return with_real_ranges(
          {.ascii = 5, .three = 88, .four = 1, .crlf_lines = 5, .max_line = 60});
    case CorpusKind::Emoji:
      return with_real_ranges(
          {.ascii = 5, .two = 1, .three = 4, .four = 80, .crlf_lines = 5, .max_line = 40});
  }
  return {};
}

}  // namespace

std::span<const CorpusKind> corpus_kinds() {
  return kKinds;
}

std::string_view corpus_name(CorpusKind kind) {
  return kNames[static_cast<int>(kind)];
}

// An exact, case-sensitive match: "cjk" gives Cjk, "CJK" gives nothing.
std::optional<CorpusKind> corpus_from_name(std::string_view name) {
  for (const CorpusKind kind : kKinds) {
    if (corpus_name(kind) == name) return kind;
  }
  return std::nullopt;
}

std::string make_corpus(CorpusKind kind, std::size_t size, std::uint64_t seed) {
  // The kind fills the seed's low byte, so kinds sharing a seed still differ: seed 1 becomes 0x100
  // for Ascii and 0x103 for Emoji.
  return sample::make_text(mix_of(kind), size, seed * 0x100 + static_cast<std::uint64_t>(kind));
}

}  // namespace flip::bench
