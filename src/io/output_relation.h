// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "os/file_system.h"

namespace flip {

// What the output is to the input.
enum class OutputRelation {
  Another,    // another file, a device or a pipe: it receives the result
  TheInput,   // the input file, however the two are named
  Repointed,  // one name given for both, which names another file than the one checked
};

// The rule, for the input file (`input`: which file it is) and an output: which file the
// output is, whether it is a file on a disk, and whether both were given by the same name. A
// device or a pipe is never rewritten; where the system cannot tell which files they are, one
// name given twice is the input.
OutputRelation output_relation(const std::optional<os::FileIdentity>& input,
                               const std::optional<os::FileIdentity>& output, bool output_on_disk,
                               bool same_name);

}  // namespace flip
