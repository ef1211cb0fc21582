// SPDX-License-Identifier: MIT
#include "term/escape_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace flip {
namespace {

// Logs what the parser reports: printed text as it is, executed controls as <hex>, control
// sequences as {params|intermediates|final}, with "!" before the final byte when ignored.
class Recorder final : public EscapeHandler {
 public:
  std::string log;

  void print(std::string_view character) override { log += character; }
  void execute(std::uint8_t byte) override {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "<%02x>", byte);
    log += buffer;
  }
  void csi_dispatch(const CsiParams& params, std::string_view intermediates, bool ignored,
                    std::uint8_t final_byte) override {
    log += '{';
    for (int i = 0; i < params.size(); ++i) {
      if (i > 0) log += ';';
      const auto param = params[i];
      for (std::size_t j = 0; j < param.size(); ++j) {
        if (j > 0) log += ':';
        log += std::to_string(param[j]);
      }
    }
    log += '|';
    log += intermediates;
    log += '|';
    if (ignored) log += '!';
    log += static_cast<char>(final_byte);
    log += '}';
  }
};

struct Case {
  std::string bytes;
  std::string log;
};

std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

TEST(EscapeParserTest, Reports) {
  const Case cases[] = {
      {"ab", "ab"},
      {"\x7f", "\x7f"},
      {"a\tb\x01", "a<09>b<01>"},
      {"\x1b[m", "{||m}"},
      {"\x1b[1m\x1b[31mx", "{1||m}{31||m}x"},
      {"\x1b[;m", "{0;0||m}"},
      {"\x1b[38;5;09m", "{38;5;9||m}"},
      {"\x1b[4:3m", "{4:3||m}"},
      {"\x1b[38:2::1:2:3m", "{38:2:0:1:2:3||m}"},
      {"\x1b[1:2;3:4:5;6m", "{1:2;3:4:5;6||m}"},
      // Numbers saturate at 16 bits.
      {"\x1b[65535;65536;999999m", "{65535;65535;65535||m}"},
      // Intermediates and private markers; more than two mark the sequence ignored.
      {"\x1b[?25h", "{25|?|h}"},
      {"\x1b[ q", "{| |q}"},
      {"\x1b[1 !m", "{1| !|m}"},
      {"\x1b[1 !\"m", "{1| !|!m}"},
      // Not control sequences: consumed without a report.
      {"\x1b]0;title\x07x", "x"},
      {"\x1b]0;title\x1b\\x", "x"},
      {"\x1bPq#0\x1b\\x", "x"},
      {"\x1b(Bx", "x"},
      {"\x1b[1?mx", "x"},  // a marker after a parameter: ignored up to the final byte
      // Controls inside a sequence run without ending it.
      {"\x1b[3\n1m", "<0a>{31||m}"},
      // Cancel abandons the sequence.
      {"\x1b[31\x18m", "<18>m"},
      // A new escape starts afresh.
      {"\x1b[31\x1b[2m", "{2||m}"},
      // UTF-8 characters arrive whole; a cut one becomes U+FFFD.
      {"\xc3\xa9\xe4\xb8\xad", "\xc3\xa9\xe4\xb8\xad"},
      {"\xe4\xb8\x1b[1m", "\xef\xbf\xbd{1||m}"},
      {"\xe4"
       "a",
       "\xef\xbf\xbd"
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes: " << testing::PrintToString(c.bytes));
    EscapeParser parser;
    Recorder r;
    for (const char b : c.bytes) parser.advance(static_cast<std::uint8_t>(b), r);
    EXPECT_EQ(r.log, c.log);
  }
}

TEST(EscapeParserTest, ParameterLimit) {
  struct LimitCase {
    std::string bytes;
    bool ignored;
    int params;
  };
  const LimitCase cases[] = {
      {"\x1b[" + repeat("1;", 31) + "1m", false, 32}, {"\x1b[" + repeat("1;", 32) + "1m", true, 32},
      {"\x1b[" + repeat("1:", 31) + "1m", false, 1},  {"\x1b[" + repeat("1:", 32) + "1m", true, 1},
      {"\x1b[" + repeat(";", 31) + "m", false, 32},   {"\x1b[" + repeat(";", 32) + "m", true, 32},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "bytes: " << testing::PrintToString(c.bytes));
    struct Last final : EscapeHandler {
      bool ignored = false;
      int params = -1;
      void print(std::string_view) override {}
      void execute(std::uint8_t) override {}
      void csi_dispatch(const CsiParams& p, std::string_view, bool i, std::uint8_t) override {
        ignored = i;
        params = p.size();
      }
    } last;
    EscapeParser parser;
    for (const char b : c.bytes) parser.advance(static_cast<std::uint8_t>(b), last);
    EXPECT_EQ(last.ignored, c.ignored);
    EXPECT_EQ(last.params, c.params);
  }
}

TEST(EscapeParserTest, StateCarriesAcrossCalls) {
  EscapeParser parser;
  Recorder r;
  for (const char b : std::string("\x1b[3")) parser.advance(static_cast<std::uint8_t>(b), r);
  for (const char b : std::string("1mx\xe4")) parser.advance(static_cast<std::uint8_t>(b), r);
  for (const char b : std::string("\xb8\xad")) parser.advance(static_cast<std::uint8_t>(b), r);
  EXPECT_EQ(r.log, "{31||m}x\xe4\xb8\xad");
}

}  // namespace
}  // namespace flip
