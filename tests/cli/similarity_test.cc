// SPDX-License-Identifier: MIT
#include "cli/similarity.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace flip {
namespace {

TEST(JaroSimilarity, WorkedValues) {
  struct Case {
    std::u32string_view a, b;
    double expected;
  } cases[] = {
      {U"fil", U"file", 11.0 / 12},
      {U"f", U"file", 0.75},
      {U"l", U"line-by-line", 0.6944},
      {U"fel", U"file", 0.7222},
      {U"fel", U"help", 0.7222},
      {U"FILE", U"file", 0.0},
      {U"bogus", U"output", 0.5778},
      {U"", U"", 1.0},
      {U"", U"file", 0.0},
      {U"file", U"", 0.0},
      {U"file", U"file", 1.0},
      {U"martha", U"marhta", 0.9444},                 // one transposition
      {U"\u00e9t\u00e9", U"\u00e9t\u00e9s", 0.9167},  // scalars, not bytes
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(jaro_similarity(c.a, c.b), c.expected, 5e-5)
        << std::string(c.a.begin(), c.a.end()) << " / " << std::string(c.b.begin(), c.b.end());
  }
  // Equal scores computed the same way are equal exactly, which the tie rule relies on.
  EXPECT_EQ(jaro_similarity(U"fel", U"file"), jaro_similarity(U"fel", U"help"));
  // 7/10 in exact arithmetic lands just above 0.7 in double precision.
  EXPECT_GT(jaro_similarity(U"outzz", U"output"), 0.7);
}

}  // namespace
}  // namespace flip
