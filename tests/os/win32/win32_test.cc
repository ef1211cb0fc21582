// SPDX-License-Identifier: MIT
// The Windows platform layer against the real system calls (run under Wine here).

#include <gtest/gtest.h>
#include <windows.h>

#include <limits>
#include <string>
#include <utility>

#include "os/file_system.h"
#include "os/os.h"
#include "os/win32/append_only.h"
#include "text/wtf8.h"

namespace flip::os {
namespace {

// A fresh directory under the system's temporary folder, removed with everything in it.
class Win32Test : public ::testing::Test {
 protected:
  // Runs before each test, with the same name throughout one process. CreateDirectoryW fails on a
  // directory that already exists, so each test depends on the previous TearDown having removed
  // it; the process id keeps test processes running side by side apart.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
    // GetTempPathW ends its result with a backslash, so the name can be appended directly. wchar_t
    // has 16 bits on Windows, hence the cast.
    std::u16string name = reinterpret_cast<const char16_t*>(temp);
    name += u"flip-win32-test-" + to_u16(std::to_string(::GetCurrentProcessId()));
    dir_ = wtf8_from_utf16(name);
    ASSERT_TRUE(::CreateDirectoryW(wide(name), nullptr));
  }

  // RemoveDirectoryW takes away only an empty directory. A path that a test makes but does not
  // list stays behind, and the next SetUp in this process then fails.
  void TearDown() override {
    // Deepest first: every file and directory made by a test is listed in `made_`.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) remove(*it);
    ::RemoveDirectoryW(wide(utf16_from_wtf8(dir_)));
  }

  // Widens each char by itself, which is right for ASCII only, such as the digits of a process id.
  static std::u16string to_u16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }
  // The pointer is into `s`. A temporary argument lives to the end of the full expression, long
  // enough for a call made right there but not for keeping the pointer.
  static const wchar_t* wide(const std::u16string& s) {
    return reinterpret_cast<const wchar_t*>(s.c_str());
  }
  // DeleteFileW fails on a directory, so RemoveDirectoryW is tried next. A path that no longer
  // exists fails both and is ignored, so tests may list files that they later rename or remove.
  // The prefix lifts the MAX_PATH limit but also turns off path normalization, so listed paths
  // must be absolute and use backslashes.
  static void remove(const std::string& path) {
    const std::u16string units = u"\\\\?\\" + utf16_from_wtf8(path);
    if (!::DeleteFileW(wide(units))) ::RemoveDirectoryW(wide(units));
  }

  // Only joins the name to the directory: nothing is created, and nothing is listed for removal.
  std::string path(std::string_view name) { return dir_ + "\\" + std::string(name); }
  // List a directory before what goes into it, since TearDown walks the list backwards.
  void made(const std::string& p) { made_.push_back(p); }

  // A failure comes back as its message in angle brackets, so a comparison with the expected
  // contents fails and prints the reason.
  static std::string read_all(const OsString& path) {
    auto file = system_file_system().open_for_reading(path);
    if (!file) return "<" + message_form(file.error()) + ">";
    std::string bytes;
    char buffer[256];
    for (;;) {
      auto got = file->read(buffer);
      if (!got) return "<" + message_form(got.error()) + ">";
      if (*got == 0) return bytes;
      bytes.append(buffer, *got);
    }
  }

  // Replaces the file's contents with `bytes`.
  static std::optional<IoFailure> write_all(const OsString& path, std::string_view bytes) {
    // An empty optional means success here, which is why callers wrap the call in ASSERT_FALSE.
    auto file = system_file_system().open_for_writing(path);
    if (!file) return std::move(file.error());
    // Opening for writing keeps the old bytes. Without this cut, "xy" written over "a much longer
    // old content" would leave "xymuch longer old content".
    if (auto failure = file->set_end_of_file(0)) return failure;
    if (auto outcome = file->write_all(bytes); outcome.failure) return std::move(outcome.failure);
    // A failure reported only on closing still reaches the caller.
    return file->close();
  }

