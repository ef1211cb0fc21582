// SPDX-License-Identifier: MIT
// Reading ahead against the real system calls (run under Wine here), with the prefetch call
// itself faked: which bytes it is handed, and what it leaves behind.

#include "os/win32/read_ahead.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace flip::os {
namespace {

// What the fake prefetch call was handed: the bytes of each range, read while it was mapped.
std::mutex handed_mutex;
std::vector<std::string> handed;
bool handed_otherwise = false;  // another process, count or flags than the one range asked

BOOL WINAPI recording_prefetch(HANDLE process, ULONG_PTR count, MemoryRange* ranges, ULONG flags) {
  std::lock_guard lock(handed_mutex);
  if (process != ::GetCurrentProcess() || count != 1 || flags != 0) handed_otherwise = true;
  for (ULONG_PTR i = 0; i < count; ++i) {
    handed.emplace_back(static_cast<const char*>(ranges[i].address), ranges[i].size);
  }
  return TRUE;
}

// The ranges handed since the last call, once every ask is done with.
std::vector<std::string> take_handed() {
  wait_for_read_ahead();
  std::lock_guard lock(handed_mutex);
  EXPECT_FALSE(std::exchange(handed_otherwise, false));
  return std::exchange(handed, {});
}

// Three allocation granules and a bit: each byte tells the granule it is in, so that a range
// taken from another one shows.
std::string contents() {
  std::string bytes(3 * 65536 + 3000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251 + (i >> 16));
  return bytes;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    path_ = temp;
    path_ += L"flip-read-ahead-test-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(write(contents()));
  }
  void TearDown() override {
    EXPECT_TRUE(take_handed().empty());
    EXPECT_TRUE(::DeleteFileW(path_.c_str())) << ::GetLastError();
  }

  HANDLE open(DWORD access) {
    return ::CreateFileW(path_.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  bool write(const std::string& bytes) {
    HANDLE h = ::CreateFileW(path_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD put = 0;
    const bool written =
        h != INVALID_HANDLE_VALUE &&
        ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
        put == bytes.size();
    return ::CloseHandle(h) && written;
  }
  std::string read() {
    HANDLE h = open(GENERIC_READ);
    std::string bytes(contents().size() + 1, '\0');
    DWORD got = 0;
    if (!::ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr)) got = 0;
    ::CloseHandle(h);
    bytes.resize(got);
    return bytes;
  }

  std::wstring path_;
};

constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();

// Each ask is handed the bytes it names, as far as the file reaches, wherever they start; one
// that names none is not handed on. The file, open for writing too, is neither grown nor
// changed, and can be cut as soon as the asks are done with.
TEST_F(ReadAheadTest, HandsOnTheBytesAskedForAsFarAsTheFileReaches) {
  const std::string bytes = contents();
  const std::uint64_t length = bytes.size();
  const struct {
    std::uint64_t offset, size;
    std::optional<std::pair<std::size_t, std::size_t>> handed;  // offset and size in `bytes`
  } cases[] = {
      {0, 100, {{0, 100}}},
      {65536, 65536, {{65536, 65536}}},
      {2 * 65536 + 7, 50000, {{2 * 65536 + 7, 50000}}},  // across a granule's end
      {70001, 1, {{70001, 1}}},
      {length - 10, 100, {{length - 10, 10}}},  // past the end
      {5, kAll, {{5, length - 5}}},
      {0, 0, std::nullopt},
      {length, 1, std::nullopt},
      {length + 65536, 10, std::nullopt},
      {kAll, kAll, std::nullopt},
  };
  HANDLE h = open(GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  for (const auto& c : cases) {
    read_ahead(h, c.offset, c.size, recording_prefetch);
    std::vector<std::string> expected;
    if (c.handed) expected.push_back(bytes.substr(c.handed->first, c.handed->second));
    EXPECT_EQ(take_handed(), expected) << c.offset << " " << c.size;
  }
  LARGE_INTEGER size;
  ASSERT_TRUE(::GetFileSizeEx(h, &size));
  EXPECT_EQ(static_cast<std::uint64_t>(size.QuadPart), length);
  LARGE_INTEGER cut;
  cut.QuadPart = 10;
  EXPECT_TRUE(::SetFilePointerEx(h, cut, nullptr, FILE_BEGIN));
  EXPECT_TRUE(::SetEndOfFile(h)) << ::GetLastError();
  ::CloseHandle(h);
  EXPECT_EQ(read(), bytes.substr(0, 10));
}

// Far more asks than are ever in flight at once are each handed on: every one frees its place.
TEST_F(ReadAheadTest, EveryAskDoneWithMakesRoomForTheNext) {
  HANDLE h = open(GENERIC_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::string bytes = contents();
  for (std::size_t i = 0; i < 100; ++i) {
    read_ahead(h, i * 997, 3, recording_prefetch);
    EXPECT_EQ(take_handed(), std::vector<std::string>{bytes.substr(i * 997, 3)}) << i;
  }
  ::CloseHandle(h);
}

// What cannot be mapped for reading is not asked for, and nothing fails: a file open for writing
// only, an empty file, a device, a pipe, no prefetch call at all.
TEST_F(ReadAheadTest, WhatCannotBeMappedIsLeftAlone) {
  HANDLE write_only = open(GENERIC_WRITE);
  ASSERT_NE(write_only, INVALID_HANDLE_VALUE);
  read_ahead(write_only, 0, 100, recording_prefetch);
  EXPECT_TRUE(take_handed().empty());
  ::CloseHandle(write_only);

  HANDLE device = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  read_ahead(device, 0, 100, recording_prefetch);
  EXPECT_TRUE(take_handed().empty());
  ::CloseHandle(device);

  HANDLE reading = nullptr, writing = nullptr;
  ASSERT_TRUE(::CreatePipe(&reading, &writing, nullptr, 0));
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(writing, "abc", 3, &put, nullptr));
  read_ahead(reading, 0, 3, recording_prefetch);
  EXPECT_TRUE(take_handed().empty());
  ::CloseHandle(reading);
  ::CloseHandle(writing);

  HANDLE h = open(GENERIC_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  read_ahead(h, 0, 100, nullptr);
  EXPECT_TRUE(take_handed().empty());
  ::CloseHandle(h);

  ASSERT_TRUE(write(""));
  h = open(GENERIC_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  read_ahead(h, 0, 100, recording_prefetch);
  EXPECT_TRUE(take_handed().empty());
  ::CloseHandle(h);
  EXPECT_EQ(read(), "");
}

// Every system these tests run on (Windows 8 and later, Wine) has the call; with it the file is
// left as it was.
TEST_F(ReadAheadTest, TheSystemsCallLeavesTheFileAsItWas) {
  const PrefetchMemory prefetch = system_prefetch_memory();
  ASSERT_NE(prefetch, nullptr);
  HANDLE h = open(GENERIC_READ);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  read_ahead(h, 0, kAll, prefetch);
  read_ahead(h, 70001, 65536, prefetch);
  wait_for_read_ahead();
  ::CloseHandle(h);
  EXPECT_EQ(read(), contents());
}

}  // namespace
}  // namespace flip::os
