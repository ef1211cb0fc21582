// SPDX-License-Identifier: MIT
#include "os/io_failure.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "os/os.h"

namespace flip {
namespace {

// Pins how an IoFailure turns into a kind, a message and a structured text, and how texts are
// quoted inside the structured form. Most tests walk a table of inputs beside hand-written
// results, and the loops use non-fatal expectations, so one bad row does not hide the rest. A
// FormsCase row sends one failure through failure_kind, message_form and structured_form, which
// must agree about it. Two further tests check that wrapped text survives a move and outlives the
// object it was copied from.
struct FormsCase {
  const char* label;
  IoFailure failure;
  IoFailureKind kind;
  std::string message;
  std::string structured;
};

// What the OsCode forms hold for `code`, with the system's own text for it.
FormsCase os_case(const char* label, std::int32_t code, const char* code_text, IoFailureKind kind,
                  const char* kind_text) {
  // Asked from the system at run time because the wording depends on the platform; the rows pin
  // what is built around the text, not the text itself.
  const std::string text = os::system_error_text(code);
  // For code 2 and a system text T this expects `T (os error 2)` and `Os { code: 2, kind:
  // NotFound, message: "T" }`. The number comes in as a literal, not converted here, so a wrong
  // sign or digit in the printed code shows up.
  return {label, IoFailure::from_os_code(code), kind, text + " (os error " + code_text + ")",
          std::string("Os { code: ") + code_text + ", kind: " + kind_text +
              ", message: " + quote_text(text) + " }"};
}

TEST(IoFailureTest, BothFormsAndKindOfEveryRepresentation) {
  using K = IoFailureKind;
  // Codes print as signed 32-bit decimals with every bit kept: 0xD0000022 becomes -805306334, bit
  // 28 included. Wrapped text is raw in the message but escaped in the structured form, so a real
  // line break there turns into the characters \r\n. A wrapped fixed record prints as Custom,
  // while the same record held directly prints as Error.
  FormsCase cases[] = {
      os_case("missing file", 2, "2", K::NotFound, "NotFound"),
      os_case("negative code", -5, "-5", K::Uncategorized, "Uncategorized"),
      os_case("bit 28 set", 0x10000002, "268435458", K::Uncategorized, "Uncategorized"),
      os_case("top bit and bit 28 set", static_cast<std::int32_t>(0xD0000022), "-805306334",
              K::Uncategorized, "Uncategorized"),
      os_case("lowest code", INT32_MIN, "-2147483648", K::Uncategorized, "Uncategorized"),
      {"kind only", IoFailure::from_kind(K::OutOfMemory), K::OutOfMemory, "out of memory",
       "Kind(OutOfMemory)"},
      {"kind only, long description", IoFailure::from_kind(K::FilesystemLoop), K::FilesystemLoop,
       "filesystem loop or indirection limit (e.g. symlink loop)", "Kind(FilesystemLoop)"},
      {"fixed, invalid UTF-8", IoFailure::from_fixed(kInvalidUtf8), K::InvalidData,
       "stream did not contain valid UTF-8",
       R"(Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })"},
      {"fixed, write zero", IoFailure::from_fixed(kWriteZero), K::WriteZero,
       "failed to write whole buffer",
       R"(Error { kind: WriteZero, message: "failed to write whole buffer" })"},
      {"wrapped text", IoFailure::wrapped(K::BrokenPipe, "console is detached"), K::BrokenPipe,
       "console is detached", R"(Custom { kind: BrokenPipe, error: "console is detached" })"},
      {"wrapped text with a line break", IoFailure::wrapped(K::Other, "two\r\nlines\t\"q\""),
       K::Other, "two\r\nlines\t\"q\"", R"(Custom { kind: Other, error: "two\r\nlines\t\"q\"" })"},
      {"wrapped, from a fixed record", IoFailure::wrapped(kWriteZero), K::WriteZero,
       "failed to write whole buffer",
       R"(Custom { kind: WriteZero, error: "failed to write whole buffer" })"},
  };
  for (const FormsCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(failure_kind(c.failure), c.kind);
    EXPECT_EQ(message_form(c.failure), c.message);
    EXPECT_EQ(structured_form(c.failure), c.structured);
  }
}

TEST(IoFailureTest, MovingKeepsTheWrappedError) {
  IoFailure original = IoFailure::wrapped(IoFailureKind::WriteZero, "gone");
  // Only the new object is read from here on; the test expects nothing of the moved-from one.
  const IoFailure moved = std::move(original);
  EXPECT_EQ(structured_form(moved), R"(Custom { kind: WriteZero, error: "gone" })");
}

TEST(IoFailureTest, CopiesKeepTheWrappedText) {
  // Held in an optional so that the source can be destroyed while its copies live on.
  std::optional<IoFailure> held = IoFailure::wrapped(IoFailureKind::Other, "held");
  const IoFailure first = *held;
  const IoFailure second = *held;
  // Must come before the checks: a copy that only pointed into the source's text would now dangle.
  held.reset();
  // The braced list copies both objects again, so copies of copies are checked too.
  for (const IoFailure& copy : {first, second}) {
    EXPECT_EQ(message_form(copy), "held");
    EXPECT_EQ(structured_form(copy), R"(Custom { kind: Other, error: "held" })");
  }
}

TEST(IoFailureTest, KindNamesAndDescriptions) {
  using K = IoFailureKind;
  struct Case {
    K kind;
    const char* name;
    const char* description;
  };
  const Case cases[] = {
      {K::NotFound, "NotFound", "entity not found"},
      {K::AddrInUse, "AddrInUse", "address in use"},
      {K::BrokenPipe, "BrokenPipe", "broken pipe"},
      {K::AlreadyExists, "AlreadyExists", "entity already exists"},
      {K::ReadOnlyFilesystem, "ReadOnlyFilesystem", "read-only filesystem or storage medium"},
      {K::InvalidInput, "InvalidInput", "invalid input parameter"},
      {K::StorageFull, "StorageFull", "no storage space"},
      {K::NotSeekable, "NotSeekable", "seek on unseekable file"},
      {K::CrossesDevices, "CrossesDevices", "cross-device link or rename"},
      {K::UnexpectedEof, "UnexpectedEof", "unexpected end of file"},
      {K::Other, "Other", "other error"},
      {K::Uncategorized, "Uncategorized", "uncategorized error"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kind_name(c.kind), c.name);
    EXPECT_EQ(kind_description(c.kind), c.description) << c.name;
  }
  // Ties the count to the last enumerator: a kind added after Uncategorized, or a stale count,
  // fails here. Code that walks kinds from 0 to the count relies on this.
  EXPECT_EQ(static_cast<int>(K::Uncategorized) + 1, kIoFailureKindCount);
}

struct QuoteCase {
  // A std::string, not a C string, so that a row can hold a NUL byte.
  std::string text;
  std::string quoted;
};

TEST(IoFailureTest, QuoteText) {
  const QuoteCase cases[] = {
      {"", R"("")"},
      {"plain text, digits 0123 and punctuation!?",
       R"("plain text, digits 0123 and punctuation!?")"},
      {std::string("\0", 1), R"("\0")"},
      {"\t", R"("\t")"},
      {"line one\r\nline two\n", R"("line one\r\nline two\n")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\dir\\", R"("C:\\dir\\")"},
      {"it's", R"("it's")"},
      {"\x01\x1b\x1f", R"("\u{1}\u{1b}\u{1f}")"},
      {"\x7f", R"("\u{7f}")"},
      {"\u0085", R"("\u{85}")"},
      {"no\u00a0break", R"("no\u{a0}break")"},
      {"soft\u00adhyphen", R"("soft\u{ad}hyphen")"},
      {"e\u0301", R"("e\u{301}")"},
      {"\u0378", R"("\u{378}")"},        // unassigned
      {"\U00050000", R"("\u{50000}")"},  // unassigned plane
      {"\ue000\U000F0000\U0010FFFF",
       R"("\u{e000}\u{f0000}\u{10ffff}")"},                     // private use, non-character
      {"\u200c\u200d\ufeff", R"("\u{200c}\u{200d}\u{feff}")"},  // format characters
      {"\u2028\u2029\u3000", R"("\u{2028}\u{2029}\u{3000}")"},  // separators
      {"\u03a9\u0436\u3042\ud55c\u4e2d\u05d0\u0627\U0001F600",
       "\"\u03a9\u0436\u3042\ud55c\u4e2d\u05d0\u0627\U0001F600\""},
      {"\ufffd", "\"\ufffd\""},
  };
  for (const QuoteCase& c : cases) {
    EXPECT_EQ(quote_text(c.text), c.quoted) << "text: " << testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace flip
