// SPDX-License-Identifier: MIT
#include "io/output_relation.h"

namespace flip {

// Lets file identities decide when both are known, so a hard link under another name still counts
// as the input, and falls back on names otherwise.
OutputRelation output_relation(const std::optional<os::FileIdentity>& input,
                               const std::optional<os::FileIdentity>& output, bool output_on_disk,
                               bool same_name) {
  if (input && output) {
    if (*input == *output)
      return output_on_disk ? OutputRelation::TheInput : OutputRelation::Another;
    return same_name ? OutputRelation::Repointed : OutputRelation::Another;
  }
  // At least one identity is missing here, so differing names give Another even on disk.
  return same_name && output_on_disk ? OutputRelation::TheInput : OutputRelation::Another;
}

}  // namespace flip
