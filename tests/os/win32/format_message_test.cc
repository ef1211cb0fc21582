// SPDX-License-Identifier: MIT
#include "os/win32/format_message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace flip::os {
namespace {

// Message tables that answer with a set text or a set error and remember the call.
class FakeTables final : public MessageTables {
 public:
  // Only the address matters: it serves as the NT module's handle, and a test compares the
  // recorded module with it.
  static inline const int kNtdll = 0;

  bool ntdll_loaded = true;
  std::u16string text;                // written, with a terminating NUL, when `error` is unset
  std::optional<std::int32_t> error;  // the last-error value of a call that returns 0

  struct Call {
    std::uint32_t flags;
    Module module;
    std::uint32_t code;
    std::size_t buffer_units;
    bool buffer_was_zeroed;
  };
  // Empty until format_message runs; a later call overwrites it, so it tells of the last call
  // only.
  std::optional<Call> call;

  Module ntdll_module() override { return ntdll_loaded ? &kNtdll : nullptr; }

  std::expected<std::size_t, std::int32_t> format_message(std::uint32_t flags, Module module,
                                                          std::uint32_t code,
                                                          std::span<char16_t> buffer) override {
    // Looked at before anything is written, since the copy below would spoil the answer.
    const bool zeroed = std::ranges::all_of(buffer, [](char16_t u) { return u == 0; });
    // Recorded ahead of the error return, so a failing lookup can be checked as well.
    call = Call{flags, module, code, buffer.size(), zeroed};
    if (error) return std::unexpected(*error);
    // The text must leave room for the NUL: with 2048 units, at most 2047 of text.
    std::ranges::copy(text, buffer.begin());
    buffer[text.size()] = u'\0';
    // The count leaves out the NUL, so "NT text.\r\n" returns 10.
    return text.size();
  }
};

struct Case {
  const char* label;
  std::int32_t code;
  bool ntdll_loaded;
  std::u16string text;
  // When set, the call fails with this value and `text` is not used.
  std::optional<std::int32_t> error;
  std::string result;
  std::uint32_t flags;      // expected in the call
  bool from_ntdll;          // expected module: the NT module, or none
  std::uint32_t looked_up;  // expected code in the call
};

constexpr std::uint32_t kPlain = 0x1200;
// Differs from kPlain by the bit 0x0800; the rows expect it exactly where they expect the NT
// module.
constexpr std::uint32_t kNtModule = 0x1A00;

// Bit 28 picks the NT module, but only if that is loaded: 0x10000002 is then looked up there as 2,
// and otherwise goes unchanged to the plain lookup. The fallback text shows the code that was
// looked up, as a signed number, so 0xD0000022 becomes 0xC0000022 and prints as -1073741790.
TEST(FormatMessageTest, LooksUpTrimsAndFallsBack) {
  const Case cases[] = {
      {"system text, trailing CR LF trimmed",
       2,
       true,
       u"The system cannot find the file specified.\r\n",
       {},
       "The system cannot find the file specified.",
       kPlain,
       false,
       2},
      {"inner line break and leading space stay",
       5,
       true,
       u"  first\r\nsecond.\r\n",
       {},
       "  first\r\nsecond.",
       kPlain,
       false,
       5},
      {"every kind of trailing white space",
       6,
       true,
       u"text\u00a0x \t\u000b\u000c\r\n\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f"
       u"\u3000",
       {},
       "text\u00a0x",
       kPlain,
       false,
       6},
      {"a zero-width space is not white space",
       7,
       true,
       u"text\u200b",
       {},
       "text\u200b",
       kPlain,
       false,
       7},
      {"all white space becomes empty", 8, true, u" \r\n", {}, "", kPlain, false, 8},
      {"surrogate pair decodes",
       9,
       true,
       u"smile \U0001F600\r\n",
       {},
       "smile \U0001F600",
       kPlain,
       false,
       9},
      {"no text: the call's error", 1234, true, u"", 317,
       "OS Error 1234 (FormatMessageW() returned error 317)", kPlain, false, 1234},
      {"negative code without bit 28, negative error", static_cast<std::int32_t>(0x80070002), true,
       u"", -1, "OS Error -2147024894 (FormatMessageW() returned error -1)", kPlain, false,
       0x80070002},
      {"negative code with bit 28 and no NT module", -2, false, u"", 317,
       "OS Error -2 (FormatMessageW() returned error 317)", kPlain, false, 0xFFFFFFFE},
      {"lone high surrogate at the end",
       10,
       true,
       u"bad \xD83D",
       {},
       "OS Error 10 (FormatMessageW() returned invalid UTF-16)",
       kPlain,
       false,
       10},
      {"high surrogate before a letter",
       11,
       true,
       u"bad \xD83Dx",
       {},
       "OS Error 11 (FormatMessageW() returned invalid UTF-16)",
       kPlain,
       false,
       11},
      {"lone low surrogate",
       12,
       true,
       u"\xDE00 bad",
       {},
       "OS Error 12 (FormatMessageW() returned invalid UTF-16)",
       kPlain,
       false,
       12},
      {"bit 28: the NT module's text without the bit",
       0x10000002,
       true,
       u"NT text.\r\n",
       {},
       "NT text.",
       kNtModule,
       true,
       2},
      {"bit 28 without the NT module: unchanged code", 0x10000002, false, u"", 317,
       "OS Error 268435458 (FormatMessageW() returned error 317)", kPlain, false, 0x10000002},
      {"bit 28 and top bit: the fallback shows the cleared code",
       static_cast<std::int32_t>(0xD0000022), true, u"", 317,
       "OS Error -1073741790 (FormatMessageW() returned error 317)", kNtModule, true, 0xC0000022},
      {"bit 28, invalid answer",
       0x10000005,
       true,
       u"\xDC00",
       {},
       "OS Error 5 (FormatMessageW() returned invalid UTF-16)",
       kNtModule,
       true,
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made anew for each row, so a call recorded by an earlier row cannot satisfy the checks
    // below.
    FakeTables tables;
    tables.ntdll_loaded = c.ntdll_loaded;
    tables.text = c.text;
    tables.error = c.error;
    // Has to run before the checks that follow, as it is what fills `tables.call`.
    EXPECT_EQ(format_system_message(c.code, tables), c.result);
    // Fatal, unlike its neighbours, because the lines below dereference the optional.
    ASSERT_TRUE(tables.call.has_value());
    EXPECT_EQ(tables.call->flags, c.flags);
    EXPECT_EQ(tables.call->module, c.from_ntdll ? &FakeTables::kNtdll : nullptr);
    // Compared unsigned, so code -2 is expected as 0xFFFFFFFE.
    EXPECT_EQ(tables.call->code, c.looked_up);
    // Counted in UTF-16 units, not bytes: 2048 units take 4096 bytes.
    EXPECT_EQ(tables.call->buffer_units, 2048u);
    EXPECT_TRUE(tables.call->buffer_was_zeroed);
  }
}

}  // namespace
}  // namespace flip::os