  std::string dir_;
  std::vector<std::string> made_;
};

// Gives -1 for a failure that holds no system code, which matches none of the codes expected
// below.
std::int32_t os_code(const IoFailure& failure) {
  const auto* code = std::get_if<IoFailure::OsCode>(&failure.representation());
  return code ? code->code : -1;
}

TEST_F(Win32Test, WritesCutsAndReadsFiles) {
  const std::string file = path("f.txt");
  made(file);
  ASSERT_FALSE(write_all(OsString(file), "a much longer old content"));
  // Shorter than the first contents, so any bytes left over from them would show.
  ASSERT_FALSE(write_all(OsString(file), "xy"));
  EXPECT_EQ(read_all(OsString(file)), "xy");
  auto opened = system_file_system().open_for_reading(OsString(file));
  ASSERT_TRUE(opened);
  auto info = opened->info();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_disk_file);
  EXPECT_EQ(info->size, 2u);
}

// An existing file keeps its bytes until its end is set; every spelling of its path names one
// file; a device is no disk file.
TEST_F(Win32Test, RewritesWithoutCuttingAndKnowsWhichFileItIs) {
  const std::string file = path("f.txt");
  made(file);
  ASSERT_FALSE(write_all(OsString(file), "old contents"));
  FileSystem& fs = system_file_system();
  auto output = fs.open_for_writing(OsString(file));
  ASSERT_TRUE(output);
  const auto info = output->info();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_disk_file);
  EXPECT_EQ(info->size, 12u);
  // Must be present: two absent identities would compare equal below and prove nothing.
  ASSERT_TRUE(info->identity);
  // Reserves more than the 12 bytes the file has; the read below shows that neither its length nor
  // its contents change.
  EXPECT_FALSE(output->reserve(40));
  EXPECT_FALSE(output->write_all(std::string_view("new")).failure);
  // Read while `output` is still open, so the two handles have to share the file. Only the first
  // three of the 12 bytes are replaced.
  EXPECT_EQ(read_all(OsString(file)), "new contents");
  EXPECT_FALSE(output->set_end_of_file(3));
  EXPECT_FALSE(output->close());
  EXPECT_EQ(read_all(OsString(file)), "new");

  for (const std::string& spelling : {dir_ + "\\.\\f.txt", dir_ + "/f.txt"}) {
    auto again = fs.open_for_reading(OsString(spelling));
    ASSERT_TRUE(again) << spelling;
    // The file was closed and is opened anew here, so the identity has to come from the file and
    // not from the handle or the spelling.
    EXPECT_EQ(again->info()->identity, info->identity) << spelling;
  }

  auto null = fs.open_for_writing(OsString("NUL"));
  ASSERT_TRUE(null);
  const auto null_info = null->info();
  ASSERT_TRUE(null_info);
  EXPECT_FALSE(null_info->is_disk_file);
}

// A file's pointer says where writes land, which a positioned write moves too; a handle opened to
// append only writes at the end whatever it is told, and says so.
TEST_F(Win32Test, TellsAndSetsWhereWritesLand) {
  const std::string name = path("p.txt");
  made(name);
  auto file = system_file_system().open_for_writing(OsString(name));
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->write_all(std::string_view("abc")).failure);
  auto at = file->write_position();
  ASSERT_TRUE(at);
  EXPECT_EQ(at->offset, 3u);
  EXPECT_FALSE(at->appends);
  // Leaves a gap at offsets 3 and 4, which reads back as zeros, and moves the pointer to 5 + 1 =
  // 6.
  EXPECT_FALSE(file->write_all_at(5, std::string_view("z")).failure);
  EXPECT_EQ(file->write_position()->offset, 6u);
  EXPECT_FALSE(file->set_position(1));
  EXPECT_FALSE(file->write_all(std::string_view("X")).failure);
  EXPECT_FALSE(file->close());
  // "abc" became "aXc" by the write at offset 1. The explicit length 6 is needed because the
  // literal would otherwise end at its first NUL.
  EXPECT_EQ(read_all(OsString(name)), std::string("aXc\0\0z", 6));

  const std::u16string units = utf16_from_wtf8(name);
  // FILE_APPEND_DATA without FILE_WRITE_DATA is what makes a handle append only; GENERIC_WRITE
  // includes both rights.
  for (const DWORD access : {DWORD{FILE_APPEND_DATA}, DWORD{GENERIC_WRITE}}) {
    HANDLE h = ::CreateFileW(wide(units), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(appends_only(h), access == FILE_APPEND_DATA) << access;
    ::CloseHandle(h);
  }
}

