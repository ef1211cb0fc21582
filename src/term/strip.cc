// SPDX-License-Identifier: MIT
#include "term/strip.h"

#include <cstdint>

namespace flip {
namespace {

std::uint8_t byte_at(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

}  // namespace

void StripFilter::strip(std::string_view bytes, std::string& out) {
  std::size_t i = 0;
  // A run of text that the previous call was taking goes on here, so that where a text is cut
  // into calls never changes what is kept.
  if (taking_) i = take(bytes, i, out);
  while (i < bytes.size()) {
    i = skip(bytes, i);
    if (i == bytes.size()) {
      taking_ = false;
      break;
    }
    i = take(bytes, i, out);
    taking_ = i == bytes.size();
  }
}

// Drops bytes up to the first printable one, following the sequences they form. A character
// left unfinished by the previous call is finished by the take phase.
std::size_t StripFilter::skip(std::string_view bytes, std::size_t i) {
  for (; i < bytes.size() && state_ != ParserState::Utf8; ++i) {
    const Transition t = lookup(state_, byte_at(bytes, i));
    if (is_printable(t, byte_at(bytes, i))) break;
    state_ = next_state(state_, t);
  }
  return i;
}

// Keeps bytes while they are printable when read as text: a printable byte inside a sequence
// ends the sequence's hold on the bytes after it.
std::size_t StripFilter::take(std::string_view bytes, std::size_t i, std::string& out) {
  const std::size_t start = i;
  while (i < bytes.size()) {
    const std::uint8_t b = byte_at(bytes, i);
    if (state_ == ParserState::Utf8) {
      const Utf8Decoder::Step step = decoder_.feed(b);
      if (step == Utf8Decoder::Step::Invalid) {
        // The character is cut short: the byte starts afresh as text.
        state_ = ParserState::Ground;
        continue;
      }
      if (step == Utf8Decoder::Step::Complete) state_ = ParserState::Ground;
      ++i;
      continue;
    }
    const Transition t = lookup(ParserState::Ground, b);
    state_ = next_state(state_, t);
    if (t.action == ParserAction::BeginUtf8) {
      decoder_.begin(b);
    } else if (!is_printable(t, b)) {
      break;
    }
    ++i;
  }
  out.append(bytes.substr(start, i - start));
  return i;
}

std::string strip_whole(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    ParserState state = ParserState::Ground;
    for (; i < bytes.size(); ++i) {
      const Transition t = lookup(state, byte_at(bytes, i));
      if (is_printable(t, byte_at(bytes, i))) break;
      state = next_state(state, t);
    }
    const std::size_t start = i;
    for (; i < bytes.size(); ++i) {
      const std::uint8_t b = byte_at(bytes, i);
      if (!is_printable(lookup(ParserState::Ground, b), b) && !is_continuation_byte(bytes[i]))
        break;
    }
    out.append(bytes.substr(start, i - start));
  }
  return out;
}

}  // namespace flip
