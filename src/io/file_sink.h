// SPDX-License-Identifier: MIT
#pragma once

// The writes of a result into an open file, from where the file stands. The pieces go in order
// through the file's position; a file that the result fills from its start (fills_from_start)
// may also take them at their offsets, from several threads at once, and finish then leaves it as
// writes in order would have: what was placed past the part of the result said to be complete is
// cut away, and the position moved to that part's end, where whatever is written next through the
// same open file (the next command of a shell group, an error report on a shared standard error)
// follows it.
//
//   FileSink sink(file);
//   if (fills_from_start(file)) sink.place_at_offsets();
//   auto read_failure = reversal.write_to(sink);
//   auto write_failure = sink.finish();

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "io/byte_sink.h"
#include "os/file_system.h"
#include "os/io_failure.h"

namespace flip {

// The rule for placing a result at its offsets into an open file: a file on a disk whose writes
// land where they are put (not one opened for appending), standing at its start and holding
// nothing, so that every byte it will hold is the result's. Anything else (a pipe, a terminal, a
// device, a file opened for appending, one that holds bytes before or after the position, or one
// the system says too little of) takes the result in order.
bool fills_from_start(os::File& file);

class FileSink final : public ByteSink {
 public:
  // `file` outlives the sink.
  explicit FileSink(os::File& file) : file_(&file) {}

  // From now on the sink takes pieces at their offsets too; only for a file that the result
  // fills from its start.
  void place_at_offsets() { placing_ = true; }

  bool put(std::span<const char> bytes) override;
  bool takes_offsets() const override { return placing_; }
  bool put_at(std::uint64_t offset, std::span<const char> bytes) override;
  void complete_to(std::uint64_t size) override;

  // Leaves the file as writes in order would have; the first failure of the writes and of
  // this, or nothing.
  [[nodiscard]] std::optional<IoFailure> finish();
  // The bytes of the result in the file once finished: all that went in order, or the part
  // said to be complete.
  std::uint64_t size() const { return written_; }

 private:
  os::File* file_;
  bool placing_ = false;
  std::uint64_t written_ = 0;  // from the file's position at the start
  std::optional<IoFailure> failure_;
  std::unique_ptr<std::mutex> guard_ = std::make_unique<std::mutex>();  // for put_at
  std::uint64_t placed_end_ = 0;  // the end of the furthest piece put at its offset
  bool placed_ = false;
};

}  // namespace flip
