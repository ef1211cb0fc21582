// SPDX-License-Identifier: MIT
#include "text/kernels.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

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
  } else if (size >= 4) {
    const auto a = load<std::uint32_t>(src), b = load<std::uint32_t>(src + size - 4);
    store_reversed(dst, b);
    store_reversed(dst + size - 4, a);
  } else if (size > 0) {
    const char first = src[0], middle = src[size / 2], last = src[size - 1];
    dst[0] = last;
    dst[size / 2] = middle;
    dst[size - 1] = first;
  }
}

std::size_t reverse_lines(char* text, std::size_t size) {
  return reverse_lines_loop<line_feeds, move_reversed, restore_groups>(text, size);
}

}  // namespace portable

namespace {

constexpr Kernels kPortable{portable::validate, portable::swap_reversed, portable::restore_groups,
                            portable::reverse_lines};

constexpr KernelPath kVectorPaths[] = {KernelPath::Ssse3, KernelPath::Avx2};

const Kernels* kernels_of(KernelPath path) {
  return path == KernelPath::Portable ? &kPortable : vector_kernels(path);
}

// Constant-initialised, so nothing runs before main; the first use picks the best path.
constinit std::atomic<const Kernels*> g_active{nullptr};

}  // namespace

std::span<const KernelPath> available_paths() {
  static const auto paths = [] {
    std::pair<std::array<KernelPath, 1 + std::size(kVectorPaths)>, std::size_t> found{};
    found.first[found.second++] = KernelPath::Portable;
    for (const KernelPath path : kVectorPaths) {
      if (vector_kernels(path) != nullptr) found.first[found.second++] = path;
    }
    return found;
  }();
  return {paths.first.data(), paths.second};
}

const Kernels& active() {
  if (const Kernels* k = g_active.load(std::memory_order_acquire)) return *k;
  (void)select_path(available_paths().back());
  return *g_active.load(std::memory_order_acquire);
}

// The path is the one whose kernels are active, so it can never disagree with them.
KernelPath active_path() {
  const Kernels* const k = &active();
  for (const KernelPath path : available_paths()) {
    if (kernels_of(path) == k) return path;
  }
  return KernelPath::Portable;  // not reached: the active kernels are those of a path
}

bool select_path(KernelPath path) {
  const Kernels* k = kernels_of(path);
  if (k == nullptr) return false;
  g_active.store(k, std::memory_order_release);
  return true;
}

std::string_view path_name(KernelPath path) {
  switch (path) {
    case KernelPath::Portable:
      return "portable";
    case KernelPath::Ssse3:
      return "ssse3";
    case KernelPath::Avx2:
      return "avx2";
  }
  return "unknown";
}

}  // namespace flip::kernels
