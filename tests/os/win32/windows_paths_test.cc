// SPDX-License-Identifier: MIT
#include "os/win32/windows_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace flip::os {
namespace {

std::string narrow(std::u16string_view s) {
  return {s.begin(), s.end()};
}

TEST(WindowsPathsTest, ExtendedLengthForms) {
  const struct {
    std::u16string absolute;
    std::u16string extended;
  } cases[] = {
      {u"C:\\dir\\file.txt", u"\\\\?\\C:\\dir\\file.txt"},
      {u"\\\\server\\share\\file.txt", u"\\\\?\\UNC\\server\\share\\file.txt"},
      {u"\\\\?\\C:\\already", u"\\\\?\\C:\\already"},
      {u"\\\\?\\UNC\\server\\share", u"\\\\?\\UNC\\server\\share"},
      {u"\\\\.\\NUL", u"\\\\.\\NUL"},
      {u"\\??\\C:\\nt", u"\\??\\C:\\nt"},
  };
  for (const auto& [absolute, extended] : cases) {
    EXPECT_EQ(narrow(extended_length_path(absolute)), narrow(extended)) << narrow(absolute);
  }
}

}  // namespace
}  // namespace flip::os
