#include "reverse.h"

#include <cstdint>

namespace flip {
namespace {

bool is_continuation(char c) { return (static_cast<std::uint8_t>(c) & 0xC0) == 0x80; }

// Appends the scalar values of `text` to `out` in reverse order. For valid input each group of
// a lead byte and its continuation bytes is copied as it stands.
void append_reversed(std::string& out, std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    out.append(text.substr(start, end - start));
    end = start;
  }
}

}  // namespace

std::string reverse_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_reversed(out, text);
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    std::size_t end = lf;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(start, end - start));
    start = lf + 1;
  }
  return lines;
}

std::string reverse_lines(std::string_view text) {
  const std::vector<std::string_view> lines = split_lines(text);
  std::size_t size = lines.empty() ? 0 : lines.size() - 1;
  for (const std::string_view line : lines) size += line.size();
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back('\n');
    append_reversed(out, lines[i]);
  }
  return out;
}

}  // namespace flip
