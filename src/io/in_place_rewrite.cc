// SPDX-License-Identifier: MIT
#include "io/in_place_rewrite.h"

#include <cstring>
#include <expected>
#include <memory>
#include <utility>

#include "io/beside_copy.h"
#include "io/byte_buffer.h"
#include "io/file_reversal.h"

namespace flip {
namespace {

// Gathers the pieces of the result into a buffer that has room for all of them.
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
  bool overflowed = false;  // more bytes came than were checked

 private:
  ByteBuffer& buffer_;
};

// Why no complete copy was made: a failure of the copy itself (no room, no permission, a
// quota), after which the file may be rewritten from memory; or of reading the file.
struct CopyFailure {
  IoFailure failure;
  bool of_the_copy;
};

// Step 1.
std::expected<BesideCopy, CopyFailure> make_copy(ResultSource& result, const OsString& path,
                                                 os::FileSystem& file_system) {
  auto copy = BesideCopy::create(file_system, path, result.length());
  if (!copy) return std::unexpected(CopyFailure{std::move(copy.error()), true});
  auto filled = copy->fill(result);
  if (filled.write_failure)
    return std::unexpected(CopyFailure{std::move(*filled.write_failure), true});
  if (filled.read_failure)
    return std::unexpected(CopyFailure{std::move(*filled.read_failure), false});
  if (auto failure = copy->complete())
    return std::unexpected(CopyFailure{std::move(*failure), true});
  return std::move(*copy);
}

std::optional<IoFailure> finish_original(os::File& original, std::uint64_t length) {
  if (auto failure = original.set_end_of_file(length)) return failure;
  return original.flush();
}

// Step 3: a failure unless the file is as the check saw it.
std::optional<IoFailure> changed_meanwhile(os::File& original, const os::FileInfo& checked) {
  auto now = original.info();
  if (!now) return std::move(now.error());
  if (now->size != checked.size || now->modified != checked.modified ||
      now->changed != checked.changed) {
    return IoFailure::from_fixed(kFileChanged);
  }
  return std::nullopt;
}

// The fallback, for a file small enough to hold in memory: the whole result is made there
// before the file changes, and the file is written only where the result's space in it is
// reserved, so that the writes cannot run out of it half-way. Without that, the failure of the
// copy stands.
std::optional<RewriteFailure> rewrite_from_memory(ResultSource& result, os::File& original,
                                                  const os::FileInfo& checked, InterruptHold& hold,
                                                  IoFailure copy_failure) {
  ByteBuffer whole;
  if (!whole.try_reserve(static_cast<std::size_t>(result.length()))) {
    return RewriteFailure{std::move(copy_failure), std::nullopt};
  }
  MemorySink memory(whole);
  if (auto failure = result.write_to(memory)) return RewriteFailure{std::move(*failure), {}};
  if (memory.overflowed) return RewriteFailure{IoFailure::from_fixed(kFileChanged), {}};
  hold.hold();
  if (auto failure = changed_meanwhile(original, checked)) return RewriteFailure{*failure, {}};
  if (original.reserve_exactly(whole.size())) {
    return RewriteFailure{std::move(copy_failure), std::nullopt};
  }
  auto outcome = original.write_all(whole.view());
  auto failure =
      outcome.failure ? std::move(outcome.failure) : finish_original(original, whole.size());
  if (failure) return RewriteFailure{std::move(*failure), std::nullopt};
  return std::nullopt;
}

// Steps 3 and 4; the copy is removed by its destructor if the file never starts to change.
std::optional<RewriteFailure> copy_back(BesideCopy& copy, os::File& original,
                                        const os::FileInfo& checked) {
  if (auto failure = changed_meanwhile(original, checked)) return RewriteFailure{*failure, {}};
  // A file with holes would need new blocks for them; it is still untouched if they cannot be
  // had.
  if (auto failure = original.reserve(copy.size())) return RewriteFailure{*failure, std::nullopt};
  const std::unique_ptr<char[]> buffer(new char[os::file_piece_size()]);
  auto copied = copy.copy_into(original, {buffer.get(), os::file_piece_size()});
  // A file that took no byte is as it was: the copy is not needed.
  if (copied.failure && copied.written == 0) return RewriteFailure{*copied.failure, {}};
  auto failure =
      copied.failure ? std::move(copied.failure) : finish_original(original, copy.size());
  if (!failure) failure = copy.remove();
  if (failure) {
    copy.keep();
    return RewriteFailure{std::move(*failure), copy.path()};
  }
  return std::nullopt;
}

}  // namespace

std::optional<RewriteFailure> rewrite_in_place(ResultSource& result, os::File& original,
                                               const os::FileInfo& checked, const OsString& path,
                                               os::FileSystem& file_system, InterruptHold& hold) {
  auto copy = make_copy(result, path, file_system);
  if (!copy) {
    if (copy.error().of_the_copy && result.length() <= kInMemoryRewriteLimit) {
      return rewrite_from_memory(result, original, checked, hold, std::move(copy.error().failure));
    }
    return RewriteFailure{std::move(copy.error().failure), std::nullopt};
  }
  hold.hold();
  copy->keep_on_interrupt();
  return copy_back(*copy, original, checked);
}

}  // namespace flip
