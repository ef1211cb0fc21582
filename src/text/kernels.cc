// SPDX-License-Identifier: MIT
#include "text/kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/kernel_tiers.h"
#include "text/reverse_lines_loop.h"
#include "text/utf8.h"

namespace flip::kernels {
namespace {

using Byte = unsigned char;

template <typename Word>
Word load(const void* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

template <typename Word>
void store_reversed(char* p, Word w) {
  w = std::byteswap(w);
  std::memcpy(p, &w, sizeof w);
}

// Reverses the bytes of a line of 8 * Words to 16 * Words bytes from `src` to `dst`: the first
// and the last 8 * Words bytes are read into registers before anything is written, so the two
// may overlap.
template <std::size_t Words>
void move_reversed_ends(char* dst, const char* src, std::size_t size) {
  std::uint64_t front[Words], back[Words];
  for (std::size_t i = 0; i < Words; ++i) {
    front[i] = load<std::uint64_t>(src + 8 * i);
    back[i] = load<std::uint64_t>(src + size - 8 * (Words - i));
  }
  for (std::size_t i = 0; i < Words; ++i) {
    store_reversed(dst + 8 * i, back[Words - 1 - i]);
    store_reversed(dst + size - 8 * (i + 1), front[i]);
  }
}

constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The length of the well-formed multi-byte sequence at `p`, or 0 when there is none.
std::size_t multi_byte_sequence(const Byte* p, const Byte* end) {
  const Utf8Lead& lead = kUtf8Leads[p[0]];
  if (lead.length < 2 || end - p < lead.length) return 0;
  if (p[1] < lead.second_low || p[1] > lead.second_high) return 0;
  for (std::size_t i = 2; i < lead.length; ++i) {
    if (!is_continuation_byte(static_cast<char>(p[i]))) return 0;
  }
  return lead.length;
}

}  // namespace

namespace portable {

bool validate(const char* bytes, std::size_t size) {
  const Byte* p = reinterpret_cast<const Byte*>(bytes);
  const Byte* const end = p + size;
  while (p < end) {
    if (end - p >= 8 && (load<std::uint64_t>(p) & kHighBits) == 0) {
      p += 8;
    } else if (*p < 0x80) {
      ++p;
    } else {
      const std::size_t n = multi_byte_sequence(p, end);
      if (n == 0) return false;
      p += n;
    }
  }
  return true;
}

void swap_reversed(char* front, char* back, std::size_t size) {
  // Eight bytes at a time from the outside in, then byte by byte.
  std::size_t i = 0;
  for (; size - i >= 8; i += 8) {
    char* const b = back + size - i - 8;
    const auto f = load<std::uint64_t>(front + i);
    store_reversed(front + i, load<std::uint64_t>(b));
    store_reversed(b, f);
  }
  for (; i < size; ++i) std::swap(front[i], back[size - 1 - i]);
}

void restore_groups(char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8 && (load<std::uint64_t>(bytes + i) & kHighBits) == 0) {
      i += 8;
      continue;
    }
    if (!is_continuation_byte(bytes[i])) {
      ++i;
      continue;
    }
    // Continuation bytes, then the lead byte that ends the reversed group.
    std::size_t lead = i + 1;
    while (lead < size && is_continuation_byte(bytes[lead])) ++lead;
    if (lead == size) return;
    for (std::size_t a = i, b = lead; a < b; ++a, --b) std::swap(bytes[a], bytes[b]);
    i = lead + 1;
  }
}

// Bit i is set when block[i] is a line feed, for the 64 bytes at `block`.
std::uint64_t line_feeds(const char* block) {
  std::uint64_t found = 0;
  for (std::size_t i = 0; i < 64; ++i) found |= std::uint64_t{block[i] == '\n'} << i;
  return found;
}

// Lines up to 128 bytes, the common case, go through registers.
void move_reversed(char* dst, const char* src, std::size_t size) {
  if (size > 128) {
    if (dst != src) std::memmove(dst, src, size);
    swap_reversed(dst, dst + (size + 1) / 2, size / 2);
  } else if (size > 64) {
    move_reversed_ends<8>(dst, src, size);
  } else if (size > 32) {
    move_reversed_ends<4>(dst, src, size);
  } else if (size > 16) {
    move_reversed_ends<2>(dst, src, size);
  } else if (size >= 8) {
    move_reversed_ends<1>(dst, src, size);
  } else {
    move_reversed_short(dst, src, size);
  }
}

std::size_t reverse_lines(char* text, std::size_t size) {
  return reverse_lines_loop<line_feeds, move_reversed, restore_groups>(text, size);
}

// The bytes are copied once, then checked and reversed in the copy, which nothing else changes.
bool reverse_valid(char* dst, const char* src, std::size_t size) {
  std::memcpy(dst, src, size);
  if (!validate(dst, size)) return false;
  swap_reversed(dst, dst + (size + 1) / 2, size / 2);
  restore_groups(dst, size);
  return true;
}

// A branch-free loop over whole bytes.
std::uint64_t crlf_pairs(const char* bytes, std::size_t size, char before) {
  if (size == 0) return 0;
  std::uint64_t pairs = (before == '\r') & (bytes[0] == '\n');
  for (std::size_t i = 1; i < size; ++i) pairs += (bytes[i] == '\n') & (bytes[i - 1] == '\r');
  return pairs;
}

const Kernels kKernels{validate,      swap_reversed, restore_groups,
                       reverse_lines, reverse_valid, crlf_pairs};

}  // namespace portable

