#include "io/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace flip {
namespace {

namespace fs = std::filesystem;

class TextFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("flip-text-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  OsString path(const char* name) const { return OsString((dir_ / name).string()); }
  void put(const char* name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string get(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir_;
};

TEST_F(TextFileTest, ReadsWholeFile) {
  const std::string big(300000, 'x');
  put("big", big + "\u00e9");
  auto text = read_text_file(path("big"));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->view(), big + "\u00e9");
}

TEST_F(TextFileTest, ReadFailures) {
  put("bad", "ok\xFF");
  auto bad = read_text_file(path("bad"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(message_form(bad.error()), "stream did not contain valid UTF-8");

  auto missing = read_text_file(path("missing"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(failure_kind(missing.error()), IoFailureKind::NotFound);

  auto nul = read_text_file(OsString(std::string("a\0b", 3)));
  ASSERT_FALSE(nul.has_value());
  EXPECT_EQ(failure_kind(nul.error()), IoFailureKind::InvalidInput);
}

// Reads arrive in pieces and are checked as they come: a group or a fault next to a place
// where a read may stop must be judged as in the whole file.
TEST_F(TextFileTest, ChecksUtf8AcrossReadPieces) {
  struct Case {
    const char* piece;
    bool valid;
  };
  const Case cases[] = {
      {"\xE4\xB8\xAD", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC3\xA9\xC3\xA9", true},
      {"\xE4\xB8x", false},
      {"\x80", false},
      {"\xED\xA0\x80", false},
      {"\xF0\x9F\x98\x80\x80", false},
      {"\xC3", false},
  };
  for (const std::size_t boundary : {kReadPiece, 2 * kReadPiece}) {
    for (std::size_t before = 0; before <= 4; ++before) {
      for (const Case& c : cases) {
        const std::string text = std::string(boundary - before, 'a') + c.piece + "bc";
        SCOPED_TRACE(testing::Message() << "piece " << testing::PrintToString(std::string(c.piece))
                                        << " starting " << before << " bytes before " << boundary);
        put("in", text);
        const auto read = read_text_file(path("in"));
        ASSERT_EQ(read.has_value(), c.valid);
        if (c.valid) {
          EXPECT_EQ(read->view(), text);
        }
      }
    }
  }
}

TEST_F(TextFileTest, WriteCutsAnExistingFile) {
  put("out", "a much longer old content");
  EXPECT_FALSE(write_text_file(path("out"), "new").has_value());
  EXPECT_EQ(get("out"), "new");
  EXPECT_FALSE(write_text_file(path("out"), "").has_value());
  EXPECT_EQ(get("out"), "");
  EXPECT_FALSE(write_text_file(path("created"), "x").has_value());
  EXPECT_EQ(get("created"), "x");
}

TEST_F(TextFileTest, WriteIntoMissingDirectoryFails) {
  auto failure = write_text_file(path("no/such/dir"), "x");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure_kind(*failure), IoFailureKind::NotFound);
}

}  // namespace
}  // namespace flip
