// SPDX-License-Identifier: MIT
// The POSIX file system against the real system calls.

#include "os/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "os/os.h"

namespace flip::os {
namespace {

namespace fs = std::filesystem;

std::int32_t os_code(const IoFailure& failure) {
  const auto* code = std::get_if<IoFailure::OsCode>(&failure.representation());
  return code ? code->code : -1;
}

class PosixFileSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("flip-posix-test-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const char* name) const { return (dir_ / name).string(); }
  void put(const char* name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string get(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  FileSystem& files_ = system_file_system();
  fs::path dir_;
};

TEST_F(PosixFileSystemTest, OneFileHasOneIdentityUnderEveryName) {
  put("a", "x");
  put("other", "x");
  fs::create_hard_link(dir_ / "a", dir_ / "hard");
  fs::create_symlink(dir_ / "a", dir_ / "soft");
  auto a = files_.open_for_reading(OsString(path("a")));
  ASSERT_TRUE(a);
  const auto identity = a->info()->identity;
  ASSERT_TRUE(identity);
  // The descriptor of a file is a name of it too.
  const int descriptor = ::open(path("a").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0);
  const std::string descriptor_name = "/proc/self/fd/" + std::to_string(descriptor);
  for (const std::string& name :
       {path("hard"), path("soft"), (dir_ / "." / "a").string(), descriptor_name}) {
    auto other = files_.open_for_writing(OsString(name));
    ASSERT_TRUE(other) << name;
    EXPECT_EQ(other->info()->identity, identity) << name;
  }
  ::close(descriptor);
  auto other = files_.open_for_reading(OsString(path("other")));
  ASSERT_TRUE(other);
  EXPECT_NE(other->info()->identity, identity);
}

TEST_F(PosixFileSystemTest, WritesWithoutCuttingUntilTheEndIsSet) {
  put("f", "old contents");
  auto file = files_.open_for_writing(OsString(path("f")));
  ASSERT_TRUE(file);
  const auto info = file->info();
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_disk_file);
  EXPECT_EQ(info->size, 12u);
  EXPECT_FALSE(file->reserve(3));
  const WriteOutcome outcome = file->write_all(std::string_view("new"));
  EXPECT_EQ(outcome.written, 3u);
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(get("f"), "new contents");
  EXPECT_FALSE(file->set_end_of_file(3));
  EXPECT_FALSE(file->close());
  EXPECT_EQ(get("f"), "new");
}

// Writes of pieces move the position, positioned writes leave it; a standard stream opened for
// appending (`>>`), which shares the descriptor's open file, says so.
TEST_F(PosixFileSystemTest, TellsAndSetsWhereWritesLand) {
  auto file = files_.open_for_writing(OsString(path("f")));
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->write_all(std::string_view("abc")).failure);
  EXPECT_FALSE(file->write_all_at(5, std::string_view("z")).failure);
  auto at = file->write_position();
  ASSERT_TRUE(at);
  EXPECT_EQ(at->offset, 3u);
  EXPECT_FALSE(at->appends);
  EXPECT_FALSE(file->set_position(1));
  EXPECT_FALSE(file->write_all(std::string_view("X")).failure);
  EXPECT_EQ(file->write_position()->offset, 2u);
  EXPECT_EQ(get("f"), std::string("aXc\0\0z", 6));

  const int appended = ::open(path("f").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(appended, 0);
  const int saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  ASSERT_GE(saved, 0);
  ::dup2(appended, 2);
  auto stream = files_.std_stream(StdStream::Error).write_position();
  ::dup2(saved, 2);
  ::close(saved);
  ::close(appended);
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->appends);
}

// Several pieces go out through writev, a group at a time: more pieces than one call takes,
// empty ones among them, and one larger than a pipe's buffer.
TEST_F(PosixFileSystemTest, WritesPiecesInOrder) {
  const std::string large(1 << 20, 'L');
  std::vector<std::string_view> pieces = {"head ", "", large};
  std::string expected = "head " + large;
  for (int i = 0; i < 20; ++i) {
    pieces.emplace_back(i % 2 ? "" : "ab");
    expected += i % 2 ? "" : "ab";
  }
  auto file = files_.open_for_writing(OsString(path("f")));
  ASSERT_TRUE(file);
  const WriteOutcome outcome = file->write_all(pieces);
  EXPECT_FALSE(outcome.failure);
  EXPECT_EQ(outcome.written, expected.size());
  EXPECT_FALSE(file->close());
  EXPECT_TRUE(get("f") == expected);
}

TEST_F(PosixFileSystemTest, ReadsFromAnOffsetToTheEnd) {
  put("f", "0123456789");
  auto file = files_.open_for_reading(OsString(path("f")));
  ASSERT_TRUE(file);
  char buffer[8];
  auto got = file->read_at(6, buffer);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string_view(buffer, *got), "6789");
  got = file->read_at(20, buffer);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 0u);
}

