// SPDX-License-Identifier: MIT
#pragma once

// WTF-8: the UTF-8 encoding generalised to unpaired surrogates, so that any sequence of UTF-16
// code units (as Windows hands over arguments, paths and environment values) has a byte form
// and comes back unchanged:
//
//   wtf8_from_utf16(u"a\xD800")     "a\xED\xA0\x80"
//   utf16_from_wtf8("a\xED\xA0\x80")  u"a\xD800"
//   wtf8_display("a\xED\xA0\x80")     "a\xEF\xBF\xBD"   (U+FFFD, for messages)
//
// The code is portable; only the Windows platform layer uses it in the program.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace flip {

// The WTF-8 form of UTF-16 code units: surrogate pairs become one four-byte sequence, an
// unpaired surrogate its own three-byte sequence.
std::string wtf8_from_utf16(std::u16string_view units);

// The UTF-16 code units of WTF-8 bytes (and so of any UTF-8 text). A byte sequence that is not
// WTF-8 becomes U+FFFD per maximal invalid subpart.
std::u16string utf16_from_wtf8(std::string_view bytes);

// The same into `out`, which must hold at least `bytes.size()` units (no sequence yields more
// units than it has bytes); returns the number of units written. Allocates nothing.
std::size_t utf16_from_wtf8(std::string_view bytes, std::span<char16_t> out);

// How many bytes from the start of `bytes` make up the first `units` code units of their
// UTF-16 form, counting whole characters only: a surrogate pair of which only the first unit
// is among them does not count.
std::size_t wtf8_length_of_units(std::string_view bytes, std::size_t units);

// WTF-8 bytes as UTF-8 for messages: each unpaired surrogate, and each maximal invalid subpart
// of bytes that are not WTF-8, shows as one U+FFFD.
std::string wtf8_display(std::string_view bytes);

}  // namespace flip