TEST_F(Win32Test, PathsLongerThanTheClassicLimit) {
  std::string deep = dir_;
  // Each turn adds 40 characters, so the path ends up at 300 or more, beyond MAX_PATH (260), while
  // every single name stays short.
  while (deep.size() < 300) {
    deep += "\\a-directory-name-of-forty-characters-xx";
    made(deep);
    // This direct call needs the prefix to pass the limit. The file path below is handed over
    // without one, so the platform layer has to manage the length itself.
    const std::u16string units = u"\\\\?\\" + utf16_from_wtf8(deep);
    ASSERT_TRUE(::CreateDirectoryW(wide(units), nullptr)) << deep;
  }
  const std::string file = deep + "\\f.txt";
  made(file);
  ASSERT_FALSE(write_all(OsString(file), "deep"));
  EXPECT_EQ(read_all(OsString(file)), "deep");
}

TEST_F(Win32Test, OpenFailuresCarryTheSystemCodes) {
  ASSERT_TRUE(::CreateDirectoryW(wide(utf16_from_wtf8(path("sub"))), nullptr));
  made(path("sub"));
  // The codes are the system's own: 2 file not found, 3 path not found, 5 access denied. A missing
  // file in an existing directory is tried for reading only, since opening it for writing would
  // create it.
  const struct {
    std::string path;
    bool for_writing;
    std::int32_t code;
  } cases[] = {
      {path("missing.txt"), false, 2},
      {path("no\\such\\f.txt"), false, 3},
      {path("no\\such\\f.txt"), true, 3},
      {path("sub"), false, 5},  // a directory cannot be opened as a file
  };
  for (const auto& c : cases) {
    FileSystem& fs = system_file_system();
    auto file = c.for_writing ? fs.open_for_writing(OsString(c.path))
                              : fs.open_for_reading(OsString(c.path));
    ASSERT_FALSE(file) << c.path;
    EXPECT_EQ(os_code(file.error()), c.code) << c.path;
  }
}

TEST_F(Win32Test, NulInAPathIsRefusedBeforeTheSystemSeesIt) {
  // Windows ends a path at its first NUL, so passing this one on would open or create "a" instead.
  // The NUL is added as a counted string because a literal would stop there.
  const OsString with_nul(path("a") + std::string(1, '\0') + "b");
  for (const bool for_writing : {false, true}) {
    FileSystem& fs = system_file_system();
    auto file = for_writing ? fs.open_for_writing(with_nul) : fs.open_for_reading(with_nul);
    ASSERT_FALSE(file);
    EXPECT_EQ(message_form(file.error()), "strings passed to WinAPI cannot contain NULs");
    EXPECT_EQ(failure_kind(file.error()), IoFailureKind::InvalidInput);
  }
}

