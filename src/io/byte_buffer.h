// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace flip {

// A growable byte buffer whose allocations report failure instead of ending the process, for
// input of any size. Move-only.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // A buffer holding a copy of `text`. Running out of memory here is not the input file's
  // failure: it ends the process with the allocation report.
  static ByteBuffer copy_of(std::string_view text);

  // Makes room for at least `capacity` bytes in all; false when memory runs out.
  [[nodiscard]] bool try_reserve(std::size_t capacity);

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::string_view view() const { return {data_, size_}; }
  std::span<char> bytes() { return {data_, size_}; }

  // Keeps the first `size` bytes, at most as many as there are; the room stays.
  void truncate(std::size_t size) {
    if (size < size_) size_ = size;
  }

  // The free room after the bytes, and marking `n` bytes of it as used.
  char* spare() { return data_ + size_; }
  std::size_t spare_size() const { return capacity_ - size_; }
  void commit(std::size_t n) { size_ += n; }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace flip
