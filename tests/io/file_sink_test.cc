// SPDX-License-Identifier: MIT
#include "io/file_sink.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fake_file_system.h"
#include "io/file_reversal.h"
#include "reference.h"

namespace flip {
namespace {

using fake::Call;
using fake::fails;
using fake::FakeFile;
using fake::FakeFileSystem;

constexpr std::size_t kPiece = 16;  // a small buffer, so that a short text makes many units
constexpr std::int32_t kNoSpace = 28;

std::string text_of_lines() {
  std::string text;
  for (int i = 0; text.size() < 40 * kPiece; ++i) {
    text += std::string(static_cast<std::size_t>(i % 7), 'a' + static_cast<char>(i % 26)) +
            "\xE4\xB8\xAD" + (i % 3 ? "\r\n" : "\n");
  }
  return text;
}

// Several threads place their pieces into a fresh file. At the end, after a failure as well, the
// file holds the complete part of the result from its start and nothing past it, and the position
// stands at that part's end, where writes in order would have left it.
TEST(FileSinkTest, PlacedPiecesLeaveTheFileAsWritesInOrderWould) {
  struct Case {
    const char* name;
    std::function<void(FakeFile& input, FakeFile& output)> change;
    std::string failure;  // of the reversal or of the sink
  };
  const Case cases[] = {
      {"every piece placed", [](FakeFile&, FakeFile&) {}, ""},
      {"a write fails",
       [](FakeFile&, FakeFile& output) {
         output.writes = {Call(), Call(), Call(), fails(kNoSpace)};
       },
       "code 28"},
      {"the input turned invalid",
       [](FakeFile& input, FakeFile&) { input.contents[input.contents.size() / 2] = '\xFF'; },
       "file changed while it was read"},
  };
  const std::string text = text_of_lines();
  for (const Case& c : cases) {
    for (const ReversalMode mode : {ReversalMode::Whole, ReversalMode::Lines}) {
      SCOPED_TRACE(testing::Message()
                   << c.name << (mode == ReversalMode::Whole ? ", whole" : ", lines"));
      FakeFile input;
      input.contents = text;
      input.size_follows_contents = true;
      FakeFileSystem fs(input);
      auto opened = fs.open_for_reading(OsString("in"));
      ASSERT_TRUE(opened);
      auto reversal =
          FileReversal::check(std::move(*opened), input.identity, text.size(), mode, kPiece, 3);
      ASSERT_TRUE(reversal.has_value());
      FakeFile output;
      output.size_follows_contents = true;
      c.change(input, output);
      os::File out = fake::scripted(output);
      ASSERT_TRUE(fills_from_start(out));
      FileSink sink(out);
      sink.place_at_offsets();
      auto read_failure = reversal->write_to(sink);
      auto write_failure = sink.finish();
      const auto& failure = read_failure ? read_failure : write_failure;
      EXPECT_EQ(!failure                       ? ""
                : fake::os_code(*failure) >= 0 ? "code " + std::to_string(fake::os_code(*failure))
                                               : message_form(*failure),
                c.failure);
      const std::string whole = mode == ReversalMode::Whole ? reference::reverse_text(text)
                                                            : reference::reverse_lines(text);
      if (c.failure.empty()) {
        EXPECT_TRUE(output.contents == whole);
      } else {
        EXPECT_LT(output.contents.size(), whole.size());
        EXPECT_TRUE(whole.starts_with(output.contents)) << "not the start of the result";
      }
      EXPECT_TRUE(std::ranges::any_of(
          output.log, [](const std::string& entry) { return entry.starts_with("write at"); }));
      ASSERT_FALSE(output.log.empty());
      EXPECT_EQ(output.log.back(), "position " + std::to_string(output.contents.size()));
    }
  }
}

}  // namespace
}  // namespace flip
