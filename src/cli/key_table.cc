/*
 * Answers lookups by scanning the entries in order, with the type held in each key's variant
 * keeping positions, short names and long names apart.
 */
#include "cli/key_table.h"

namespace flip {
namespace {

template <typename T, typename V>
std::optional<std::size_t> find_key(const std::vector<KeyTable::Entry>& entries, const V& value) {
  for (const auto& entry : entries) {
    const T* key = std::get_if<T>(&entry.key);
    // Returning at once makes the earliest of several equal keys win.
    if (key && *key == value) return entry.arg_index;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> KeyTable::find_position(std::size_t position) const {
  return find_key<std::size_t>(entries_, position);
}

std::optional<std::size_t> KeyTable::find_short(char32_t name) const {
  return find_key<char32_t>(entries_, name);
}

std::optional<std::size_t> KeyTable::find_long(std::string_view name) const {
  return find_key<std::string>(entries_, name);
}

std::vector<std::string_view> KeyTable::long_names() const {
  std::vector<std::string_view> names;
  for (const auto& entry : entries_) {
    // The view points into the entry's own string, so it must not outlive the table's entries.
    if (const auto* name = std::get_if<std::string>(&entry.key)) names.push_back(*name);
  }
  return names;
}

}  // namespace flip
