// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace flip {

// An argument element or a path exactly as the operating system handed it over: raw bytes on
// POSIX, WTF-8 on Windows (so that unpaired surrogates survive the round trip). It need not be
// valid UTF-8; `os::to_display` gives the lossy form for messages.
class OsString {
 public:
  OsString() = default;
  explicit OsString(std::string bytes) : bytes_(std::move(bytes)) {}

  const std::string& bytes() const { return bytes_; }
  bool empty() const { return bytes_.empty(); }

  friend bool operator==(const OsString&, const OsString&) = default;

 private:
  std::string bytes_;
};

}  // namespace flip
