/*
 * Checks how a failure built from a system code, a bare kind, a fixed message or a free text is
 * printed for users and in structured form, and which kind it reports.
 */
#include "io_failure.h"

#include <gtest/gtest.h>

#include "os/os.h"

namespace flip {
namespace {

TEST(IoFailureTest, BothFormsOfEachRepresentation) {
  // The system's wording varies by platform, so it is asked for here, and the case checks only
  // what is put around it.
  const std::string text2 = os::system_error_text(2);
  struct Case {
    IoFailure failure;
    std::string message;
    std::string structured;
  };
  Case cases[] = {
      {IoFailure::from_os_code(2), text2 + " (os error 2)",
       "Os { code: 2, kind: " + std::string(kind_name(os::kind_from_os_code(2))) +
           ", message: " + quote_text(text2) + " }"},
      {IoFailure::from_kind(IoFailureKind::OutOfMemory), "out of memory", "Kind(OutOfMemory)"},
      {IoFailure::from_fixed(kInvalidUtf8), "stream did not contain valid UTF-8",
       "Error { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }"},
      {IoFailure::text_error(IoFailureKind::BrokenPipe, "console is detached"),
       "console is detached", "Custom { kind: BrokenPipe, error: \"console is detached\" }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(message_form(c.failure), c.message);
    EXPECT_EQ(structured_form(c.failure), c.structured);
  }
}

TEST(IoFailureTest, KindOfEachRepresentation) {
  EXPECT_EQ(failure_kind(IoFailure::from_kind(IoFailureKind::Other)), IoFailureKind::Other);
  EXPECT_EQ(failure_kind(IoFailure::from_fixed(kWriteZero)), IoFailureKind::WriteZero);
  // No system error has a negative number, so the code falls to the catch-all kind.
  EXPECT_EQ(failure_kind(IoFailure::from_os_code(-5)), IoFailureKind::Uncategorized);
}

TEST(IoFailureTest, KindNamesAndDescriptions) {
  EXPECT_EQ(kind_name(IoFailureKind::NotFound), "NotFound");
  EXPECT_EQ(kind_description(IoFailureKind::NotFound), "entity not found");
  EXPECT_EQ(kind_name(IoFailureKind::Uncategorized), "Uncategorized");
  EXPECT_EQ(kind_description(IoFailureKind::FilesystemLoop),
            "filesystem loop or indirection limit (e.g. symlink loop)");
}

TEST(IoFailureTest, QuotesEscapes) {
  EXPECT_EQ(quote_text("a\"b\\c'd"), R"("a\"b\\c'd")");
  // The length is needed because the text begins with NUL; without it the string would be empty.
  // The single quote above stays unescaped.
  EXPECT_EQ(quote_text(std::string("\0\t\r\n", 4)), R"("\0\t\r\n")");
}

}  // namespace
}  // namespace flip
