// SPDX-License-Identifier: MIT
#pragma once

// A console for the tests of the styled writers, with the stream its text goes through: one log
// holds every console call and every write with its bytes, in order, and both answer as
// scripted.

#include <gtest/gtest.h>

#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "fake_file_system.h"
#include "os/console.h"
#include "os/file_system.h"

namespace flip {

// Call logs of the fake console.
using Log = std::vector<std::string>;

class FakeConsole final : public os::Console {
 public:
  FakeConsole() {
    stream.disk = false;
    stream.log_bytes = true;
  }
  FakeConsole(const FakeConsole&) = delete;
  FakeConsole& operator=(const FakeConsole&) = delete;

  // The stream's file: its `writes` script the writes, its log is the console's too.
  fake::FakeFile stream;
  os::File out = fake::scripted(stream);
  Log& log = stream.log;

  bool has_handle = true;
  std::expected<std::uint16_t, int> attributes = 0x07;  // the word, or an error code
  std::optional<int> set_failure;                       // an error code for every set call

  // A pipe in place of the console: it takes writes, but refuses every console call with the
  // code that Windows gives for a handle that is not a console (6, the handle is invalid).
  void become_pipe() {
    attributes = std::unexpected(kNotAConsole);
    set_failure = kNotAConsole;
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
};

inline std::string write_of(const char* text) {
  return "write \"" + std::string(text) + "\"";
}

// The call log of setting one run's colours, writing it and restoring the initial ones.
inline Log colored(const char* set, const char* text, const char* restore) {
  return {"handle", set, write_of(text), "handle", restore};
}

inline Log operator+(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline const Log kReadInitial = {"handle", "attributes"};

}  // namespace flip
