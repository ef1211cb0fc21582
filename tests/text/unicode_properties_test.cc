// SPDX-License-Identifier: MIT
#include "text/unicode_properties.h"

#include <gtest/gtest.h>

namespace flip {
namespace {

// Checks two yes-or-no lookups, is_grapheme_extend and is_printable, against a table of code
// points with their expected answers. One loop feeds each row to both, and a failed EXPECT_EQ lets
// the remaining rows still run.
struct Case {
  char32_t c;
  bool grapheme_extend;
  // Independent of grapheme_extend: U+0300 is true for both, U+200C extends but is not printable,
  // and U+0021 is the reverse.
  bool printable;
};

// Range edges, members of every category that is not printable (control, format, surrogate,
// private use, unassigned, the separators), marks, and a format character that also extends
// graphemes (U+200C).
TEST(UnicodePropertiesTest, GraphemeExtendAndPrintable) {
  // Neighbours pin the range limits: U+02FF and U+0370 do not extend, U+0300 and U+036F do. U+0020
  // is the one separator expected to be printable.
  const Case cases[] = {
      {0x0000, false, false},   {0x001F, false, false},   {0x0020, false, true},
      {0x0021, false, true},    {0x007E, false, true},    {0x007F, false, false},
      {0x0085, false, false},   {0x009F, false, false},   {0x00A0, false, false},
      {0x00A1, false, true},    {0x00AD, false, false},   {0x02FF, false, true},
      {0x0300, true, true},     {0x0301, true, true},     {0x036F, true, true},
      {0x0370, false, true},    {0x0378, false, false},   {0x0600, false, false},
      {0x0905, false, true},    {0x1680, false, false},   {0x200B, false, false},
      {0x200C, true, false},    {0x200D, false, false},   {0x2028, false, false},
      {0x2029, false, false},   {0x3000, false, false},   {0x3042, false, true},
      {0xD800, false, false},   {0xDFFF, false, false},   {0xE000, false, false},
      {0xF8FF, false, false},   {0xFE0F, true, true},     {0xFEFF, false, false},
      {0xFF9E, true, true},     {0xFFFD, false, true},    {0xFFFE, false, false},
      {0x1F600, false, true},   {0x50000, false, false},  {0xE0001, false, false},
      {0xE0100, true, true},    {0xE01EF, true, true},    {0xF0000, false, false},
      {0x10FFFD, false, false}, {0x10FFFF, false, false},
  };
  for (const Case& c : cases) {
    // The cast prints the code point as a number, so a failure at 0x00AD is labelled U+ad.
    SCOPED_TRACE(testing::Message() << "U+" << std::hex << static_cast<unsigned>(c.c));
    EXPECT_EQ(is_grapheme_extend(c.c), c.grapheme_extend);
    EXPECT_EQ(is_printable(c.c), c.printable);
  }
}

}  // namespace
}  // namespace flip
