/*
 * Reduces a program path to its file name as owned text, stopping at the first step that fails.
 */
#include "cli/usage_name.h"

#include "os/os.h"

namespace flip {

std::optional<std::string> usage_name_from(const OsString& program) {
  const auto name = os::file_name(program);
  if (!name) return std::nullopt;
  const auto text = os::as_unicode(*name);
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace flip
