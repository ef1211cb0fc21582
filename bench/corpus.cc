#include "corpus.h"

#include "text/utf8.h"

namespace flip::bench {
namespace {

constexpr CorpusKind kKinds[] = {CorpusKind::Ascii, CorpusKind::Mixed, CorpusKind::Cjk,
                                 CorpusKind::Emoji};
constexpr std::string_view kNames[] = {"ascii", "mixed", "cjk", "emoji"};

// A small, fast generator: hundreds of megabytes take a second.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  // A value in [low, high].
  std::uint32_t in(std::uint32_t low, std::uint32_t high) {
    return low + static_cast<std::uint32_t>(next() % (high - low + 1));
  }
  bool percent(unsigned p) { return next() % 100 < p; }

 private:
  std::uint64_t state_;
};

// What the next scalar value of a line is, in percent: ASCII, then two-, three- and four-byte
// values; the rest of a hundred is a space.
struct Shares {
  unsigned ascii, two, three, four;
  unsigned crlf_lines;  // lines that end in CR LF
  unsigned max_length;  // scalar values per line, at most
};

Shares shares_of(CorpusKind kind) {
  switch (kind) {
    case CorpusKind::Ascii:
      return {85, 0, 0, 0, 0, 120};
    case CorpusKind::Mixed:
      return {72, 5, 5, 5, 10, 120};
    case CorpusKind::Cjk:
      return {5, 0, 88, 1, 5, 60};
    case CorpusKind::Emoji:
      return {5, 1, 4, 80, 5, 40};
  }
  return {};
}

char32_t next_scalar(Random& rng, const Shares& s) {
  const unsigned roll = static_cast<unsigned>(rng.next() % 100);
  if (roll < s.ascii) return rng.in(0x21, 0x7E);
  if (roll < s.ascii + s.two) return rng.in(0xA0, 0x7FF);
  if (roll < s.ascii + s.two + s.three) return rng.in(0x3000, 0x9FFF);  // kana, CJK ideographs
  if (roll < s.ascii + s.two + s.three + s.four) return rng.in(0x1F300, 0x1FAFF);
  return U' ';
}

}  // namespace

std::span<const CorpusKind> corpus_kinds() {
  return kKinds;
}

std::string_view corpus_name(CorpusKind kind) {
  return kNames[static_cast<int>(kind)];
}

std::optional<CorpusKind> corpus_from_name(std::string_view name) {
  for (const CorpusKind kind : kKinds) {
    if (corpus_name(kind) == name) return kind;
  }
  return std::nullopt;
}

std::string make_corpus(CorpusKind kind, std::size_t size, std::uint64_t seed) {
  const Shares shares = shares_of(kind);
  Random rng(seed * 0x100 + static_cast<std::uint64_t>(kind));
  std::string out;
  out.reserve(size + 8);
  while (out.size() < size) {
    const std::uint32_t length = rng.in(0, shares.max_length);
    for (std::uint32_t i = 0; i < length && out.size() < size; ++i) {
      append_utf8(out, next_scalar(rng, shares));
    }
    if (rng.percent(shares.crlf_lines)) out += '\r';
    out += '\n';
  }
  // Cut back to the size at a scalar boundary and fill up with ASCII.
  out.resize(size);
  std::size_t end = size;
  while (end > 0 && is_continuation_byte(out[end - 1])) --end;
  if (end > 0 && static_cast<unsigned char>(out[end - 1]) >= 0xC0) --end;
  for (std::size_t i = end; i < size; ++i) out[i] = 'x';
  return out;
}

}  // namespace flip::bench
