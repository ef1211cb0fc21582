/*
 * Checks that usage_name_from reduces a program path to its last component, or gives nullopt when
 * that yields no usable name.
 */
#include "cli/usage_name.h"

#include <gtest/gtest.h>

namespace flip {
namespace {

TEST(UsageName, FileNameOfTheProgramPath) {
  struct Case {
    const char* program;
    // nullopt for an empty path, a trailing slash, "." or "..", and bytes that are not valid
    // UTF-8.
    std::optional<std::string> expected;
  } cases[] = {
      {"flip-text", "flip-text"},
      {"/usr/local/bin/flip-text", "flip-text"},
      {"/opt/tools/flip-text.exe", "flip-text.exe"},
      {"./flip-text", "flip-text"},
      {"", std::nullopt},
      {"/usr/bin/", std::nullopt},
      {".", std::nullopt},
      {"bin/..", std::nullopt},
      {"/opt/fl\xffip", std::nullopt},
      {"/opt/\xc3\xa9", "\xc3\xa9"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usage_name_from(OsString(c.program)), c.expected) << c.program;
  }
}

}  // namespace
}  // namespace flip