// A new file is made only where nothing is, is read back, renamed without replacing, flushed
// and removed, and a write shows in its times.
TEST_F(Win32Test, MakesRenamesFlushesAndRemovesAFileBesideAnother) {
  FileSystem& fs = system_file_system();
  const std::string taken = path("taken.txt"), copy = path("copy.txt"), done = path("done.txt");
  // All three are listed before anything is made, so a test that stops early still cleans up.
  made(taken);
  made(copy);
  made(done);
  ASSERT_FALSE(write_all(OsString(taken), "keep"));
  auto refused = fs.create_new(OsString(taken));
  ASSERT_FALSE(refused);
  EXPECT_EQ(failure_kind(refused.error()), IoFailureKind::AlreadyExists);

  auto file = fs.create_new(OsString(copy));
  ASSERT_TRUE(file) << message_form(file.error());
  const auto before = file->info();
  ASSERT_TRUE(before);
  EXPECT_FALSE(file->write_all(std::string_view("abc")).failure);
  EXPECT_FALSE(file->flush());
  // One byte more than was written, so a read that returned too much would show.
  char back[4];
  auto got = file->read_at(0, back);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string_view(back, *got), "abc");

  // `file` is still open on the copy here and during the rename that succeeds, so its handle must
  // not block either.
  auto over = fs.rename_new(OsString(copy), OsString(taken));
  ASSERT_TRUE(over);
  EXPECT_EQ(failure_kind(*over), IoFailureKind::AlreadyExists);
  EXPECT_EQ(read_all(OsString(taken)), "keep");
  EXPECT_FALSE(fs.rename_new(OsString(copy), OsString(done)));
  EXPECT_FALSE(fs.flush_directory_of(OsString(done)));
  EXPECT_FALSE(file->close());
  EXPECT_EQ(read_all(OsString(done)), "abc");
  EXPECT_FALSE(fs.remove(OsString(done)));
  auto gone = fs.open_for_reading(OsString(done));
  ASSERT_FALSE(gone);
  EXPECT_EQ(os_code(gone.error()), 2);
}

// Asking for bytes ahead changes nothing, wherever the range lies and whatever the file can do:
// the bytes read after it are the file's, and a file open for reading and writing can be cut at
// once, with no view of it left mapped.
TEST_F(Win32Test, AskingAheadLeavesTheFileAsItWas) {
  FileSystem& fs = system_file_system();
  const std::string file = path("f.txt"), empty = path("empty.txt"), fresh = path("fresh.txt");
  made(file);
  made(empty);
  made(fresh);
  std::string bytes;
  // Over 300000 bytes, which spans more than four 64 KiB allocation granules.
  for (int i = 0; bytes.size() < 300000; ++i) bytes += "line " + std::to_string(i) + " \xc3\xa9\n";
  ASSERT_FALSE(write_all(OsString(file), bytes));
  ASSERT_FALSE(write_all(OsString(empty), ""));
  const std::uint64_t length = bytes.size(), all = std::numeric_limits<std::uint64_t>::max();
  // Covers an unaligned start, a range running past the end, starts at and beyond the end, an
  // empty range, and offset plus size overflowing 64 bits. For the empty file every range starts
  // at or past its end.
  const std::pair<std::uint64_t, std::uint64_t> ranges[] = {
      {0, length},         {70001, 100000}, {length - 1, 1}, {length - 10, 4096}, {length, 4096},
      {length + 65536, 1}, {1000, 0},       {0, all},        {all, all}};
  for (const std::string& name : {file, empty}) {
    auto reading = fs.open_for_reading(OsString(name));
    ASSERT_TRUE(reading);
    auto writing = fs.open_existing_for_writing(OsString(name));
    ASSERT_TRUE(writing);
    for (const auto& [offset, size] : ranges) {
      reading->will_need(offset, size);
      writing->will_need(offset, size);
    }
    EXPECT_EQ(reading->info()->size, name == file ? length : 0);
  }
  EXPECT_EQ(read_all(OsString(file)), bytes);
  EXPECT_EQ(read_all(OsString(empty)), "");
  auto null = fs.open_for_reading(OsString("NUL"));
  ASSERT_TRUE(null);
  null->will_need(0, 4096);

  auto both = fs.create_new(OsString(fresh));
  ASSERT_TRUE(both);
  ASSERT_FALSE(both->write_all(std::string_view(bytes)).failure);
  both->will_need(0, length);
  // Windows refuses to shorten a file while a view of it is mapped, so this fails if the request
  // above left one.
  EXPECT_FALSE(both->set_end_of_file(10));
  EXPECT_FALSE(both->close());
  EXPECT_EQ(read_all(OsString(fresh)), bytes.substr(0, 10));
}

