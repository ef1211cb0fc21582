// SPDX-License-Identifier: MIT
#include "os/win32/windows_codes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

namespace flip::os {
namespace {

using K = IoFailureKind;

struct KindCodes {
  K kind;
  std::initializer_list<std::int32_t> codes;
};

// Kind by kind: a second transcription of the same table, so that a code listed under the wrong
// kind or missing shows up.
TEST(WindowsCodesTest, EveryListedCodeSortsIntoItsKind) {
  const KindCodes table[] = {
      {K::NotFound, {2, 3, 15, 53, 67}},
      {K::PermissionDenied, {5, 10013}},
      {K::ConnectionRefused, {10061}},
      {K::ConnectionReset, {10054}},
      {K::HostUnreachable, {1232, 10065}},
      {K::NetworkUnreachable, {1231, 10051}},
      {K::ConnectionAborted, {10053}},
      {K::NotConnected, {10057}},
      {K::AddrInUse, {10048}},
      {K::AddrNotAvailable, {10049}},
      {K::NetworkDown, {10050}},
      {K::BrokenPipe, {109, 232}},
      {K::AlreadyExists, {80, 183}},
      {K::WouldBlock, {10035}},
      {K::NotADirectory, {267}},
      {K::IsADirectory, {336}},
      {K::DirectoryNotEmpty, {145}},
      {K::ReadOnlyFilesystem, {19}},
      {K::FilesystemLoop, {1921}},
      {K::InvalidInput, {87, 10022}},
      {K::TimedOut,
       {121, 258, 594, 995, 1053, 1121, 1460, 5910, 7012, 7040, 8014, 8226, 9705, 10060, 13805,
        15402, 15403}},
      {K::StorageFull, {39, 112}},
      {K::NotSeekable, {132}},
      {K::FilesystemQuotaExceeded, {1295, 10069}},
      {K::FileTooLarge, {223}},
      {K::ResourceBusy, {170}},
      {K::Deadlock, {1131}},
      {K::CrossesDevices, {17}},
      {K::TooManyLinks, {1142}},
      {K::InvalidFilename, {123, 161, 206}},
      {K::Unsupported, {120}},
      {K::OutOfMemory, {8, 14}},
  };
  for (const KindCodes& row : table) {
    for (const std::int32_t code : row.codes) {
      EXPECT_EQ(kind_from_windows_code(code), row.kind) << "code " << code;
    }
  }
}

TEST(WindowsCodesTest, EveryOtherCodeIsUncategorized) {
  const std::int32_t codes[] = {
      0,          1,
      4,          6,
      16,         18,
      40,         110,
      231,        233,
      1920,       1922,
      10012,      10062,
      15404,      -2,
      -109,       INT32_MIN,
      INT32_MAX,  0x10000002,
      0x10000005, static_cast<std::int32_t>(0x80070002),
  };
  for (const std::int32_t code : codes) {
    EXPECT_EQ(kind_from_windows_code(code), K::Uncategorized) << "code " << code;
  }
}

}  // namespace
}  // namespace flip::os
