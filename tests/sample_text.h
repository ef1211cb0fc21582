// SPDX-License-Identifier: MIT
#pragma once

// Generated valid UTF-8 of an exact size, for the unit tests and the benchmarks: the same
// bytes for the same mix, size and seed. A mix says how often each kind of scalar value comes
// and how long the lines are:
//
//   const Mix cjk{.ascii = 5, .three = 88, .four = 1, .crlf_lines = 5, .max_line = 60};
//   std::string text = make_text(cjk, 1 << 20, /*seed=*/1);
//
// Hundreds of megabytes take about a second.

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/utf8.h"

namespace flip::sample {

struct Range {
  char32_t low, high;
};

// Each scalar value of a line is drawn by percent: ASCII, then values of two, three and four
// bytes, then a lone CR; the rest of a hundred is a space. A line holds up to `max_line`
// scalar values and ends in LF, or in CR LF for `crlf_lines` percent of the lines. The ranges
// default to every value of each length; a surrogate drawn from `three_bytes` is moved past
// the surrogates.
struct Mix {
  unsigned ascii = 0, two = 0, three = 0, four = 0, lone_cr = 0;
  unsigned crlf_lines = 0;
  unsigned max_line = 120;
  Range ascii_bytes{0x00, 0x7F};
  Range two_bytes{0x80, 0x7FF};
  Range three_bytes{0x800, 0xFFFF};
  Range four_bytes{0x10000, 0x10FFFF};
};

// A small, fast generator (splitmix64).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  char32_t in(Range r) { return r.low + static_cast<char32_t>(next() % (r.high - r.low + 1)); }
  unsigned percent() { return static_cast<unsigned>(next() % 100); }

 private:
  std::uint64_t state_;
};

inline char32_t next_scalar(Random& rng, const Mix& m) {
  unsigned roll = rng.percent();
  if (roll < m.ascii) return rng.in(m.ascii_bytes);
  if ((roll -= m.ascii) < m.two) return rng.in(m.two_bytes);
  if ((roll -= m.two) < m.three) {
    const char32_t c = rng.in(m.three_bytes);
    return c >= 0xD800 && c <= 0xDFFF ? c + 0x800 : c;
  }
  if ((roll -= m.three) < m.four) return rng.in(m.four_bytes);
  if ((roll -= m.four) < m.lone_cr) return U'\r';
  return U' ';
}

// Valid UTF-8 of exactly `size` bytes: lines as the mix says, cut back at the last scalar
// boundary before `size` and filled up with 'x'.
inline std::string make_text(const Mix& mix, std::size_t size, std::uint64_t seed) {
  Random rng(seed);
  std::string out;
  out.reserve(size + 8);
  while (out.size() < size) {
    const char32_t length = rng.in({0, mix.max_line});
    for (char32_t i = 0; i < length && out.size() < size; ++i) {
      append_utf8(out, next_scalar(rng, mix));
    }
    if (rng.percent() < mix.crlf_lines) out += '\r';
    out += '\n';
  }
  out.resize(size);
  std::size_t end = size;
  while (end > 0 && is_continuation_byte(out[end - 1])) --end;
  if (end > 0 && static_cast<unsigned char>(out[end - 1]) >= 0xC0) --end;
  out.replace(end, size - end, size - end, 'x');
  return out;
}

}  // namespace flip::sample
