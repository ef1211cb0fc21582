#include "text/kernels.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "text/utf8.h"

namespace flip::kernels {
namespace {

using Byte = unsigned char;

std::uint64_t load_word(const void* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void store_word(void* p, std::uint64_t w) {
  std::memcpy(p, &w, sizeof w);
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
    if (end - p >= 8 && (load_word(p) & kHighBits) == 0) {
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
    const std::uint64_t f = load_word(front + i);
    store_word(front + i, std::byteswap(load_word(b)));
    store_word(b, std::byteswap(f));
  }
  for (; i < size; ++i) std::swap(front[i], back[size - 1 - i]);
}

void restore_groups(char* bytes, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    if (size - i >= 8 && (load_word(bytes + i) & kHighBits) == 0) {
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

std::uint64_t line_feeds(const char* block) {
  std::uint64_t found = 0;
  for (std::size_t i = 0; i < 64; ++i) found |= std::uint64_t{block[i] == '\n'} << i;
  return found;
}

}  // namespace portable

namespace {

constexpr Kernels kPortable{portable::validate, portable::swap_reversed, portable::restore_groups,
                            portable::line_feeds};

constexpr KernelPath kVectorPaths[] = {KernelPath::Sse2, KernelPath::Avx2};

const Kernels* kernels_of(KernelPath path) {
  return path == KernelPath::Portable ? &kPortable : vector_kernels(path);
}

// Constant-initialised, so nothing runs before main; the first use picks the best path.
constinit std::atomic<const Kernels*> g_active{nullptr};
constinit std::atomic<KernelPath> g_active_path{KernelPath::Portable};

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

KernelPath active_path() {
  (void)active();
  return g_active_path.load(std::memory_order_relaxed);
}

bool select_path(KernelPath path) {
  const Kernels* k = kernels_of(path);
  if (k == nullptr) return false;
  g_active_path.store(path, std::memory_order_relaxed);
  g_active.store(k, std::memory_order_release);
  return true;
}

std::string_view path_name(KernelPath path) {
  switch (path) {
    case KernelPath::Portable:
      return "portable";
    case KernelPath::Sse2:
      return "sse2";
    case KernelPath::Avx2:
      return "avx2";
  }
  return "unknown";
}

}  // namespace flip::kernels
