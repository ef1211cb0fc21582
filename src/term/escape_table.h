// SPDX-License-Identifier: MIT
#pragma once

// The escape-sequence state machine: the states of a VT500-series parser plus a UTF-8 state,
// and one constant table that says, for each state and byte, what the byte means and where the
// parser goes next. Stripping (strip.h) and the console-attribute writer both read it.
//
//   Transition t = lookup(ParserState::Ground, 0x1B);  // no action, next state Escape
//   ParserState s = next_state(ParserState::Ground, t); // Escape

#include <cstdint>

namespace flip {

enum class ParserState : std::uint8_t {
  Ground,
  Escape,
  EscapeIntermediate,
  CsiEntry,
  CsiParameter,
  CsiIntermediate,
  CsiIgnore,
  DcsEntry,
  DcsParameter,
  DcsIntermediate,
  DcsPassthrough,
  DcsIgnore,
  OscString,
  SosPmApcString,
  // Inside a multi-byte UTF-8 character: the bytes belong to the decoder, not to the table.
  Utf8,
};

inline constexpr int kParserStateCount = 15;

enum class ParserAction : std::uint8_t {
  None,  // the byte has no entry: nothing happens
  Execute,
  Print,
  BeginUtf8,
  Collect,
  Parameter,
  EscDispatch,
  CsiDispatch,
  Ignore,
  Put,
};

struct Transition {
  ParserAction action = ParserAction::None;
  bool changes_state = false;  // false: the parser stays where it is
  ParserState next = ParserState::Ground;

  friend constexpr bool operator==(const Transition&, const Transition&) = default;
};

// The entry for `byte` in `state`: the row shared by every state first, then the state's own.
// The Utf8 state has no entries; its bytes go to the UTF-8 decoder.
Transition lookup(ParserState state, std::uint8_t byte);

constexpr ParserState next_state(ParserState state, Transition t) {
  return t.changes_state ? t.next : state;
}

// The layout controls that text keeps: tab, line feed, form feed and carriage return.
constexpr bool is_layout_control(std::uint8_t byte) {
  return byte == 0x09 || byte == 0x0A || byte == 0x0C || byte == 0x0D;
}

// Printable: printed (except DEL), the start of a UTF-8 character, or an executed layout
// control.
constexpr bool is_printable(Transition t, std::uint8_t byte) {
  switch (t.action) {
    case ParserAction::Print:
      return byte != 0x7F;
    case ParserAction::BeginUtf8:
      return true;
    case ParserAction::Execute:
      return is_layout_control(byte);
    default:
      return false;
  }
}

}  // namespace flip