TEST_F(PosixFileSystemTest, DevicesAreNotDiskFiles) {
  auto null = files_.open_for_writing(OsString("/dev/null"));
  ASSERT_TRUE(null);
  EXPECT_FALSE(null->info()->is_disk_file);
}

// A reservation beyond the file-size limit fails with EFBIG and leaves the file as it was.
TEST_F(PosixFileSystemTest, ReservationRespectsTheFileSizeLimit) {
  init_process();
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  put("f", "old");
  auto file = files_.open_for_writing(OsString(path("f")));
  ASSERT_TRUE(file);
  const auto over = file->reserve(101);
  const auto within = file->reserve(100);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
  ASSERT_TRUE(over);
  EXPECT_EQ(os_code(*over), EFBIG);
  EXPECT_EQ(failure_kind(*over), IoFailureKind::FileTooLarge);
  EXPECT_FALSE(within);
  EXPECT_EQ(get("f"), "old");
}

int arrived = 0;
void count_arrival(int) {
  ++arrived;
}

// Each interrupting signal waits while interrupts are held and acts once they are released.
TEST(PosixInterruptsTest, HeldSignalsActOnRelease) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal);
    struct sigaction action {
    }, saved{};
    action.sa_handler = count_arrival;
    ASSERT_EQ(::sigaction(signal, &action, &saved), 0);
    arrived = 0;
    system_file_system().hold_interrupts();
    ::raise(signal);
    const int while_held = arrived;
    system_file_system().release_interrupts();
    const int after = arrived;
    ::sigaction(signal, &saved, nullptr);
    EXPECT_EQ(while_held, 0);
    EXPECT_EQ(after, 1);
  }
}

