// SPDX-License-Identifier: MIT
#include "io/beside_copy.h"

#include <string>
#include <utility>

#include "io/file_reversal.h"
#include "io/file_sink.h"
#include "os/os.h"

namespace flip {
namespace {

// Names tried before giving up when each is taken (by copies that earlier runs of a process
// with the same number left behind).
constexpr unsigned kAttempts = 16;

// The original's path with a suffix: the copy stays in the directory that holds the file, under
// the name the user gave it, whatever the separators of the system are.
OsString copy_name(const OsString& original, std::string_view state, std::uint64_t process,
                   unsigned attempt) {
  // Appended piece by piece: g++ 12 at -O3 warns falsely of overlapping copies in the
  // temporaries of a chain of string additions.
  std::string name = original.bytes();
  name.append(".flip-text-").append(state).append("-").append(std::to_string(process));
  if (attempt > 0) name.append("-").append(std::to_string(attempt + 1));
  return OsString(std::move(name));
}

bool taken(const IoFailure& failure) {
  return failure_kind(failure) == IoFailureKind::AlreadyExists;
}

}  // namespace

OsString unfinished_copy_name(const OsString& original, std::uint64_t process, unsigned attempt) {
  return copy_name(original, "unfinished", process, attempt);
}

OsString complete_copy_name(const OsString& original, std::uint64_t process, unsigned attempt) {
  return copy_name(original, "reversal", process, attempt);
}

BesideCopy::BesideCopy(os::FileSystem& file_system, os::File file, OsString original, OsString path)
    : file_system_(&file_system),
      file_(std::move(file)),
      original_(std::move(original)),
      path_(std::move(path)) {}

BesideCopy::BesideCopy(BesideCopy&& other) noexcept
    : file_system_(other.file_system_),
      file_(std::move(other.file_)),
      original_(std::move(other.original_)),
      path_(std::move(other.path_)),
      size_(other.size_),
      removes_on_interrupt_(std::exchange(other.removes_on_interrupt_, false)),
      gone_(std::exchange(other.gone_, true)) {}

BesideCopy::~BesideCopy() {
  if (gone_) return;
  (void)file_.close();
  (void)file_system_->remove(path_);
  if (removes_on_interrupt_) file_system_->keep_on_interrupt();
}

// The signals are held from the creation until the handler knows the name, so that no signal
// leaves a copy behind and none removes a file of the same name made by another process.
std::expected<BesideCopy, IoFailure> BesideCopy::create(os::FileSystem& file_system,
                                                        const OsString& original,
                                                        std::uint64_t length) {
  const std::uint64_t process = os::process_id();
  for (unsigned attempt = 0;; ++attempt) {
    OsString path = unfinished_copy_name(original, process, attempt);
    file_system.hold_interrupts();
    auto file = file_system.create_new(path);
    if (file) file_system.remove_on_interrupt(path);
    file_system.release_interrupts();
    if (!file && (!taken(file.error()) || attempt + 1 == kAttempts)) {
      return std::unexpected(std::move(file.error()));
    }
    if (!file) continue;
    BesideCopy copy(file_system, std::move(*file), original, std::move(path));
    if (auto failure = copy.file_.reserve(length)) return std::unexpected(std::move(*failure));
    return copy;
  }
}

BesideCopy::Filled BesideCopy::fill(ResultSource& result) {
  FileSink sink(file_);
  if (fills_from_start(file_)) sink.place_at_offsets();
  Filled filled;
  filled.read_failure = result.write_to(sink);
  filled.write_failure = sink.finish();
  size_ = sink.size();
  return filled;
}

std::optional<IoFailure> BesideCopy::complete() {
  if (auto failure = file_.flush()) return failure;
  const std::uint64_t process = os::process_id();
  for (unsigned attempt = 0;; ++attempt) {
    OsString name = complete_copy_name(original_, process, attempt);
    file_system_->hold_interrupts();
    auto failure = file_system_->rename_new(path_, name);
    if (!failure) {
      path_ = std::move(name);
      if (removes_on_interrupt_) file_system_->remove_on_interrupt(path_);
    }
    file_system_->release_interrupts();
    if (!failure) break;
    if (!taken(*failure) || attempt + 1 == kAttempts) return failure;
  }
  return file_system_->flush_directory_of(path_);
}

void BesideCopy::keep_on_interrupt() {
  if (std::exchange(removes_on_interrupt_, false)) file_system_->keep_on_interrupt();
}

os::WriteOutcome BesideCopy::copy_into(os::File& target, std::span<char> buffer) {
  os::WriteOutcome outcome;
  while (outcome.written < size_) {
    const std::uint64_t left = size_ - outcome.written;
    const auto piece =
        buffer.first(left < buffer.size() ? static_cast<std::size_t>(left) : buffer.size());
    auto got = file_.read_at(outcome.written, piece);
    if (!got || *got < piece.size()) {
      outcome.failure = got ? IoFailure::from_fixed(kFileChanged) : std::move(got.error());
      break;
    }
    auto put = target.write_all(piece);
    outcome.written += put.written;
    if (put.failure) {
      outcome.failure = std::move(put.failure);
      break;
    }
  }
  return outcome;
}

// Should the removal not reach the disk before a crash, the copy comes back whole: the flush is
// only waited for.
std::optional<IoFailure> BesideCopy::remove() {
  gone_ = true;
  keep_on_interrupt();
  (void)file_.close();
  if (auto failure = file_system_->remove(path_)) return failure;
  (void)file_system_->flush_directory_of(path_);
  return std::nullopt;
}

void BesideCopy::keep() {
  gone_ = true;
  keep_on_interrupt();
}

}  // namespace flip
