// SPDX-License-Identifier: MIT
// The argument parser on argument vectors made from the fuzz bytes, and the rendering of
// whatever outcome it gives. A successful parse always fills the record; every screen is
// UTF-8 and ends with exactly one line feed; every error screen opens with its label.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "cli/parser.h"
#include "cli/screens.h"
#include "term/styled_text.h"
#include "text/utf8.h"

namespace {

// Elements are separated by NUL bytes, which an argument vector cannot hold. The first element
// names the program, as it does in a real argument vector.
std::vector<flip::OsString> argument_vector(std::string_view bytes) {
  std::vector<flip::OsString> args;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nul = bytes.find('\0', start);
    args.emplace_back(std::string(bytes.substr(start, nul - start)));
    if (nul == std::string_view::npos) return args;
    start = nul + 1;
  }
}

bool ends_with_one_line_feed(std::string_view text) {
  return text.ends_with('\n') && !text.ends_with("\n\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<flip::OsString> args =
      argument_vector({reinterpret_cast<const char*>(data), size});
  const std::string program = flip::usage_name(args.front());

  const auto values = flip::parse_arguments(std::span(args).subspan(1));
  if (values) {
    FUZZ_CHECK(values->has(flip::ArgId::Input));
    const flip::Cli cli = flip::fill_cli(*values);
    FUZZ_CHECK(flip::is_valid_utf8(cli.input));
    FUZZ_CHECK(!cli.output || !cli.output->empty());
    return 0;
  }

  const flip::StyledText screen = flip::render_outcome(values.error(), program);
  const std::string plain = flip::plain_text(screen);
  FUZZ_CHECK(flip::is_valid_utf8(screen.bytes()));
  FUZZ_CHECK(ends_with_one_line_feed(screen.bytes()));
  FUZZ_CHECK(ends_with_one_line_feed(plain));
  if (!flip::is_request(values.error().kind)) FUZZ_CHECK(plain.starts_with("error: "));
  return 0;
}
