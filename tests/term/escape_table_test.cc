// SPDX-License-Identifier: MIT
#include "term/escape_table.h"

#include <gtest/gtest.h>

#include <optional>

namespace flip {
namespace {

using S = ParserState;
using A = ParserAction;

struct ClassCase {
  S state;
  int first;  // a class of bytes, all of which behave alike in `state`
  int last;
  A action;
  std::optional<S> next;  // nothing: the state stays
};

constexpr std::optional<S> kStay;

// Each state by its byte classes. The bytes 18, 1A and 1B are the row of every state and have
// their own test below.
const ClassCase kClasses[] = {
    {S::Ground, 0x00, 0x17, A::Execute, kStay},
    {S::Ground, 0x19, 0x19, A::Execute, kStay},
    {S::Ground, 0x1C, 0x1F, A::Execute, kStay},
    {S::Ground, 0x20, 0x7F, A::Print, kStay},
    {S::Ground, 0x80, 0x8F, A::Execute, kStay},
    {S::Ground, 0x90, 0x90, A::None, kStay},
    {S::Ground, 0x91, 0x9A, A::Execute, kStay},
    {S::Ground, 0x9B, 0x9B, A::None, kStay},
    {S::Ground, 0x9C, 0x9C, A::Execute, kStay},
    {S::Ground, 0x9D, 0xC1, A::None, kStay},
    {S::Ground, 0xC2, 0xF4, A::BeginUtf8, S::Utf8},
    {S::Ground, 0xF5, 0xFF, A::None, kStay},

    {S::Escape, 0x00, 0x17, A::Execute, kStay},
    {S::Escape, 0x20, 0x2F, A::Collect, S::EscapeIntermediate},
    {S::Escape, 0x30, 0x4F, A::EscDispatch, S::Ground},
    {S::Escape, 0x50, 0x50, A::None, S::DcsEntry},
    {S::Escape, 0x51, 0x57, A::EscDispatch, S::Ground},
    {S::Escape, 0x58, 0x58, A::None, S::SosPmApcString},
    {S::Escape, 0x59, 0x5A, A::EscDispatch, S::Ground},
    {S::Escape, 0x5B, 0x5B, A::None, S::CsiEntry},
    {S::Escape, 0x5C, 0x5C, A::EscDispatch, S::Ground},
    {S::Escape, 0x5D, 0x5D, A::None, S::OscString},
    {S::Escape, 0x5E, 0x5F, A::None, S::SosPmApcString},
    {S::Escape, 0x60, 0x7E, A::EscDispatch, S::Ground},
    {S::Escape, 0x7F, 0x7F, A::Ignore, kStay},
    {S::Escape, 0x80, 0xFF, A::None, kStay},

    {S::EscapeIntermediate, 0x1C, 0x1F, A::Execute, kStay},
    {S::EscapeIntermediate, 0x20, 0x2F, A::Collect, kStay},
    {S::EscapeIntermediate, 0x30, 0x7E, A::EscDispatch, S::Ground},
    {S::EscapeIntermediate, 0x7F, 0x7F, A::Ignore, kStay},

    {S::CsiEntry, 0x00, 0x17, A::Execute, kStay},
    {S::CsiEntry, 0x20, 0x2F, A::Collect, S::CsiIntermediate},
    {S::CsiEntry, 0x30, 0x3B, A::Parameter, S::CsiParameter},
    {S::CsiEntry, 0x3C, 0x3F, A::Collect, S::CsiParameter},
    {S::CsiEntry, 0x40, 0x7E, A::CsiDispatch, S::Ground},
    {S::CsiEntry, 0x7F, 0x7F, A::Ignore, kStay},
    {S::CsiEntry, 0x80, 0xFF, A::None, kStay},

    {S::CsiParameter, 0x19, 0x19, A::Execute, kStay},
    {S::CsiParameter, 0x20, 0x2F, A::Collect, S::CsiIntermediate},
    {S::CsiParameter, 0x30, 0x3B, A::Parameter, kStay},
    {S::CsiParameter, 0x3C, 0x3F, A::None, S::CsiIgnore},
    {S::CsiParameter, 0x40, 0x7E, A::CsiDispatch, S::Ground},
    {S::CsiParameter, 0x7F, 0x7F, A::Ignore, kStay},

    {S::CsiIntermediate, 0x00, 0x17, A::Execute, kStay},
    {S::CsiIntermediate, 0x20, 0x2F, A::Collect, kStay},
    {S::CsiIntermediate, 0x30, 0x3F, A::None, S::CsiIgnore},
    {S::CsiIntermediate, 0x40, 0x7E, A::CsiDispatch, S::Ground},
    {S::CsiIntermediate, 0x7F, 0x7F, A::Ignore, kStay},

    {S::CsiIgnore, 0x1C, 0x1F, A::Execute, kStay},
    {S::CsiIgnore, 0x20, 0x3F, A::Ignore, kStay},
    {S::CsiIgnore, 0x40, 0x7E, A::None, S::Ground},
    {S::CsiIgnore, 0x7F, 0x7F, A::Ignore, kStay},

    {S::DcsEntry, 0x00, 0x17, A::Ignore, kStay},
    {S::DcsEntry, 0x20, 0x2F, A::Collect, S::DcsIntermediate},
    {S::DcsEntry, 0x30, 0x3B, A::Parameter, S::DcsParameter},
    {S::DcsEntry, 0x3C, 0x3F, A::Collect, S::DcsParameter},
    {S::DcsEntry, 0x40, 0x7E, A::None, S::DcsPassthrough},
    {S::DcsEntry, 0x7F, 0x7F, A::Ignore, kStay},

    {S::DcsParameter, 0x19, 0x19, A::Ignore, kStay},
    {S::DcsParameter, 0x20, 0x2F, A::Collect, S::DcsIntermediate},
    {S::DcsParameter, 0x30, 0x3B, A::Parameter, kStay},
    {S::DcsParameter, 0x3C, 0x3F, A::None, S::DcsIgnore},
    {S::DcsParameter, 0x40, 0x7E, A::None, S::DcsPassthrough},

    {S::DcsIntermediate, 0x1C, 0x1F, A::Ignore, kStay},
    {S::DcsIntermediate, 0x20, 0x2F, A::Collect, kStay},
    {S::DcsIntermediate, 0x30, 0x3F, A::None, S::DcsIgnore},
    {S::DcsIntermediate, 0x40, 0x7E, A::None, S::DcsPassthrough},

    {S::DcsPassthrough, 0x00, 0x17, A::Put, kStay},
    {S::DcsPassthrough, 0x1C, 0x7E, A::Put, kStay},
    {S::DcsPassthrough, 0x7F, 0x7F, A::Ignore, kStay},
    {S::DcsPassthrough, 0x9C, 0x9C, A::None, S::Ground},
    {S::DcsPassthrough, 0x80, 0x9B, A::None, kStay},

    {S::DcsIgnore, 0x00, 0x17, A::Ignore, kStay},
    {S::DcsIgnore, 0x1C, 0x7F, A::Ignore, kStay},
    {S::DcsIgnore, 0x9C, 0x9C, A::None, S::Ground},

    {S::OscString, 0x00, 0x06, A::Ignore, kStay},
    {S::OscString, 0x07, 0x07, A::None, S::Ground},
    {S::OscString, 0x08, 0x17, A::Ignore, kStay},
    {S::OscString, 0x20, 0xFF, A::Put, kStay},

    {S::SosPmApcString, 0x00, 0x17, A::Ignore, kStay},
    {S::SosPmApcString, 0x1C, 0x7F, A::Ignore, kStay},
    {S::SosPmApcString, 0x9C, 0x9C, A::None, S::Ground},
    {S::SosPmApcString, 0xC2, 0xF4, A::None, kStay},
};

Transition expected(A action, std::optional<S> next) {
  return next ? Transition{action, true, *next} : Transition{action, false, S::Ground};
}

TEST(EscapeTableTest, StatesByByteClass) {
  for (const ClassCase& c : kClasses) {
    for (int b = c.first; b <= c.last; ++b) {
      SCOPED_TRACE(testing::Message()
                   << "state " << static_cast<int>(c.state) << ", byte 0x" << std::hex << b);
      EXPECT_EQ(lookup(c.state, static_cast<std::uint8_t>(b)), expected(c.action, c.next));
    }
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
