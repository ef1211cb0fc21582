// SPDX-License-Identifier: MIT
#pragma once

// A console for the tests of the styled writers: it logs every call, with the bytes of each
// write, and answers as scripted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "os/console.h"

namespace flip {

class FakeConsole final : public os::Console {
 public:
  std::vector<std::string> log;
  bool has_handle = true;
  std::expected<std::uint16_t, int> attributes = 0x07;  // the word, or an error code
  std::optional<int> set_failure;                       // an error code for every set call
  // Scripted write results, used in order: a count limit, or an error code when negative.
  // Writes beyond the script accept everything.
  std::deque<int> writes;

  // A pipe in place of the console: it takes writes, but refuses every console call with the
  // code that Windows gives for a handle that is not a console (6, the handle is invalid).
  static FakeConsole pipe() {
    FakeConsole console;
    console.attributes = std::unexpected(kNotAConsole);
    console.set_failure = kNotAConsole;
    return console;
  }
  static constexpr int kNotAConsole = 6;

  std::optional<Handle> std_handle(os::StdStream) override {
    log.push_back("handle");
    if (!has_handle) return std::nullopt;
    return 42;
  }
  std::expected<std::uint16_t, IoFailure> screen_attributes(Handle) override {
    log.push_back("attributes");
    if (!attributes) return std::unexpected(IoFailure::from_os_code(attributes.error()));
    return *attributes;
  }
  std::optional<IoFailure> set_text_attribute(Handle, std::uint16_t word) override {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "set %02x", word);
    log.push_back(buffer);
    if (set_failure) return IoFailure::from_os_code(*set_failure);
    return std::nullopt;
  }
  std::expected<std::size_t, IoFailure> write(os::StdStream, std::string_view bytes) override {
    int limit = static_cast<int>(bytes.size());
    if (!writes.empty()) {
      limit = writes.front();
      writes.pop_front();
    }
    if (limit < 0) {
      log.push_back("write failed");
      return std::unexpected(IoFailure::from_os_code(-limit));
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(limit), bytes.size());
    log.push_back("write " + testing::PrintToString(std::string(bytes.substr(0, n))));
    return n;
  }
  std::optional<IoFailure> flush(os::StdStream) override {
    log.push_back("flush");
    return std::nullopt;
  }
};

// Call logs of the fake console.
using Log = std::vector<std::string>;

inline std::string write_of(const char* text) {
  return "write " + testing::PrintToString(std::string(text));
}

// The call log of setting one run's colours, writing it and restoring the initial ones.
inline Log colored(const char* set, const char* text, const char* restore) {
  return {"flush", "handle", set, write_of(text), "flush", "handle", restore};
}

inline Log operator+(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline const Log kReadInitial = {"handle", "attributes"};

}  // namespace flip
