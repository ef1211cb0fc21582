// The validation and reversal kernels of every path this processor runs, checked against
// simple references on generated texts of every length up to a few hundred bytes, at every
// alignment, and on texts long enough to be reversed piece by piece.

#include "text/kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "text/reverse.h"
#include "text/utf8.h"

namespace flip::kernels {
namespace {

// --- Generated texts ------------------------------------------------------------------------

// How a generated text mixes its scalar values; weights of ASCII letters, line ends (LF, CR),
// and two-, three- and four-byte values.
struct Mix {
  const char* name;
  int ascii, line_end, two, three, four;
};
const Mix kMixes[] = {
    {"ascii", 100, 0, 0, 0, 0}, {"mostly_ascii", 90, 4, 3, 2, 1}, {"even", 25, 10, 25, 20, 20},
    {"cjk", 5, 2, 0, 93, 0},    {"emoji", 5, 2, 3, 0, 90},        {"lines", 40, 40, 10, 5, 5},
};

// Valid UTF-8 of exactly `size` bytes.
std::string generate(std::mt19937& rng, const Mix& mix, std::size_t size) {
  std::discrete_distribution<int> kind(
      {static_cast<double>(mix.ascii), static_cast<double>(mix.line_end),
       static_cast<double>(mix.two), static_cast<double>(mix.three),
       static_cast<double>(mix.four)});
  auto in = [&rng](char32_t lo, char32_t hi) {
    return std::uniform_int_distribution<char32_t>(lo, hi)(rng);
  };
  std::string out;
  while (out.size() < size) {
    char32_t c;
    switch (kind(rng)) {
      case 0:
        c = in(0x20, 0x7E);
        break;
      case 1:
        c = in(0, 1) ? U'\n' : U'\r';
        break;
      case 2:
        c = in(0x80, 0x7FF);
        break;
      case 3:
        c = in(0x800, 0xFFFF);
        if (c >= 0xD800 && c <= 0xDFFF) c = 0xFEFF;
        break;
      default:
        c = in(0x10000, 0x10FFFF);
        break;
    }
    const std::size_t bytes = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    if (out.size() + bytes > size) c = 'x';
    append_utf8(out, c);
  }
  return out;
}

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
}

TEST(KernelsTest, ReverseCopyAndInPlaceMatchReferenceAtEveryLengthAndAlignment) {
  for_each_path([](const Kernels& k) {
    std::mt19937 rng(7);
    for (const Mix& mix : kMixes) {
      for (std::size_t n = 0; n <= kMaxShort; ++n) {
        const std::string text = generate(rng, mix, n);
        const std::string expected = reference::reverse_text(text);
        for (std::size_t align = 0; align < kAlignments; ++align) {
          SCOPED_TRACE(testing::Message() << mix.name << " align " << align << " text "
                                          << testing::PrintToString(text));
          Placed src(text, align);
          Placed dst(std::string(n, '\0'), (align * 7 + 3) % kAlignments);
          k.reverse_copy(src.data(), n, dst.data());
          ASSERT_EQ(dst.view(), expected);
          reverse_bytes(k, src.data(), n);
          k.restore_groups(src.data(), n);
          ASSERT_EQ(src.view(), expected);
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
    std::mt19937 rng(11);
    for (const Mix& mix : kMixes) {
      for (std::size_t n = 0; n <= kMaxShort; ++n) {
        const std::string text = generate(rng, mix, n);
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

TEST(KernelsTest, ValidationMatchesReferenceOnDamagedText) {
  for_each_path([](const Kernels& k) {
    std::mt19937 rng(13);
    for (const Mix& mix : kMixes) {
      for (std::size_t n = 0; n <= kMaxShort; ++n) {
        const std::string text = generate(rng, mix, n);
        for (const char* piece : kBadPieces) {
          // The piece over the text at a random place, at the very start and at the very end.
          const std::string_view p(piece);
          const std::size_t places[] = {0, n,
                                        std::uniform_int_distribution<std::size_t>(0, n)(rng)};
          for (const std::size_t at : places) {
            std::string damaged = text;
            damaged.replace(std::min(at, damaged.size()), p.size(), p);
            const std::size_t align = at % kAlignments;
            Placed placed(damaged, align);
            ASSERT_EQ(k.validate(placed.data(), damaged.size()),
                      reference::decode(damaged).has_value())
                << mix.name << " align " << align << " bytes " << testing::PrintToString(damaged);
          }
        }
        // One byte changed to any value.
        std::string damaged = text + "tail";
        damaged[std::uniform_int_distribution<std::size_t>(0, damaged.size() - 1)(rng)] =
            static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        ASSERT_EQ(k.validate(damaged.data(), damaged.size()),
                  reference::decode(damaged).has_value())
            << mix.name << " bytes " << testing::PrintToString(damaged);
      }
    }
  });
}

// The public operations, pure and in place, with each path active; lengths around the pieces
// that whole-text and line reversal work in, so that groups straddle the cuts.
TEST(KernelsTest, PublicOperationsAgreeOnShortAndLongTexts) {
  for_each_path([](const Kernels&) {
    std::mt19937 rng(17);
    std::vector<std::size_t> sizes;
    for (std::size_t n = 0; n <= 200; ++n) sizes.push_back(n);
    for (const std::size_t n :
         {64u * 1024 - 3, 128u * 1024 - 1, 128u * 1024 + 2, 300u * 1024 + 5, 520u * 1024 + 7}) {
      sizes.push_back(n);
    }
    for (const Mix& mix : kMixes) {
      for (const std::size_t n : sizes) {
        const std::string text = generate(rng, mix, n);
        SCOPED_TRACE(testing::Message() << mix.name << " size " << n);
        const std::string whole = reference::reverse_text(text);
        const std::string lines = reference::reverse_lines(text);
        ASSERT_EQ(reverse_text(text), whole);
        ASSERT_EQ(reverse_lines(text), lines);
        std::string in_place = text;
        reverse_text_in_place(in_place);
        ASSERT_EQ(in_place, whole);
        in_place = text;
        in_place.resize(reverse_lines_in_place(in_place));
        ASSERT_EQ(in_place, lines);
        ASSERT_TRUE(is_valid_utf8(text));
      }
    }
  });
}

}  // namespace
}  // namespace flip::kernels
