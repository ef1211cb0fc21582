// SPDX-License-Identifier: MIT
// Prints the program's own text for an operating-system error code, so that the end-to-end
// cases expect the texts of the system they run on rather than texts written into the table.
//
//   system_text.exe 2   ->  the system's text for code 2, as the program shows it

#include <cstdlib>
#include <string>

#include "os/os.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto code = static_cast<std::int32_t>(std::strtol(argv[1], nullptr, 0));
  const std::string text = flip::os::system_error_text(code);
  const std::string_view pieces[] = {text};
  return flip::os::write_std(flip::os::StdStream::Output, pieces) ? 1 : 0;
}
