// SPDX-License-Identifier: MIT
#pragma once

// The escape-sequence parser with its actions: the state table of escape_table.h driven byte
// by byte, collecting the parameters and intermediates of control sequences (CSI) and decoding
// UTF-8 text, and reporting what it finds to a handler.
//
//   "a\x1b[1;38:5:9mb" reports print("a"), csi_dispatch({{1}, {38, 5, 9}}, "", false, 'm'),
//   print("b").

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "term/escape_table.h"
#include "text/utf8.h"

namespace flip {

// The parameters of one control sequence: numbers of 16 bits that saturate at 65535,
// separated by ";", each possibly followed by sub-parameters after ":".
class CsiParams {
 public:
  static constexpr int kMaxValues = 32;  // parameters and sub-parameters together

  int size() const { return param_count_; }
  bool empty() const { return param_count_ == 0; }
  // Parameter `i`: its value first, then its sub-parameters.
  std::span<const std::uint16_t> operator[](int i) const {
    return {values_.data() + starts_[i], static_cast<std::size_t>(lengths_[i])};
  }

 private:
  friend class EscapeParser;

  std::array<std::uint16_t, kMaxValues> values_{};
  std::array<std::uint8_t, kMaxValues> starts_{};
  std::array<std::uint8_t, kMaxValues> lengths_{};
  int value_count_ = 0;
  int param_count_ = 0;
};

class EscapeHandler {
 public:
  virtual ~EscapeHandler() = default;
  // A printable character, DEL included: one ASCII byte or one decoded UTF-8 character
  // (U+FFFD for a malformed one).
  virtual void print(std::string_view character) = 0;
  virtual void execute(std::uint8_t byte) = 0;
  // A complete control sequence. `ignored`: it exceeded a limit, so its parameters or
  // intermediates are incomplete.
  virtual void csi_dispatch(const CsiParams& params, std::string_view intermediates, bool ignored,
                            std::uint8_t final_byte) = 0;
};

class EscapeParser {
 public:
  static constexpr int kMaxIntermediates = 2;

  void advance(std::uint8_t byte, EscapeHandler& handler);

 private:
  void advance_utf8(std::uint8_t byte, EscapeHandler& handler);
  void perform(ParserAction action, std::uint8_t byte, EscapeHandler& handler);
  void clear();
  void collect(std::uint8_t byte);
  void parameter(std::uint8_t byte);
  void push_value();

  ParserState state_ = ParserState::Ground;
  Utf8Decoder decoder_;
  std::array<char, 4> utf8_{};
  int utf8_length_ = 0;

  CsiParams params_;
  std::array<char, kMaxIntermediates> intermediates_{};
  int intermediate_count_ = 0;
  bool ignored_ = false;
  bool params_started_ = false;  // a parameter byte has been seen
  bool sub_ = false;             // the number being read is a sub-parameter
  std::uint16_t current_ = 0;
};

}  // namespace flip
