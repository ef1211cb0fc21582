// SPDX-License-Identifier: MIT
#include "io/in_place_rewrite.h"

#include <cstring>
#include <limits>

#include "io/byte_buffer.h"
#include "io/file_reversal.h"

namespace flip {
namespace {

// Gathers the pieces of a result into a buffer that has room for all of them.
class MemorySink final : public ByteSink {
 public:
  explicit MemorySink(ByteBuffer& buffer) : buffer_(buffer) {}
  bool put(std::span<const char> bytes) override {
    if (bytes.size() > buffer_.spare_size()) {
      overflowed = true;
      return false;
    }
    if (!bytes.empty()) std::memcpy(buffer_.spare(), bytes.data(), bytes.size());
    buffer_.commit(bytes.size());
    return true;
  }
  // More bytes came than the result's length allows: what was read is not what was checked.
  bool overflowed = false;

 private:
  ByteBuffer& buffer_;
};

}  // namespace

std::optional<IoFailure> rewrite_in_place(ResultSource& result, OutputFile& output,
                                          InterruptHold& hold) {
  ByteBuffer whole;
  const std::uint64_t length = result.length();
  if (length >= std::numeric_limits<std::size_t>::max() ||
      !whole.try_reserve(static_cast<std::size_t>(length))) {
    return IoFailure::from_kind(IoFailureKind::OutOfMemory);
  }
  MemorySink memory(whole);
  if (auto failure = result.write_to(memory)) return failure;
  if (memory.overflowed) return IoFailure::from_fixed(kFileChanged);
  hold.hold();
  if (output.begin(whole.size(), OutputWay::Overwrite)) (void)output.put(whole.bytes());
  return output.finish();
}

}  // namespace flip
