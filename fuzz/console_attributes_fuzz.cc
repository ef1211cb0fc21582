// SPDX-License-Identifier: MIT
// The console-attribute writer over a fake console, on arbitrary bytes. Whether the text comes
// in one piece to a console that takes every write whole, or in arbitrary pieces to one that
// takes short writes, the console shows the same characters in the
// same colours, every run's bytes arrive, only text reaches the console, every character keeps
// the initial word's bits beyond the colours, and the initial word is back after every write.
// A console that fails at some call makes the writer stop with that failure, having shown a
// beginning of the same characters.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "os/console.h"
#include "os/file_system.h"
#include "reference.h"
#include "term/console_writer.h"

namespace {

using flip::IoFailure;
using flip::IoFailureKind;
using flip::os::StdStream;

// A console that records each byte it shows with the attribute word it shows it in. Its
// behaviour comes from a seeded generator: how much of a write it accepts, and at which call,
// if any, it fails.
class FakeConsole final : public flip::os::Console {
 public:
  FakeConsole(std::uint16_t initial, std::uint32_t seed, bool short_writes,
              std::optional<int> fail_at_call)
      : attribute_(initial),
        random_(seed),
        short_writes_(short_writes),
        fail_at_call_(fail_at_call) {}

  std::vector<std::pair<char, std::uint16_t>> shown;
  std::uint16_t attribute() const { return attribute_; }

  std::optional<Handle> std_handle(StdStream) override {
    if (fails()) return std::nullopt;
    return 7;
  }
  std::expected<std::uint16_t, IoFailure> screen_attributes(Handle) override {
    if (fails()) return std::unexpected(IoFailure::from_os_code(6));
    return attribute_;
  }
  std::optional<IoFailure> set_text_attribute(Handle, std::uint16_t word) override {
    if (fails()) return IoFailure::from_os_code(5);
    attribute_ = word;
    return std::nullopt;
  }
  // One write of the console's stream.
  std::expected<std::size_t, IoFailure> write(std::string_view bytes) {
    if (fails()) return std::unexpected(IoFailure::from_os_code(232));
    std::size_t accepted = bytes.size();
    if (short_writes_ && !bytes.empty()) accepted = 1 + random_() % bytes.size();
    for (const char c : bytes.substr(0, accepted)) shown.emplace_back(c, attribute_);
    return accepted;
  }

 private:
  bool fails() { return fail_at_call_ && calls_++ == *fail_at_call_; }

  std::uint16_t attribute_;
  std::minstd_rand random_;
  bool short_writes_;
  std::optional<int> fail_at_call_;
  int calls_ = 0;
};

// The console's stream as a file: each write goes to the console, from the first piece.
class ConsoleStream final : public flip::os::RawFile {
 public:
  explicit ConsoleStream(FakeConsole& console) : console_(console) {}
  std::expected<flip::os::FileInfo, IoFailure> info() override { return flip::os::FileInfo{}; }
  std::expected<std::size_t, IoFailure> read(std::span<char>) override { return 0; }
  std::expected<std::size_t, IoFailure> read_at(std::uint64_t, std::span<char>) override {
    return 0;
  }
  std::expected<std::size_t, IoFailure> write(std::span<const std::string_view> pieces) override {
    return console_.write(pieces.front());
  }
  std::optional<IoFailure> reserve(std::uint64_t) override { return std::nullopt; }
  std::optional<IoFailure> reserve_exactly(std::uint64_t) override { return std::nullopt; }
  std::optional<IoFailure> set_end_of_file(std::uint64_t) override { return std::nullopt; }
  std::optional<IoFailure> flush() override { return std::nullopt; }
  std::optional<IoFailure> close() override { return std::nullopt; }

 private:
  FakeConsole& console_;
};

flip::os::File stream_of(FakeConsole& console) {
  return flip::os::File(std::make_unique<ConsoleStream>(console));
}

// Only text reaches the console: valid UTF-8 without escape bytes, and of the C0 controls only
// tab, line feed, form feed and carriage return.
bool is_text(const std::vector<std::pair<char, std::uint16_t>>& shown) {
  std::string bytes;
  for (const auto& [c, word] : shown) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x20 && b != 0x09 && b != 0x0A && b != 0x0C && b != 0x0D) return false;
    bytes += c;
  }
  return flip::reference::decode(bytes).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  // The first bytes set the scene: the console's initial colours, a seed for its behaviour and
  // for the cut points, the call at which the failing console fails, and the initial word's
  // bits beyond the colours.
  const auto initial = static_cast<std::uint16_t>(data[0] | data[4] << 8);
  const std::uint32_t seed = data[1] | data[2] << 8;
  const int fail_at_call = data[3];
  const std::string text(reinterpret_cast<const char*>(data) + 5, size - 5);

  FakeConsole whole(initial, seed, false, std::nullopt);
  flip::InitialAttributes whole_initial;
  flip::os::File whole_stream = stream_of(whole);
  flip::ConsoleAttributeWriter one_piece(StdStream::Error, whole_stream, whole, whole_initial);
  FUZZ_CHECK(!one_piece.write_text(text));
  FUZZ_CHECK(whole.attribute() == initial);
  FUZZ_CHECK(is_text(whole.shown));
  FUZZ_CHECK(std::all_of(whole.shown.begin(), whole.shown.end(), [&](const auto& cell) {
    return (cell.second & 0xFF00) == (initial & 0xFF00);
  }));

  FakeConsole choppy(initial, seed, true, std::nullopt);
  flip::InitialAttributes choppy_initial;
  flip::os::File choppy_stream = stream_of(choppy);
  flip::ConsoleAttributeWriter in_pieces(StdStream::Error, choppy_stream, choppy, choppy_initial);
  std::minstd_rand cuts(seed);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t n = std::min<std::size_t>(text.size() - at, cuts() % 24);
    FUZZ_CHECK(!in_pieces.write_text(std::string_view(text).substr(at, n)));
    FUZZ_CHECK(choppy.attribute() == initial);
    at += n;
  }
  FUZZ_CHECK(choppy.shown == whole.shown);

  FakeConsole failing(initial, seed, false, fail_at_call);
  flip::InitialAttributes failing_initial;
  flip::os::File failing_stream = stream_of(failing);
  flip::ConsoleAttributeWriter stopped(StdStream::Error, failing_stream, failing, failing_initial);
  const std::optional<IoFailure> failure = stopped.write_text(text);
  FUZZ_CHECK(failing.shown.size() <= whole.shown.size());
  FUZZ_CHECK(std::equal(failing.shown.begin(), failing.shown.end(), whole.shown.begin()));
  if (!failure) FUZZ_CHECK(failing.shown == whole.shown);
  return 0;
}
