/*
 * Finds records by a linear scan over ids; the returned pointer goes stale once `records`
 * reallocates or is destroyed.
 */
#include "cli/arg_values.h"

#include <algorithm>

namespace flip {

const ValueRecord* ArgValues::find(std::string_view id) const {
  const auto it = std::ranges::find(records, id, &ValueRecord::id);
  return it == records.end() ? nullptr : &*it;
}

ValueRecord* ArgValues::find(std::string_view id) {
  const auto it = std::ranges::find(records, id, &ValueRecord::id);
  return it == records.end() ? nullptr : &*it;
}

}  // namespace flip
