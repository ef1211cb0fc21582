#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace flip {

// The lookup keys of a completed definition, in definition order: a positional argument adds
// its position; an option adds its short name, then its long name. A lookup returns the index
// (into CommandSpec::args) of the first matching key's argument.
class KeyTable {
 public:
  using Key = std::variant<std::size_t /*position*/, char32_t /*short*/, std::string /*long*/>;
  struct Entry {
    Key key;
    std::size_t arg_index;
  };

  void add(Key key, std::size_t arg_index) { entries_.push_back({std::move(key), arg_index}); }

  std::optional<std::size_t> find_position(std::size_t position) const;
  std::optional<std::size_t> find_short(char32_t name) const;
  std::optional<std::size_t> find_long(std::string_view name) const;  // exact, case-sensitive

  // The long names in table order: the candidates for suggestions.
  std::vector<std::string_view> long_names() const;

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace flip
