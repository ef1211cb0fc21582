// SPDX-License-Identifier: MIT
#include "term/console_writer.h"

#include "term/sgr.h"

namespace flip {
namespace {

// The attribute bits of the eight basic colours; the table is its own inverse.
constexpr std::uint8_t kColorBits[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr std::uint8_t kIntensity = 8;
// The foreground and background nibbles of an attribute word; the bits above are not colours.
constexpr std::uint16_t kColorBitsOfWord = 0xFF;

std::uint8_t nibble(std::uint8_t color) {
  return static_cast<std::uint8_t>(kColorBits[color % 8] | (color >= 8 ? kIntensity : 0));
}

std::uint8_t color_of_nibble(std::uint8_t bits) {
  std::uint8_t color = 0;
  while (kColorBits[color] != (bits & 7)) ++color;
  return static_cast<std::uint8_t>(color + ((bits & kIntensity) ? 8 : 0));
}

std::optional<std::uint8_t> shown_color(const std::optional<TermColor>& color) {
  if (!color) return std::nullopt;
  if (const auto* ansi = std::get_if<AnsiColor>(&*color)) return ansi->number;
  if (const auto* indexed = std::get_if<IndexedColor>(&*color)) {
    if (indexed->index < 16) return indexed->index;
  }
  return std::nullopt;
}

}  // namespace

std::uint16_t attribute_word(ColorPair colors) {
  return static_cast<std::uint16_t>(nibble(colors.foreground) | nibble(colors.background) << 4);
}

ColorPair colors_of_attribute_word(std::uint16_t word) {
  return {color_of_nibble(word & 0xF), color_of_nibble((word >> 4) & 0xF)};
}

RunColors run_colors(const TextStyle& style) {
  return {shown_color(style.foreground), shown_color(style.background)};
}

std::uint16_t run_attribute_word(std::uint16_t initial, RunColors colors) {
  const ColorPair shown = colors_of_attribute_word(initial);
  const ColorPair run{colors.foreground.value_or(shown.foreground),
                      colors.background.value_or(shown.background)};
  return static_cast<std::uint16_t>((initial & ~kColorBitsOfWord) | attribute_word(run));
}

std::expected<std::uint16_t, IoFailure> InitialAttributes::get(os::StdStream stream,
                                                               os::Console& console) {
  Slot& slot = slots_[stream == os::StdStream::Output ? 0 : 1];
  std::call_once(slot.once, [&] {
    const std::optional<os::Console::Handle> handle = console.std_handle(stream);
    if (!handle) {
      slot.failure = IoFailure::wrapped(kConsoleDetached);
      return;
    }
    auto word = console.screen_attributes(*handle);
    if (word) {
      slot.word = *word;
    } else {
      slot.failure = std::move(word.error());
    }
  });
  if (slot.word) return *slot.word;
  return std::unexpected(*slot.failure);
}

InitialAttributes& process_initial_attributes() {
  static InitialAttributes attributes;
  return attributes;
}

std::optional<IoFailure> ConsoleAttributeWriter::write_text(std::string_view bytes) {
  for (const char c : bytes) {
    parser_.advance(static_cast<std::uint8_t>(c), *this);
    if (failure_) {
      pending_.clear();
      return std::exchange(failure_, std::nullopt);
    }
  }
  std::string rest = std::exchange(pending_, std::string());
  return write_run(style_, rest);
}

void ConsoleAttributeWriter::print(std::string_view character) {
  pending_ += character;
}

void ConsoleAttributeWriter::execute(std::uint8_t byte) {
  if (is_layout_control(byte)) pending_.push_back(static_cast<char>(byte));
}

void ConsoleAttributeWriter::csi_dispatch(const CsiParams& params, std::string_view, bool ignored,
                                          std::uint8_t final_byte) {
  if (final_byte != 'm' || ignored) return;
  TextStyle next = apply_sgr(style_, params);
  if (next == style_) return;
  if (!pending_.empty()) {
    const std::string run = std::exchange(pending_, std::string());
    failure_ = write_run(style_, run);
  }
  style_ = next;
}

// Writes all of a run in its colours (run_attribute_word); uncoloured text leaves the
// attributes alone.
std::optional<IoFailure> ConsoleAttributeWriter::write_run(const TextStyle& style,
                                                           std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  // The initial attribute word, read on first use; without it nothing is written.
  auto initial = initial_->get(stream_, *console_);
  if (!initial) return std::move(initial.error());
  const RunColors colors = run_colors(style);
  if (!colors.foreground && !colors.background) return write_bytes(bytes);
  // Set the run's word around the write, then restore exactly the word that was read. The
  // restore also follows a failed write, so that a failure does not leave the console coloured.
  if (auto failure = set_attribute(run_attribute_word(*initial, colors))) return failure;
  auto written = write_bytes(bytes);
  auto restored = set_attribute(*initial);
  return written ? written : restored;
}

std::optional<IoFailure> ConsoleAttributeWriter::write_bytes(std::string_view bytes) {
  return out_->write_all(bytes).failure;
}

std::optional<IoFailure> ConsoleAttributeWriter::set_attribute(std::uint16_t word) {
  const std::optional<os::Console::Handle> handle = console_->std_handle(stream_);
  if (!handle) return IoFailure::wrapped(kConsoleDetached);
  return console_->set_text_attribute(*handle, word);
}

}  // namespace flip
