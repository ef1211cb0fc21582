// SPDX-License-Identifier: MIT
// The validation and reversal kernels of every path this processor runs, and the checked
// reversal that does both at once, checked against simple references on generated texts of
// every length up to a few hundred bytes, at every alignment, and on texts long enough to be
// reversed piece by piece.

#include "text/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "sample_text.h"
#include "text/reverse.h"
#include "text/utf8.h"

namespace flip::kernels {
namespace {

// --- Generated texts ------------------------------------------------------------------------

struct NamedMix {
  const char* name;
  sample::Mix mix;
};
const NamedMix kMixes[] = {
    {"ascii", {.ascii = 100}},
    {"mostly_ascii",
     {.ascii = 88, .two = 3, .three = 2, .four = 1, .lone_cr = 2, .crlf_lines = 20}},
    {"even", {.ascii = 20, .two = 25, .three = 20, .four = 20, .lone_cr = 5, .crlf_lines = 30}},
    {"cjk", {.ascii = 5, .three = 93, .lone_cr = 1, .crlf_lines = 50, .max_line = 40}},
    {"emoji", {.ascii = 5, .two = 3, .four = 90, .lone_cr = 1, .crlf_lines = 50, .max_line = 30}},
    {"lines",
     {.ascii = 50,
      .two = 20,
      .three = 10,
      .four = 10,
      .lone_cr = 10,
      .crlf_lines = 50,
      .max_line = 3}},
};

// A copy of `text` that starts `offset` bytes past a 64-byte boundary.
class Placed {
 public:
  Placed(std::string_view text, std::size_t offset)
      : storage_(text.size() + 128), data_(aligned(storage_.data()) + offset), size_(text.size()) {
    std::copy(text.begin(), text.end(), data_);
  }
  char* data() { return data_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  static char* aligned(char* p) { return p + (64 - reinterpret_cast<std::uintptr_t>(p) % 64) % 64; }
  std::vector<char> storage_;
  char* data_;
  std::size_t size_;
};

constexpr std::size_t kMaxShort = 300;
constexpr std::size_t kAlignments = 32;

// Runs `check` with every path this processor can run made the active one, and makes the
// best one active again afterwards.
template <typename Check>
void for_each_path(Check check) {
  for (const KernelPath path : available_paths()) {
    ASSERT_TRUE(select_path(path));
    SCOPED_TRACE(testing::Message() << "path: " << path_name(path));
    check(active());
  }
  ASSERT_TRUE(select_path(available_paths().back()));
}

TEST(KernelsTest, PortableAndBaselinePathsAreAlwaysThere) {
  const auto paths = available_paths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), KernelPath::Portable);
  EXPECT_EQ(active_path(), paths.back());
  EXPECT_FALSE(select_path(static_cast<KernelPath>(99)));
  EXPECT_EQ(active_path(), paths.back());
#if defined(__aarch64__)
  // Every AArch64 processor has NEON: a build that leaves the tier out runs it nowhere.
  EXPECT_EQ(active_path(), KernelPath::Neon);
#endif
}

TEST(KernelsTest, ReversalsMatchReferenceAtEveryLengthAndAlignment) {
  for_each_path([](const Kernels& k) {
    std::uint64_t seed = 7 << 20;
    for (const NamedMix& mix : kMixes) {
      for (std::size_t n = 0; n <= kMaxShort; ++n) {
        const std::string text = sample::make_text(mix.mix, n, ++seed);
        const std::string expected = reference::reverse_text(text);
        const std::string expected_lines = reference::reverse_lines(text);
        for (std::size_t align = 0; align < kAlignments; ++align) {
          SCOPED_TRACE(testing::Message() << mix.name << " align " << align << " text "
                                          << testing::PrintToString(text));
          Placed placed(text, align);
          reverse_bytes(k, placed.data(), n);
          k.restore_groups(placed.data(), n);
          ASSERT_EQ(placed.view(), expected);
          Placed lines(text, align);
          ASSERT_EQ(lines.view().substr(0, k.reverse_lines(lines.data(), n)), expected_lines);
          // Into another buffer, which takes nothing outside the result.
          Placed out(std::string(n + 2, '#'), align);
          ASSERT_TRUE(k.reverse_valid(out.data() + 1, Placed(text, align).data(), n));
          ASSERT_EQ(out.view(), "#" + expected + "#");
        }
      }
    }
  });
}

TEST(KernelsTest, SwapReversedExchangesTwoRanges) {
  for_each_path([](const Kernels& k) {
    for (std::size_t n = 0; n <= 100; ++n) {
      std::string front, back;
      for (std::size_t i = 0; i < n; ++i) {
        front += static_cast<char>('a' + i % 26);
        back += static_cast<char>('A' + i % 26);
      }
      std::string both = front + "|" + back;
      k.swap_reversed(both.data(), both.data() + n + 1, n);
      EXPECT_EQ(both, std::string(back.rbegin(), back.rend()) + "|" +
                          std::string(front.rbegin(), front.rend()));
    }
  });
}

TEST(KernelsTest, ValidationMatchesReferenceOnValidText) {
  for_each_path([](const Kernels& k) {
    std::uint64_t seed = 11 << 20;
    for (const NamedMix& mix : kMixes) {
      for (std::size_t n = 0; n <= kMaxShort; ++n) {
        const std::string text = sample::make_text(mix.mix, n, ++seed);
        for (std::size_t align = 0; align < kAlignments; ++align) {
          Placed placed(text, align);
          ASSERT_TRUE(k.validate(placed.data(), n))
              << mix.name << " align " << align << " text " << testing::PrintToString(text);
        }
      }
    }
  });
}

// Ill-formed pieces, and well-formed ones next to which a cut or a neighbour goes wrong.
const char* const kBadPieces[] = {
    "\xFF",
    "\xFE",
    "\x80",
    "\xBF",
    "\xC0\x80",
    "\xC1\xBF",
    "\xC2",
    "\xC2\x41",
    "\xE0\x80\x80",
    "\xE0\x9F\xBF",
    "\xE1\x80",
    "\xED\xA0\x80",
    "\xED\xBF\xBF",
    "\xEF\xBF",
    "\xF0\x80\x80\x80",
    "\xF0\x8F\xBF\xBF",
    "\xF0\x90\x80",
    "\xF4\x90\x80\x80",
    "\xF5\x80\x80\x80",
    "\xF8\x88\x80\x80\x80",
    "\xC2\x80\x80",
    "\xE2\x82\xAC\x80",
    "\xF0\x9F\x98\x80\x80",
    // Well-formed at the edges of the ranges: must stay valid where they fit.
    "\xC2\x80",
    "\xDF\xBF",
    "\xE0\xA0\x80",
    "\xED\x9F\xBF",
    "\xEE\x80\x80",
    "\xF0\x90\x80\x80",
    "\xF4\x8F\xBF\xBF",
};

// Validation and the checked reversal, which must reject exactly the same bytes.
void expect_checks_as_reference(const Kernels& k, std::string_view bytes, std::size_t align,
                                const char* mix) {
  const bool valid = reference::decode(bytes).has_value();
  Placed placed(bytes, align);
  ASSERT_EQ(k.validate(placed.data(), bytes.size()), valid)
      << mix << " align " << align << " bytes " << testing::PrintToString(bytes);
  std::vector<char> out(bytes.size());
  ASSERT_EQ(k.reverse_valid(out.data(), placed.data(), bytes.size()), valid)
      << "checked reversal: " << mix << " align " << align << " bytes "
      << testing::PrintToString(bytes);
}

TEST(KernelsTest, ValidationMatchesReferenceOnDamagedText) {
  for_each_path([](const Kernels& k) {
    std::uint64_t seed = 13 << 20;
    std::mt19937 rng(13);
    for (const NamedMix& mix : kMixes) {
      for (std::size_t n = 0; n <= kMaxShort; ++n) {
        const std::string text = sample::make_text(mix.mix, n, ++seed);
        for (const char* piece : kBadPieces) {
          // The piece over the text at a random place, at the very start and at the very end.
          const std::string_view p(piece);
          const std::size_t places[] = {0, n,
                                        std::uniform_int_distribution<std::size_t>(0, n)(rng)};
          for (const std::size_t at : places) {
            std::string damaged = text;
            damaged.replace(std::min(at, damaged.size()), p.size(), p);
            expect_checks_as_reference(k, damaged, at % kAlignments, mix.name);
          }
        }
        // One byte changed to any value.
        std::string damaged = text + "tail";
        damaged[std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(rng)] =
            static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        expect_checks_as_reference(k, damaged, 0, mix.name);
      }
    }
  });
}

// One byte set to a value that breaks or ends a group, at every position of texts a few blocks
// long: the kernels take blocks of 64 bytes, then vectors, then a padded rest, and an error
// must be seen at the edges of each as inside them.
TEST(KernelsTest, ChecksFindABadByteAtEveryPosition) {
  const unsigned char kBytes[] = {0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xED,
                                  0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 'a',  '\n'};
  for_each_path([&](const Kernels& k) {
    std::uint64_t seed = 19 << 20;
    for (const NamedMix& mix : kMixes) {
      for (const std::size_t n : {std::size_t{63}, std::size_t{3 * 64 + 17}}) {
        const std::string text = sample::make_text(mix.mix, n, ++seed);
        for (std::size_t at = 0; at < n; ++at) {
          for (const unsigned char b : kBytes) {
            std::string damaged = text;
            damaged[at] = static_cast<char>(b);
            expect_checks_as_reference(k, damaged, at % 3, mix.name);
          }
        }
      }
    }
  });
}

// The CR LF pairs that every path counts, against a plain count: in generated texts at every
// length and alignment, and a pair at every place around the blocks of 64 bytes.
TEST(KernelsTest, CrlfPairsMatchAPlainCount) {
  auto plain_count = [](std::string_view bytes, char before) {
    std::uint64_t pairs = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      pairs += bytes[i] == '\n' && (i > 0 ? bytes[i - 1] : before) == '\r';
    }
    return pairs;
  };
  std::vector<std::string> texts;
  std::uint64_t seed = 23 << 20;
  for (const NamedMix& mix : kMixes) {
    for (std::size_t n = 0; n <= kMaxShort; ++n)
      texts.push_back(sample::make_text(mix.mix, n, ++seed));
  }
  for (std::size_t at = 0; at <= 200; ++at) {
    texts.push_back(std::string(at, 'a') + "\r\n" + std::string(200 - at, '\r'));
  }
  for_each_path([&](const Kernels& k) {
    for (const std::string& text : texts) {
      for (const char before : {'\r', '\n'}) {
        const std::size_t align = text.size() % kAlignments;
        Placed placed(text, align);
        ASSERT_EQ(k.crlf_pairs(placed.data(), text.size(), before), plain_count(text, before))
            << "before " << int{before} << " align " << align << " text "
            << testing::PrintToString(text);
      }
    }
  });
}