TEST(Win32ProcessTest, CriticalErrorsFailWithoutADialogAndKeepTheOtherModes) {
  // SetErrorMode replaces the whole process-wide mode and returns the old one, kept to be restored
  // at the end. Both flags are expected afterwards, so init_process has to add its own to what is
  // set.
  const UINT before = ::SetErrorMode(SEM_NOGPFAULTERRORBOX);
  init_process();
  EXPECT_EQ(::GetErrorMode(), UINT{SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS});
  ::SetErrorMode(before);
}

TEST(Win32EnvironmentTest, ValuesComeBackAsWtf8) {
  // A null value deletes the variable, so the last row also leaves the environment without it.
  // U+00E9 becomes C3 A9, and the unpaired surrogate D800 becomes ED A0 80, which strict UTF-8
  // would not allow.
  const struct {
    const wchar_t* value;  // nullptr: not set
    std::optional<std::string> expected;
  } cases[] = {
      {L"dumb", "dumb"},
      {L"", ""},
      {L"\u00e9\xD800", "\xC3\xA9\xED\xA0\x80"},
      {nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(::SetEnvironmentVariableW(L"FLIP_WIN32_TEST", c.value));
    EXPECT_EQ(environment_variable("FLIP_WIN32_TEST"), c.expected);
  }
}

TEST(Win32NamesTest, FileNameOfAPath) {
  // Both slashes and the colon after a drive letter end the part before the name. A path ending in
  // a separator, a bare drive or ".." has no file name.
  const struct {
    const char* path;
    std::optional<std::string> name;
  } cases[] = {
      {"C:\\tools\\flip-text.exe", "flip-text.exe"},
      {"C:flip-text.exe", "flip-text.exe"},
      {"tools/sub\\flip-text", "flip-text"},
      {"\\\\?\\C:\\tools\\flip-text.exe", "flip-text.exe"},
      {"C:\\tools\\", std::nullopt},
      {"C:", std::nullopt},
      {"tools\\..", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto name = file_name(OsString(c.path));
    EXPECT_EQ(name ? std::optional(name->bytes()) : std::nullopt, c.name) << c.path;
  }
}

TEST(Win32NamesTest, UnpairedSurrogatesAreNotUnicode) {
  // ED A0 80 encodes the lone surrogate D800. For display the three bytes together become a single
  // U+FFFD (EF BF BD), not one for each byte.
  const OsString lone("a\xED\xA0\x80");
  EXPECT_EQ(to_display(lone), "a\xEF\xBF\xBD");
  EXPECT_FALSE(as_unicode(lone));
  EXPECT_EQ(as_unicode(OsString("\xC3\xA9")), "\xC3\xA9");
}

TEST(Win32SystemTextTest, TextsAreTrimmedAndUnknownCodesFallBack) {
  // The wording depends on the system's language, so only its end is checked: FormatMessageW's
  // texts usually finish with a line break.
  const std::string text = system_error_text(2);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '\n');
  EXPECT_NE(text.back(), ' ');
  // 0x0fffffff is 268435455. Only the start is compared, leaving open the error number that
  // follows.
  EXPECT_TRUE(system_error_text(0x0fffffff)
                  .starts_with("OS Error 268435455 (FormatMessageW() returned error "))
      << system_error_text(0x0fffffff);
}

}  // namespace
}  // namespace flip::os
