// SPDX-License-Identifier: MIT
#include "os/win32/windows_paths.h"

#include <gtest/gtest.h>

#include <string>

namespace flip::os {
namespace {

// Cuts each unit to one char, so it suits only the ASCII paths used here; it lets a failed
// comparison print readable text.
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

// Where a file made beside another lands, and which directory is flushed after it.
TEST(WindowsPathsTest, DirectoryOfAFile) {
  // A root keeps its separator: "C:\file.txt" gives "C:\", because "C:" alone means the current
  // directory on that drive, which "C:file.txt" yields as "C:.".
  const struct {
    std::string path;
    std::string directory;
  } cases[] = {
      {"C:\\dir\\file.txt", "C:\\dir"},
      {"C:/dir/sub/file.txt", "C:/dir/sub"},
      {"C:\\file.txt", "C:\\"},
      {"\\file.txt", "\\"},
      {"file.txt", "."},
      {"C:file.txt", "C:."},
      {"dir\\file.txt", "dir"},
      {"\\\\server\\share\\f", "\\\\server\\share"},
      {"..\\file.txt", ".."},
      {"\\\\?\\C:\\dir\\f", "\\\\?\\C:\\dir"},
  };
  for (const auto& [path, directory] : cases) {
    EXPECT_EQ(directory_of(path), directory) << path;
  }
}

}  // namespace
}  // namespace flip::os