namespace {

struct Tier {
  KernelPath path;
  std::string_view name;
  const Kernels* kernels;
  bool (*runs_here)();  // asked once
};

bool always() {
  return true;
}

// The tiers of this processor family, the portable one first and the best one last. The
// active path is the last one this processor runs.
constexpr Tier kTiers[] = {
    {KernelPath::Portable, "portable", &portable::kKernels, always},
#if defined(__x86_64__)
    {KernelPath::Ssse3, "ssse3", &ssse3::kKernels, x86::has_ssse3},
    {KernelPath::Avx2, "avx2", &avx2::kKernels, x86::has_avx2},
    {KernelPath::Avx512, "avx512", &avx512::kKernels, x86::has_avx512},
#elif defined(__aarch64__)
    {KernelPath::Neon, "neon", &neon::kKernels, always},
#endif
};

const Tier* tier_of(KernelPath path) {
  for (const Tier& tier : kTiers) {
    if (tier.path == path) return &tier;
  }
  return nullptr;
}

struct Available {
  std::array<KernelPath, std::size(kTiers)> paths;
  std::size_t count = 0;
};

const Available& available() {
  static const Available found = [] {
    Available a;
    for (const Tier& tier : kTiers) {
      if (tier.runs_here()) a.paths[a.count++] = tier.path;
    }
    return a;
  }();
  return found;
}

bool runs_here(KernelPath path) {
  const Available& a = available();
  return std::find(a.paths.begin(), a.paths.begin() + a.count, path) != a.paths.begin() + a.count;
}

// Constant-initialised, so nothing runs before main; the first use picks the best path.
constinit std::atomic<const Tier*> g_active{nullptr};

const Tier& active_tier() {
  if (const Tier* t = g_active.load(std::memory_order_acquire)) return *t;
  (void)select_path(available_paths().back());
  return *g_active.load(std::memory_order_acquire);
}

}  // namespace

std::span<const KernelPath> available_paths() {
  const Available& a = available();
  return {a.paths.data(), a.count};
}

const Kernels& active() {
  return *active_tier().kernels;
}

KernelPath active_path() {
  return active_tier().path;
}

bool select_path(KernelPath path) {
  const Tier* const tier = tier_of(path);
  if (tier == nullptr || !runs_here(path)) return false;
  g_active.store(tier, std::memory_order_release);
  return true;
}

std::string_view path_name(KernelPath path) {
  const Tier* const tier = tier_of(path);
  return tier != nullptr ? tier->name : "unknown";
}

}  // namespace flip::kernels
