// SPDX-License-Identifier: MIT
// The process entry on Windows: wmain receives the arguments as UTF-16, split from the
// command line by the C runtime; they are held as WTF-8 so that unpaired surrogates survive.

#include <string_view>
#include <vector>

#include "driver.h"
#include "os/os.h"
#include "text/wtf8.h"

int wmain(int argc, wchar_t** argv) {
  flip::os::init_process();
  std::vector<flip::OsString> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    const std::u16string_view units(reinterpret_cast<const char16_t*>(argv[i]));
    args.emplace_back(flip::wtf8_from_utf16(units));
  }
  flip::os::exit_process(flip::process_main(args));
}
