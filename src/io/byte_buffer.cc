// SPDX-License-Identifier: MIT
#include "io/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "io/out_of_memory.h"
#include "os/os.h"

namespace flip {
namespace {

// Buffers from this size on ask for large pages: a whole file read into fresh memory costs
// mostly its page faults, and large pages take one fault where small ones take hundreds.
constexpr std::size_t kLargePages = 4 * 1024 * 1024;

}  // namespace

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

ByteBuffer::~ByteBuffer() {
  std::free(data_);
}

ByteBuffer ByteBuffer::copy_of(std::string_view text) {
  ByteBuffer buffer;
  if (!buffer.try_reserve(text.size())) report_allocation_failure(text.size());
  if (!text.empty()) std::memcpy(buffer.data_, text.data(), text.size());
  buffer.size_ = text.size();
  return buffer;
}

bool ByteBuffer::try_reserve(std::size_t capacity) {
  if (capacity <= capacity_) return true;
  void* grown = std::realloc(data_, capacity);
  if (grown == nullptr) return false;
  data_ = static_cast<char*>(grown);
  capacity_ = capacity;
  if (capacity >= kLargePages) os::advise_large_pages(data_, capacity_);
  return true;
}

}  // namespace flip