// A new file is made only where nothing is, and only its owner may open it.
TEST_F(PosixFileSystemTest, CreatesANewFileForItsOwnerOnly) {
  put("taken", "keep");
  fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
  fs::create_directory(dir_ / "dir");
  for (const char* name : {"taken", "dangling", "dir"}) {
    auto made = files_.create_new(OsString(path(name)));
    ASSERT_FALSE(made) << name;
    EXPECT_EQ(failure_kind(made.error()), IoFailureKind::AlreadyExists) << name;
  }
  EXPECT_EQ(get("taken"), "keep");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));

  auto made = files_.create_new(OsString(path("new")));
  ASSERT_TRUE(made);
  EXPECT_FALSE(made->write_all(std::string_view("abc")).failure);
  EXPECT_FALSE(made->flush());
  char back[4];
  auto got = made->read_at(0, back);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string_view(back, *got), "abc");
  struct stat st;
  ASSERT_EQ(::stat(path("new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A rename never replaces what is at the new name; a removal takes one name away.
TEST_F(PosixFileSystemTest, RenamesWithoutReplacingAndRemoves) {
  put("a", "first");
  put("b", "second");
  auto refused = files_.rename_new(OsString(path("a")), OsString(path("b")));
  ASSERT_TRUE(refused);
  EXPECT_EQ(failure_kind(*refused), IoFailureKind::AlreadyExists);
  EXPECT_EQ(get("a"), "first");
  EXPECT_EQ(get("b"), "second");

  EXPECT_FALSE(files_.rename_new(OsString(path("a")), OsString(path("c"))));
  EXPECT_FALSE(fs::exists(dir_ / "a"));
  EXPECT_EQ(get("c"), "first");
  EXPECT_FALSE(files_.flush_directory_of(OsString(path("c"))));

  EXPECT_FALSE(files_.remove(OsString(path("c"))));
  EXPECT_FALSE(fs::exists(dir_ / "c"));
  auto missing = files_.remove(OsString(path("c")));
  ASSERT_TRUE(missing);
  EXPECT_EQ(os_code(*missing), ENOENT);
}

// The directory of a bare name is the current one; a missing one is a failure.
TEST_F(PosixFileSystemTest, FlushesTheDirectoryThatHoldsAFile) {
  EXPECT_FALSE(files_.flush_directory_of(OsString("bare-name")));
  EXPECT_FALSE(files_.flush_directory_of(OsString("/bare-name")));
  auto missing = files_.flush_directory_of(OsString(path("no/such")));
  ASSERT_TRUE(missing);
  EXPECT_EQ(os_code(*missing), ENOENT);
}

// A write shows in the modification and change times; a look at the file changes neither.
TEST_F(PosixFileSystemTest, TimesTellAWriteApart) {
  put("f", "old");
  auto file = files_.open_for_writing(OsString(path("f")));
  ASSERT_TRUE(file);
  const auto before = file->info();
  ASSERT_TRUE(before);
  EXPECT_EQ(file->info()->modified, before->modified);
  struct timespec earlier[2] = {{0, UTIME_OMIT}, {1000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("f").c_str(), earlier, 0), 0);
  const auto after = file->info();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->modified, (FileTime{1000, 0}));
  EXPECT_NE(after->changed, FileTime{});
}

// How an interrupting signal ends a child process that asked for `path` to be removed: the
// signal's number, or 0 when the child ended by itself.
int end_of_child(const std::string& path, int signal, bool keep, bool ignored) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (ignored) ::signal(signal, SIG_IGN);
    system_file_system().remove_on_interrupt(OsString(path));
    if (keep) system_file_system().keep_on_interrupt();
    ::raise(signal);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// The signal removes the file and still ends the process as it would have; once the removal
// is called off it only ends the process; a signal the process ignores stays ignored.
TEST_F(PosixFileSystemTest, InterruptRemovesTheFileThenEndsTheProcess) {
  const struct {
    int signal;
    bool keep;
    bool ignored;
    bool removed;
  } cases[] = {
      {SIGINT, false, false, true},  {SIGTERM, false, false, true}, {SIGHUP, false, false, true},
      {SIGQUIT, false, false, true}, {SIGTERM, true, false, false}, {SIGHUP, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.signal << (c.keep ? " kept" : "") << (c.ignored ? " ignored" : ""));
    put("copy", "x");
    EXPECT_EQ(end_of_child(path("copy"), c.signal, c.keep, c.ignored), c.ignored ? 0 : c.signal);
    EXPECT_EQ(fs::exists(dir_ / "copy"), !c.removed);
  }
}

// A file is mapped only where reading it through the mapping allocates nothing: not on a file
// system in memory, where a hole would fill, and not where it has holes.
TEST_F(PosixFileSystemTest, MapsOnlyWhereReadingAllocatesNothing) {
  put("dense", std::string(8192, 'd'));
  {
    std::ofstream sparse(dir_ / "sparse", std::ios::binary);
    sparse.seekp(1 << 20);
    sparse << "end";
  }
  const std::string in_memory = "/dev/shm/flip-posix-test-" + std::to_string(::getpid());
  std::ofstream(in_memory, std::ios::binary) << std::string(8192, 'm');
  const struct {
    std::string path;
    bool mapped;
  } cases[] = {{path("dense"), true}, {path("sparse"), false}, {in_memory, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto file = files_.open_for_reading(OsString(c.path));
    ASSERT_TRUE(file);
    auto view = file->map(0, 4096);
    EXPECT_EQ(view.has_value(), c.mapped);
    if (!view) {
      EXPECT_EQ(failure_kind(view.error()), IoFailureKind::Unsupported);
    }
  }
  fs::remove(in_memory);
}

}  // namespace
}  // namespace flip::os
