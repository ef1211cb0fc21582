// SPDX-License-Identifier: MIT
// The manual page lists the same arguments, with the same one-line help texts, as the
// command definition that the help screen is rendered from, and carries the same version.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/definition.h"

namespace flip {
namespace {

std::vector<std::string> page_lines() {
  std::ifstream in(FLIP_MANUAL_PAGE);
  EXPECT_TRUE(in) << "cannot read " << FLIP_MANUAL_PAGE;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The arguments of a request line, quotes honoured: `.BR \-o ", " x` gives `\-o`, `, `, `x`.
std::vector<std::string> request_args(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    std::string arg;
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      arg = line.substr(i + 1, end - i - 1);
      i = end == std::string::npos ? end : end + 1;
    } else {
      const std::size_t end = line.find(' ', i);
      arg = line.substr(i, end - i);
      i = end;
    }
    args.push_back(arg);
  }
  return args;
}

// The text that a line shows, without font changes: font macros such as `.BR` join their
// arguments (alternating fonts), `.B` and `.I` join them with spaces.
std::string shown_text(const std::string& line) {
  std::string text = line;
  if (line.starts_with('.')) {
    const std::string macro = line.substr(1, line.find(' ') - 1);
    const std::string separator = macro.size() == 1 ? " " : "";
    text.clear();
    for (const std::string& arg : request_args(line)) {
      if (!text.empty()) text += separator;
      text += arg;
    }
  }
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\\f") == 0) {
      i += 2;  // skips the font letter too
    } else if (text.compare(i, 2, "\\-") == 0) {
      plain += '-';
      ++i;
    } else {
      plain += text[i];
    }
  }
  return plain;
}

using Entry = std::pair<std::string, std::string>;  // tag, first line of its paragraph

// The `.TP` entries of the OPTIONS section.
std::vector<Entry> page_options(const std::vector<std::string>& lines) {
  std::vector<Entry> entries;
  bool in_options = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(".SH")) in_options = lines[i] == ".SH OPTIONS";
    if (!in_options || lines[i] != ".TP" || i + 2 >= lines.size()) continue;
    const std::string& body = lines[i + 2];
    entries.emplace_back(shown_text(lines[i + 1]), body.starts_with('.') ? "" : body);
  }
  return entries;
}

// How the page names an argument: "-o, --output OUTPUT", or the bare value name "INPUT".
std::string tag_of(const ArgRow& arg) {
  if (arg.is_positional()) return std::string(arg.value_name);
  std::string tag;
  // Appended piece by piece: g++ 12 at -O3 warns falsely of an overlapping copy (-Wrestrict)
  // in a concatenation of a literal and a string.
  if (arg.short_name) tag.append("-").push_back(static_cast<char>(arg.short_name));
  if (arg.short_name && !arg.long_name.empty()) tag.append(", ");
  if (!arg.long_name.empty()) tag.append("--").append(arg.long_name);
  if (arg.takes_value()) tag.append(" ").append(arg.value_name);
  return tag;
}

TEST(ManualPageTest, ListsTheDefinitionsArgumentsWithTheirHelpTexts) {
  std::vector<Entry> expected;
  for (const ArgRow& arg : kArgs) {
    // The one-line help of INPUT speaks of hashing, which misleads; the page describes INPUT
    // in its own words, so only its name is compared.
    expected.emplace_back(tag_of(arg), arg.is_positional() ? "" : std::string(arg.help));
  }
  std::vector<Entry> listed = page_options(page_lines());
  for (Entry& entry : listed) {
    if (!entry.first.starts_with('-')) entry.second.clear();
  }
  EXPECT_EQ(listed, expected);
}

TEST(ManualPageTest, CarriesTheProgramsVersion) {
  const std::vector<std::string> lines = page_lines();
  ASSERT_FALSE(lines.empty());
  std::string heading;
  for (const std::string& line : lines) {
    if (line.starts_with(".TH ")) heading = line;
  }
  const std::vector<std::string> args = request_args(heading);
  ASSERT_GE(args.size(), 4u) << heading;
  EXPECT_EQ(shown_text(args[3]), std::string(kCommandName) + " " + std::string(kVersion));
}

}  // namespace
}  // namespace flip
