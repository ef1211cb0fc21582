// SPDX-License-Identifier: MIT
#pragma once

// The rewrite of a file with a result made from it, so that whatever stops the run (a failure,
// a signal, a kill, a power loss) one of three things holds at every instant: the file holds
// its old text; it holds the whole result; or it is partly overwritten and the whole result is
// in the copy beside it (see BesideCopy). The steps:
//
//   1. The whole result is made into a copy beside the file, streamed from the second pass, and
//      put on stable storage under its complete name. A signal until here removes the copy and
//      ends the process at once; the file is untouched.
//   2. The interrupting signals are held; they act once the run is reported.
//   3. A file whose size, modification time or change time differ from what the check saw was
//      changed meanwhile: the run fails and the file stays as it is.
//   4. The file is overwritten from the copy from offset 0 on, its end set after the result and
//      flushed to stable storage; then the copy is removed.
//
// A failure in step 1 removes the copy and leaves the file untouched; only where the file is
// small and the result's space in it is reserved is it then rewritten from memory instead. A
// failure in step 4 keeps the copy, whose name the failure carries. The file is never cut on
// a failure, and it stays the same file: its identity, links, owner, mode and attributes.

#include <cstdint>
#include <optional>

#include "io/interrupt_hold.h"
#include "io/result_source.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "os/os_string.h"

namespace flip {

// Files up to this size are rewritten from memory where no copy can be made beside them.
inline constexpr std::uint64_t kInMemoryRewriteLimit = 8 * 1024 * 1024;

// What stopped a rewrite: the failure, and the copy beside the file that holds the whole result
// when the file was partly overwritten.
struct RewriteFailure {
  IoFailure failure;
  std::optional<OsString> kept_copy;
};

// `result`: the result made from the checked file at `path`; `original`: that file, opened for
// writing and not yet changed; `checked`: what the check saw of it; `hold`: holds the
// interrupts from step 2 on, until whoever reports the run lets it go.
[[nodiscard]] std::optional<RewriteFailure> rewrite_in_place(
    ResultSource& result, os::File& original, const os::FileInfo& checked, const OsString& path,
    os::FileSystem& file_system, InterruptHold& hold);

}  // namespace flip
