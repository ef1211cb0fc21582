// SPDX-License-Identifier: MIT
#include "term/escape_parser.h"

namespace flip {

void EscapeParser::advance(std::uint8_t byte, EscapeHandler& handler) {
  // Inside a multi-byte character the decoder judges the bytes, and the state table is not
  // consulted.
  if (state_ == ParserState::Utf8) return advance_utf8(byte, handler);
  const Transition t = lookup(state_, byte);
  const ParserState next = next_state(state_, t);
  // Values left by a sequence that was cut short are dropped when the next one begins. This comes
  // before the action, so whatever this byte adds goes into the emptied state.
  if (t.changes_state && (next == ParserState::Escape || next == ParserState::CsiEntry ||
                          next == ParserState::DcsEntry)) {
    clear();
  }
  perform(t.action, byte, handler);
  state_ = next;
}

void EscapeParser::advance_utf8(std::uint8_t byte, EscapeHandler& handler) {
  switch (decoder_.feed(byte)) {
    case Utf8Decoder::Step::More:
      utf8_[utf8_length_++] = static_cast<char>(byte);
      return;
    case Utf8Decoder::Step::Complete:
      utf8_[utf8_length_++] = static_cast<char>(byte);
      state_ = ParserState::Ground;
      handler.print(std::string_view(utf8_.data(), utf8_length_));
      return;
    case Utf8Decoder::Step::Invalid:
      // The character was cut short; the byte is read afresh.
      state_ = ParserState::Ground;
      handler.print("\xEF\xBF\xBD");  // U+FFFD
      // The state is Ground by now, so this call goes through the table and cannot come straight
      // back here. After 0xC3 then 'A', the handler gets U+FFFD and the 'A' is still processed.
      return advance(byte, handler);
  }
}

void EscapeParser::perform(ParserAction action, std::uint8_t byte, EscapeHandler& handler) {
  switch (action) {
    case ParserAction::Print: {
      const char c = static_cast<char>(byte);
      // The view points at a local, so a handler that keeps the character must copy it during the
      // call.
      handler.print(std::string_view(&c, 1));
      return;
    }
    case ParserAction::BeginUtf8:
      decoder_.begin(byte);
      utf8_[0] = static_cast<char>(byte);
      utf8_length_ = 1;
      return;
    case ParserAction::Execute:
      return handler.execute(byte);
    case ParserAction::Collect:
      return collect(byte);
    case ParserAction::Parameter:
      return parameter(byte);
    case ParserAction::CsiDispatch:
      // The last number has no separator to end it, so it is pushed here. ESC [ m reports no
      // parameters, while ESC [ 1 ; m reports 1 and 0.
      if (params_started_) push_value();
      handler.csi_dispatch(params_, std::string_view(intermediates_.data(), intermediate_count_),
                           ignored_, byte);
      return;
    default:
      // Escape dispatch and the string actions have no use here.
      return;
  }
}

void EscapeParser::clear() {
  params_.value_count_ = 0;
  params_.param_count_ = 0;
  intermediate_count_ = 0;
  ignored_ = false;
  params_started_ = false;
  sub_ = false;
  current_ = 0;
}

void EscapeParser::collect(std::uint8_t byte) {
  if (intermediate_count_ == kMaxIntermediates) {
    ignored_ = true;
    return;
  }
  intermediates_[intermediate_count_++] = static_cast<char>(byte);
}

void EscapeParser::parameter(std::uint8_t byte) {
  params_started_ = true;
  if (byte == ';' || byte == ':') {
    // The finished number is stored under the old `sub_`; the separator describes the number after
    // it. In 38:5 the 38 opens a parameter and the 5 joins it.
    push_value();
    sub_ = byte == ':';
    return;
  }
  const unsigned next = current_ * 10u + (byte - '0');
  current_ = static_cast<std::uint16_t>(next > 0xFFFF ? 0xFFFF : next);
}

// Ends the number being read: a new parameter, or a sub-parameter of the last one.
void EscapeParser::push_value() {
  CsiParams& p = params_;
  if (p.value_count_ == CsiParams::kMaxValues) {
    ignored_ = true;
  } else {
    // For 1;38:5:9 the values are 1, 38, 5, 9, with starts 0, 1 and lengths 1, 3.
    if (!sub_ || p.param_count_ == 0) {
      p.starts_[p.param_count_] = static_cast<std::uint8_t>(p.value_count_);
      p.lengths_[p.param_count_] = 0;
      ++p.param_count_;
    }
    p.values_[p.value_count_++] = current_;
    ++p.lengths_[p.param_count_ - 1];
  }
  current_ = 0;
}

}  // namespace flip