// The public operations with each path active; lengths around the pieces that whole-text and
// line reversal work in, so that groups straddle the cuts.
TEST(KernelsTest, PublicOperationsMatchReferenceOnShortAndLongTexts) {
  for_each_path([](const Kernels&) {
    std::uint64_t seed = 17 << 20;
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 200; ++n) sizes.push_back(n);
    for (const std::size_t n :
         {64u * 1024 - 3, 128u * 1024 - 1, 128u * 1024 + 2, 300u * 1024 + 5, 520u * 1024 + 7}) {
      sizes.push_back(n);
    }
    for (const NamedMix& mix : kMixes) {
      for (const std::size_t n : sizes) {
        const std::string text = sample::make_text(mix.mix, n, ++seed);
        SCOPED_TRACE(testing::Message() << mix.name << " size " << n);
        std::string whole = text;
        reverse_text_in_place(whole);
        ASSERT_EQ(whole, reference::reverse_text(text));
        std::string lines = text;
        lines.resize(reverse_lines_in_place(lines));
        ASSERT_EQ(lines, reference::reverse_lines(text));
        std::string checked(n, '\0');
        ASSERT_TRUE(reverse_valid_text(text, checked));
        ASSERT_EQ(checked, whole);
        ASSERT_TRUE(is_valid_utf8(text));
      }
    }
  });
}

}  // namespace
}  // namespace flip::kernels
