// SPDX-License-Identifier: MIT
#pragma once

// Colour on consoles that read no escape sequences: the styled text's sequences are parsed
// here, only its text is written, and each coloured run is framed by console text-attribute
// calls that set the run's colours and then restore the console's initial attribute word.
//
//   ConsoleAttributeWriter w(os::StdStream::Error, stream, console, process_initial_attributes());
//   w.write_text("\x1b[1m\x1b[31merror:\x1b[0m bad");
//   // set attribute 4 (red), write "error:", restore, write " bad"

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "os/console.h"
#include "os/file_system.h"
#include "os/io_failure.h"
#include "term/escape_parser.h"
#include "term/text_style.h"

namespace flip {

// Two 4-bit colours (0 to 15).
struct ColorPair {
  std::uint8_t foreground;
  std::uint8_t background;
  friend bool operator==(ColorPair, ColorPair) = default;
};

// The console attribute word for a pair, and the pair an attribute word shows.
std::uint16_t attribute_word(ColorPair colors);
ColorPair colors_of_attribute_word(std::uint16_t word);

// The colours a style shows on such a console: 4-bit colours and palette indices below 16;
// nothing for the others.
struct RunColors {
  std::optional<std::uint8_t> foreground;
  std::optional<std::uint8_t> background;
};
RunColors run_colors(const TextStyle& style);

// The word a coloured run is written in: the run's colours, the initial ones standing in for a
// missing one, and every bit of the initial word beyond the colours (grid lines, reverse
// video, underscore), so that the run changes nothing but its colours.
std::uint16_t run_attribute_word(std::uint16_t initial, RunColors colors);

// The attribute word each standard stream's console showed when it was first written through a
// ConsoleAttributeWriter, read once and then held, a failure to read it included.
class InitialAttributes {
 public:
  [[nodiscard]] std::expected<std::uint16_t, IoFailure> get(os::StdStream stream,
                                                            os::Console& console);

 private:
  struct Slot {
    std::once_flag once;
    std::optional<std::uint16_t> word;
    std::optional<IoFailure> failure;
  };
  Slot slots_[2];
};

// The initial attribute words of this process's console.
InitialAttributes& process_initial_attributes();

class ConsoleAttributeWriter : private EscapeHandler {
 public:
  // `out` is the File of `stream`, which the text goes through.
  ConsoleAttributeWriter(os::StdStream stream, os::File& out, os::Console& console,
                         InitialAttributes& initial)
      : stream_(stream), out_(&out), console_(&console), initial_(&initial) {}

  // Writes the text of `bytes` in its colours. Stops at the first failure.
  [[nodiscard]] std::optional<IoFailure> write_text(std::string_view bytes);

 private:
  void print(std::string_view character) override;
  void execute(std::uint8_t byte) override;
  void csi_dispatch(const CsiParams& params, std::string_view intermediates, bool ignored,
                    std::uint8_t final_byte) override;

  std::optional<IoFailure> write_run(const TextStyle& style, std::string_view bytes);
  std::optional<IoFailure> write_bytes(std::string_view bytes);
  std::optional<IoFailure> set_attribute(std::uint16_t word);

  os::StdStream stream_;
  os::File* out_;
  os::Console* console_;
  InitialAttributes* initial_;
  EscapeParser parser_;
  TextStyle style_;
  std::string pending_;
  std::optional<IoFailure> failure_;  // set by a run written while the parser runs
};

}  // namespace flip
