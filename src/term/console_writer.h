#pragma once

// Colour on consoles that read no escape sequences: the styled text's sequences are parsed
// here, only its text is written, and each coloured run is framed by console text-attribute
// calls that set the run's colours and then restore the console's initial ones.
//
//   ConsoleAttributeWriter w(os::StdStream::Error, console, process_initial_colors());
//   w.write_text("\x1b[1m\x1b[31merror:\x1b[0m bad");
//   // flush, set attribute 4 (red), write "error:", flush, restore, write " bad"

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "os/console.h"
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

// The colours each standard stream's console showed when it was first written through a
// ConsoleAttributeWriter, read once and then held, a failure to read them included.
class InitialColors {
 public:
  [[nodiscard]] std::expected<ColorPair, IoFailure> get(os::StdStream stream, os::Console& console);

 private:
  struct Slot {
    std::once_flag once;
    std::optional<ColorPair> colors;
    std::optional<IoFailure> failure;
  };
  Slot slots_[2];
};

// The initial colours of this process's console.
InitialColors& process_initial_colors();

class ConsoleAttributeWriter : private EscapeHandler {
 public:
  ConsoleAttributeWriter(os::StdStream stream, os::Console& console, InitialColors& initial)
      : stream_(stream), console_(&console), initial_(&initial) {}

  // Writes the text of `bytes` in its colours. Stops at the first failure.
  [[nodiscard]] std::optional<IoFailure> write_text(std::string_view bytes);

 private:
  void print(std::string_view character) override;
  void execute(std::uint8_t byte) override;
  void csi_dispatch(const CsiParams& params, std::string_view intermediates, bool ignored,
                    std::uint8_t final_byte) override;

  std::optional<IoFailure> write_run(const TextStyle& style, std::string_view bytes);
  std::expected<std::size_t, IoFailure> colored_write(ColorPair initial, RunColors colors,
                                                      std::string_view bytes);
  std::optional<IoFailure> set_attribute(std::uint16_t word);

  os::StdStream stream_;
  os::Console* console_;
  InitialColors* initial_;
  EscapeParser parser_;
  TextStyle style_;
  std::string pending_;
  std::optional<IoFailure> failure_;  // set by a run written while the parser runs
};

}  // namespace flip
