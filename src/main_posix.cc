// SPDX-License-Identifier: MIT
// The process entry on POSIX systems.

#include <vector>

#include "driver.h"
#include "os/os.h"

int main(int argc, char** argv) {
  flip::os::init_process();
  std::vector<flip::OsString> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  flip::os::exit_process(flip::process_main(args));
}
