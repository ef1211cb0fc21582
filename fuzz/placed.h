// SPDX-License-Identifier: MIT
#pragma once

// Bytes in a heap buffer of exactly their size after `offset` bytes of slack, so that the
// reversals meet every alignment and a read past either end is a heap overflow the sanitizer
// sees.
//
//   Placed whole(text, data[0] % 64);
//   flip::reverse_text_in_place(whole.bytes);

#include <cstring>
#include <memory>
#include <span>
#include <string_view>

struct Placed {
  Placed(std::string_view text, std::size_t offset)
      : storage(new char[offset + text.size()]), bytes(storage.get() + offset, text.size()) {
    if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  }
  std::string_view view() const { return {bytes.data(), bytes.size()}; }

  std::unique_ptr<char[]> storage;
  std::span<char> bytes;
};
