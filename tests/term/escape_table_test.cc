// SPDX-License-Identifier: MIT
#include "term/escape_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace flip {
namespace {

using S = ParserState;
using A = ParserAction;

Transition expected(A action, std::optional<S> next) {
  return next ? Transition{action, true, *next} : Transition{action, false, S::Ground};
}

// Sequences that the program writes or meets in the texts it strips, byte by byte from ground:
// the action of each byte, and the state after the last.
TEST(EscapeTableTest, SequencesFromGround) {
  struct Case {
    const char* label;
    std::string_view bytes;
    std::vector<A> actions;
    S end;
  };
  const Case cases[] = {
      {"graphic rendition",
       "\x1b[1;31m",
       {A::None, A::None, A::Parameter, A::Parameter, A::Parameter, A::Parameter, A::CsiDispatch},
       S::Ground},
      {"sub-parameters",
       "\x1b[4:3m",
       {A::None, A::None, A::Parameter, A::Parameter, A::Parameter, A::CsiDispatch},
       S::Ground},
      {"private mode",
       "\x1b[?25l",
       {A::None, A::None, A::Collect, A::Parameter, A::Parameter, A::CsiDispatch},
       S::Ground},
      {"a private marker after a parameter",
       "\x1b[1<m",
       {A::None, A::None, A::Parameter, A::None, A::None},
       S::Ground},
      {"a line feed inside a sequence",
       "\x1b[1\nm",
       {A::None, A::None, A::Parameter, A::Execute, A::CsiDispatch},
       S::Ground},
      {"cancelled", "\x1b[1\x18", {A::None, A::None, A::Parameter, A::Execute}, S::Ground},
      {"title ended by BEL",
       "\x1b]0;t\x07",
       {A::None, A::None, A::Put, A::Put, A::Put, A::None},
       S::Ground},
      {"title ended by ESC \\",
       "\x1b]0;t\x1b\\",
       {A::None, A::None, A::Put, A::Put, A::Put, A::None, A::EscDispatch},
       S::Ground},
      {"device control string",
       "\x1bPq#\x1b\\",
       {A::None, A::None, A::None, A::Put, A::None, A::EscDispatch},
       S::Ground},
      {"application program command ended by ST",
       "\x1b_x\x9c",
       {A::None, A::None, A::Ignore, A::None},
       S::Ground},
      {"text, then a character of two bytes",
       "a \xc3",
       {A::Print, A::Print, A::BeginUtf8},
       S::Utf8},
      {"C1 controls in ground", "\x85\x9b", {A::Execute, A::None}, S::Ground},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(c.bytes.size(), c.actions.size());
    S state = S::Ground;
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      const Transition t = lookup(state, static_cast<std::uint8_t>(c.bytes[i]));
      EXPECT_EQ(static_cast<int>(t.action), static_cast<int>(c.actions[i])) << "byte " << i;
      state = next_state(state, t);
    }
    EXPECT_EQ(static_cast<int>(state), static_cast<int>(c.end));
  }
}

// The states that `from` leads to through the table, with the actions met on the way; the
// bytes of the row of every state (18, 1A, 1B) taken or not.
struct Reach {
  std::set<S> states;
  std::set<A> actions;
};

Reach reach(S from, bool row_of_every_state) {
  Reach r{{from}, {}};
  std::vector<S> todo{from};
  while (!todo.empty()) {
    const S state = todo.back();
    todo.pop_back();
    for (int b = 0; b < 256; ++b) {
      if (!row_of_every_state && (b == 0x18 || b == 0x1A || b == 0x1B)) continue;
      const Transition t = lookup(state, static_cast<std::uint8_t>(b));
      r.actions.insert(t.action);
      const S next = next_state(state, t);
      if (r.states.insert(next).second) todo.push_back(next);
    }
  }
  return r;
}

// Ground leads to every state, and every action of the table happens on the way.
TEST(EscapeTableTest, EveryStateAndActionIsReachable) {
  const Reach r = reach(S::Ground, true);
  EXPECT_EQ(r.states.size(), static_cast<std::size_t>(kParserStateCount));
  EXPECT_EQ(r.actions.size(), static_cast<std::size_t>(A::Put) + 1);
}

// No state is a trap: each one ends in ground by bytes of its own row, without a cancel or an
// escape. The UTF-8 state is left by the decoder, not the table.
TEST(EscapeTableTest, EveryStateEndsInGroundByItsOwnBytes) {
  for (int s = 0; s < kParserStateCount - 1; ++s) {
    SCOPED_TRACE(testing::Message() << "state " << s);
    EXPECT_TRUE(reach(static_cast<S>(s), false).states.contains(S::Ground));
  }
}

TEST(EscapeTableTest, RowOfEveryStateWins) {
  for (int s = 0; s < kParserStateCount - 1; ++s) {
    SCOPED_TRACE(testing::Message() << "state " << s);
    const auto state = static_cast<S>(s);
    EXPECT_EQ(lookup(state, 0x18), expected(A::Execute, S::Ground));
    EXPECT_EQ(lookup(state, 0x1A), expected(A::Execute, S::Ground));
    EXPECT_EQ(lookup(state, 0x1B), expected(A::None, S::Escape));
  }
}

struct PrintableCase {
  S state;
  int byte;
  bool printable;
};

TEST(EscapeTableTest, Printable) {
  const PrintableCase cases[] = {
      {S::Ground, 'a', true},     {S::Ground, ' ', true},        {S::Ground, 0x7F, false},
      {S::Ground, 0xC3, true},    {S::Ground, 0x09, true},       {S::Ground, 0x0A, true},
      {S::Ground, 0x0C, true},    {S::Ground, 0x0D, true},       {S::Ground, 0x0B, false},
      {S::Ground, 0x00, false},   {S::Ground, 0x85, false},      {S::Ground, 0x1B, false},
      {S::Ground, 0x18, false},   {S::Ground, 0xA9, false},      {S::CsiParameter, 0x09, true},
      {S::Escape, 0x0A, true},    {S::CsiParameter, 'm', false}, {S::OscString, 0x09, false},
      {S::DcsEntry, 0x0D, false}, {S::OscString, 'a', false},
  };
  for (const PrintableCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "state " << static_cast<int>(c.state) << ", byte 0x" << std::hex << c.byte);
    const auto b = static_cast<std::uint8_t>(c.byte);
    EXPECT_EQ(is_printable(lookup(c.state, b), b), c.printable);
  }
}

}  // namespace
}  // namespace flip
