// SPDX-License-Identifier: MIT
#pragma once

// The new contents of a file, made in full in a file of their own beside it before the file
// itself changes, so that a file rewritten in place is never left holding neither its old text
// nor the new one. For a file named notes.txt, in the directory that holds it:
//
//   notes.txt.flip-text-unfinished-PID   while it is written: readable by its owner only, and
//                                        removed by an interrupting signal (Ctrl-C, a hang-up,
//                                        a termination request); left behind only by a kill
//                                        that nothing can catch. Never more than a part.
//   notes.txt.flip-text-reversal-PID     once it is complete and on stable storage, under this
//                                        name, also on stable storage: the whole result.
//
//   auto copy = BesideCopy::create(file_system, path, length);  // 1. made, room reserved
//   auto filled = copy->fill(result);                            // 2. the result
//   copy->complete();                                            // 3. durable, renamed
//   copy->copy_into(original);                                   // 4. the original rewritten
//   copy->remove();                                              // 5. gone, durably
//
// A copy that goes before complete() or remove() is removed; one that was kept stays.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "io/result_source.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

// The names of the copy of the file at `original`, unfinished and complete; `attempt` tells
// apart the names tried when one is taken (0 for the first).
OsString unfinished_copy_name(const OsString& original, std::uint64_t process, unsigned attempt);
OsString complete_copy_name(const OsString& original, std::uint64_t process, unsigned attempt);

class BesideCopy {
 public:
  // A new copy of a result of `length` bytes at most, for the file at `original`: created
  // exclusively under the first unfinished name that is free, removed by an interrupting
  // signal from now on, with room for `length` bytes reserved.
  [[nodiscard]] static std::expected<BesideCopy, IoFailure> create(os::FileSystem& file_system,
                                                                   const OsString& original,
                                                                   std::uint64_t length);
  BesideCopy(BesideCopy&& other) noexcept;
  BesideCopy& operator=(BesideCopy&&) = delete;
  ~BesideCopy();

  const OsString& path() const { return path_; }
  std::uint64_t size() const { return size_; }

  // What stopped fill, if anything: a write of the copy, or a read of the result.
  struct Filled {
    std::optional<IoFailure> write_failure;
    std::optional<IoFailure> read_failure;
  };
  // Writes the whole result into the copy: in order, or at its offsets from several threads at
  // once where the result is made so and the copy is a disk file that the result fills from its
  // start, as a new one is. The copy then holds the part of the result that is complete.
  [[nodiscard]] Filled fill(ResultSource& result);
  // Puts the copy on stable storage, gives it its complete name and puts that on stable
  // storage too. An interrupting signal still removes it.
  [[nodiscard]] std::optional<IoFailure> complete();
  // From here on an interrupting signal leaves the copy alone; call it once the signals are
  // held, before the original starts to change.
  void keep_on_interrupt();
  // Writes the copy into `target` from its offset 0 on, through `buffer`: how many bytes went
  // in before a failure stopped it.
  [[nodiscard]] os::WriteOutcome copy_into(os::File& target, std::span<char> buffer);
  // Removes the copy, then waits until its removal is on stable storage (a failure of that
  // wait leaves a copy that can come back whole after a crash, and is not reported).
  [[nodiscard]] std::optional<IoFailure> remove();
  // Leaves the copy where it is: it holds the whole result that the original lacks.
  void keep();

 private:
  BesideCopy(os::FileSystem& file_system, os::File file, OsString original, OsString path);

  os::FileSystem* file_system_;
  os::File file_;
  OsString original_;
  OsString path_;
  std::uint64_t size_ = 0;
  bool removes_on_interrupt_ = true;
  bool gone_ = false;  // removed, kept, or moved from
};

}  // namespace flip
