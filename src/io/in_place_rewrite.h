// SPDX-License-Identifier: MIT
#pragma once

// The rewrite of a file that is its own output, the one place that replaces a file with a
// result made from it:
//
//   1. The result is made whole in memory; the file is not touched yet, so a failure to read
//      it or to find the memory leaves it as it was.
//   2. The interrupting signals are held (see InterruptHold); they act once the run is
//      reported.
//   3. The file is overwritten from offset 0 (see OutputFile, OutputWay::Overwrite).

#include <optional>

#include "io/interrupt_hold.h"
#include "io/output_file.h"
#include "io/result_source.h"
#include "os/io_failure.h"

namespace flip {

// `output`: the input file itself, opened for writing once the input was checked, not yet
// begun; `result`: the result made from it.
[[nodiscard]] std::optional<IoFailure> rewrite_in_place(ResultSource& result, OutputFile& output,
                                                        InterruptHold& hold);

}  // namespace flip
