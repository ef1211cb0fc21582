// SPDX-License-Identifier: MIT
#include "term/escape_table.h"

#include <array>
#include <initializer_list>

#include "text/utf8.h"

namespace flip {
namespace {

using S = ParserState;
using A = ParserAction;

// Expands compact byte-range rules, listed per parser state, into a dense table at compile time,
// and answers each query by indexing it with state and byte. Entries that no rule names keep the
// default transition, which does nothing and stays in the same state. Compile-time checks reject a
// wrong number of rows, a byte named twice within a state, and a disagreement with the UTF-8 code
// about lead bytes. The table is constant, so the caller holds the current state and passes it in
// with each byte.
struct ByteRange {
  // Both ends are inclusive: {0x19, 0x19} names one byte.
  std::uint8_t first;
  std::uint8_t last;
};

// A few byte ranges; rows name their bytes the way the table of the terminal standard does.
struct ByteSet {
  constexpr ByteSet(std::initializer_list<ByteRange> list) {
    // The ranges are copied because the list's backing array does not outlive the construction. A
    // seventh range would index past the array, which constant evaluation rejects as a compile
    // error.
    for (const ByteRange r : list) ranges[count++] = r;
  }
  std::array<ByteRange, 6> ranges{};
  int count = 0;
};

struct Rule {
  ByteSet bytes;
  A action;
  bool changes_state = false;
  // next_state reads this only when changes_state is true, so the Ground that `stay` leaves here
  // is not a move to Ground.
  S next = S::Ground;
};

constexpr Rule stay(ByteSet bytes, A action) {
  return {bytes, action};
}
constexpr Rule go(ByteSet bytes, A action, S next) {
  return {bytes, action, true, next};
}

// The C0 controls that are not handled by the row of every state.
constexpr ByteSet kC0{{0x00, 0x17}, {0x19, 0x19}, {0x1C, 0x1F}};

// Applies in every state and takes precedence over the state's own row.
constexpr Rule kEveryState[] = {
    go({{0x18, 0x18}, {0x1A, 0x1A}}, A::Execute, S::Ground),
    go({{0x1B, 0x1B}}, A::None, S::Escape),
};

struct Row {
  S state;
  std::initializer_list<Rule> rules;
};

// For "\x1b[1m", 0x1B enters Escape through kEveryState, 0x5B enters CsiEntry, 0x31 is a Parameter
// that enters CsiParameter, and 0x6D dispatches and returns to Ground. The colon, 0x3A, lies in
// the parameter range, so forms such as "4:3" stay in one sequence. OscString puts 0x9C as data,
// where the DCS and SosPmApcString rows end on it; a UTF-8 character in an OSC string may contain
// that byte.
constexpr Row kRows[] = {
    {S::Ground,
     {
         stay(kC0, A::Execute),
         stay({{0x20, 0x7F}}, A::Print),
         stay({{0x80, 0x8F}, {0x91, 0x9A}, {0x9C, 0x9C}}, A::Execute),
         go({{0xC2, 0xF4}}, A::BeginUtf8, S::Utf8),
     }},
    {S::Escape,
     {
         stay(kC0, A::Execute),
         go({{0x20, 0x2F}}, A::Collect, S::EscapeIntermediate),
         go({{0x30, 0x4F}, {0x51, 0x57}, {0x59, 0x5A}, {0x5C, 0x5C}, {0x60, 0x7E}}, A::EscDispatch,
            S::Ground),
         go({{0x50, 0x50}}, A::None, S::DcsEntry),
         go({{0x58, 0x58}, {0x5E, 0x5F}}, A::None, S::SosPmApcString),
         go({{0x5B, 0x5B}}, A::None, S::CsiEntry),
         go({{0x5D, 0x5D}}, A::None, S::OscString),
         stay({{0x7F, 0x7F}}, A::Ignore),
     }},
    {S::EscapeIntermediate,
     {
         stay(kC0, A::Execute),
         stay({{0x20, 0x2F}}, A::Collect),
         go({{0x30, 0x7E}}, A::EscDispatch, S::Ground),
         stay({{0x7F, 0x7F}}, A::Ignore),
     }},
    {S::CsiEntry,
     {
         stay(kC0, A::Execute),
         go({{0x20, 0x2F}}, A::Collect, S::CsiIntermediate),
         go({{0x30, 0x3B}}, A::Parameter, S::CsiParameter),
         go({{0x3C, 0x3F}}, A::Collect, S::CsiParameter),
         go({{0x40, 0x7E}}, A::CsiDispatch, S::Ground),
         stay({{0x7F, 0x7F}}, A::Ignore),
     }},
    {S::CsiParameter,
     {
         stay(kC0, A::Execute),
         go({{0x20, 0x2F}}, A::Collect, S::CsiIntermediate),
         stay({{0x30, 0x3B}}, A::Parameter),
         go({{0x3C, 0x3F}}, A::None, S::CsiIgnore),
         go({{0x40, 0x7E}}, A::CsiDispatch, S::Ground),
         stay({{0x7F, 0x7F}}, A::Ignore),
     }},
    {S::CsiIntermediate,
     {
         stay(kC0, A::Execute),
         stay({{0x20, 0x2F}}, A::Collect),
         go({{0x30, 0x3F}}, A::None, S::CsiIgnore),
         go({{0x40, 0x7E}}, A::CsiDispatch, S::Ground),
         stay({{0x7F, 0x7F}}, A::Ignore),
     }},
    {S::CsiIgnore,
     {
         stay(kC0, A::Execute),
         stay({{0x20, 0x3F}, {0x7F, 0x7F}}, A::Ignore),
         go({{0x40, 0x7E}}, A::None, S::Ground),
     }},
    {S::DcsEntry,
     {
         stay({{0x00, 0x17}, {0x19, 0x19}, {0x1C, 0x1F}, {0x7F, 0x7F}}, A::Ignore),
         go({{0x20, 0x2F}}, A::Collect, S::DcsIntermediate),
         go({{0x30, 0x3B}}, A::Parameter, S::DcsParameter),
         go({{0x3C, 0x3F}}, A::Collect, S::DcsParameter),
         go({{0x40, 0x7E}}, A::None, S::DcsPassthrough),
     }},
    {S::DcsParameter,
     {
         stay({{0x00, 0x17}, {0x19, 0x19}, {0x1C, 0x1F}, {0x7F, 0x7F}}, A::Ignore),
         go({{0x20, 0x2F}}, A::Collect, S::DcsIntermediate),
         stay({{0x30, 0x3B}}, A::Parameter),
         go({{0x3C, 0x3F}}, A::None, S::DcsIgnore),
         go({{0x40, 0x7E}}, A::None, S::DcsPassthrough),
     }},
    {S::DcsIntermediate,
     {
         stay({{0x00, 0x17}, {0x19, 0x19}, {0x1C, 0x1F}, {0x7F, 0x7F}}, A::Ignore),
         stay({{0x20, 0x2F}}, A::Collect),
         go({{0x30, 0x3F}}, A::None, S::DcsIgnore),
         go({{0x40, 0x7E}}, A::None, S::DcsPassthrough),
     }},
    {S::DcsPassthrough,
     {
         stay({{0x00, 0x17}, {0x19, 0x19}, {0x1C, 0x7E}}, A::Put),
         stay({{0x7F, 0x7F}}, A::Ignore),
         go({{0x9C, 0x9C}}, A::None, S::Ground),
     }},
    {S::DcsIgnore,
     {
         stay({{0x00, 0x17}, {0x19, 0x19}, {0x1C, 0x7F}}, A::Ignore),
         go({{0x9C, 0x9C}}, A::None, S::Ground),
     }},
    {S::OscString,
     {
         stay({{0x00, 0x06}, {0x08, 0x17}, {0x19, 0x19}, {0x1C, 0x1F}}, A::Ignore),
         go({{0x07, 0x07}}, A::None, S::Ground),
         stay({{0x20, 0xFF}}, A::Put),
     }},
    {S::SosPmApcString,
     {
         stay({{0x00, 0x17}, {0x19, 0x19}, {0x1C, 0x7F}}, A::Ignore),
         go({{0x9C, 0x9C}}, A::None, S::Ground),
     }},
};

using Table = std::array<std::array<Transition, 256>, kParserStateCount>;

constexpr void fill(std::array<Transition, 256>& row, const Rule& rule) {
  for (int i = 0; i < rule.bytes.count; ++i) {
    const ByteRange r = rule.bytes.ranges[i];
    // The counter is an int because a range may end at 0xFF, as the one in OscString does: an
    // 8-bit counter would wrap to 0 and never pass `last`.
    for (int b = r.first; b <= r.last; ++b) row[b] = {rule.action, rule.changes_state, rule.next};
  }
}

// Folds the rows into one dense table: each state's own row first, then the row of every
// state over it, which is how precedence between the two comes out.
constexpr Table build_table() {
  Table table{};
  for (const Row& row : kRows) {
    for (const Rule& rule : row.rules) fill(table[static_cast<int>(row.state)], rule);
    for (const Rule& rule : kEveryState) fill(table[static_cast<int>(row.state)], rule);
  }
  return table;
}

constexpr Table kTable = build_table();

static_assert(std::size(kRows) == kParserStateCount - 1, "every state but Utf8 has a row");

// No byte has two entries in one state, counting the row of every state: an entry that another
// one overwrote in the fold would be dead.
constexpr bool no_byte_twice() {
  for (const Row& row : kRows) {
    // Starts empty for each row, since the same byte may well be named again in another state.
    std::array<bool, 256> named{};
    // Captures the marks by reference, so they add up over all rules of one row; the first byte
    // already marked makes it return false.
    auto name = [&named](const Rule& rule) {
      for (int i = 0; i < rule.bytes.count; ++i) {
        const ByteRange r = rule.bytes.ranges[i];
        for (int b = r.first; b <= r.last; ++b) {
          if (named[b]) return false;
          named[b] = true;
        }
      }
      return true;
    };
    for (const Rule& rule : kEveryState) {
      if (!name(rule)) return false;
    }
    for (const Rule& rule : row.rules) {
      if (!name(rule)) return false;
    }
  }
  return true;
}
static_assert(no_byte_twice());
// ESC has to leave an OSC string, or the string could not end with ESC and a backslash: 0x1B moves
// to Escape, where 0x5C dispatches and returns to Ground.
static_assert(kTable[static_cast<int>(S::OscString)][0x1B].next == S::Escape);

// The UTF-8 decoder takes over at exactly the bytes that start a multi-byte sequence.
constexpr bool begins_utf8_at_every_lead() {
  for (int b = 0; b < 256; ++b) {
    const bool begins = kTable[static_cast<int>(S::Ground)][b].action == A::BeginUtf8;
    // Checks both directions: 0xC2 to 0xF4 must have a length of at least 2, and every other byte,
    // such as 0x41 or 0xC1, must not.
    if (begins != (sequence_length(static_cast<char>(b)) >= 2)) return false;
  }
  return true;
}
static_assert(begins_utf8_at_every_lead());

}  // namespace

Transition lookup(ParserState state, std::uint8_t byte) {
  // The byte cannot leave its row of 256, but the state must be a declared enumerator. For Utf8
  // this yields the default transition, which never leaves that state, so callers such as
  // StripFilter::take feed those bytes to the decoder instead.
  return kTable[static_cast<int>(state)][byte];
}

}  // namespace flip
